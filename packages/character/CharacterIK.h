#pragma once
// A look-at for the aim: the chest and the head turn towards where the character aims (the
// camera's aimed point for the player, a look target or straight ahead for others), and
// while it aims or uses a gun the right arm points the gun there. Otherwise a rifle is held
// at the low ready, in both hands, pointing ahead and down. The look direction
// follows the target smoothly; with `instantMove` set it takes the target at once on the
// next update and the flag clears (the game sets it after placing the character, so it
// does not turn its head across the jump).
//
// The character's visuals call Solve after posing the bones each frame; without visuals
// the IK solves in its own OnAfterFrame.
#include "engine/core/Component.h"

namespace engine {
class Animator;
}
#include "engine/core/Math.h"

namespace character {

class CharacterController;
class CharacterVisuals;
class Inventory;

class CharacterIK : public engine::Component {
public:
    bool instantMove = false;
    float lookAtWeight = 1;
    float bodyWeight = 0.35f;   // share of the turn the chest takes
    float headWeight = 0.8f;    // share the head takes (after the chest)
    float armWeight = 1;        // how fully the right arm aims the gun
    float maxYaw = 75;          // the farthest the look turns from the heading, degrees
    float maxPitch = 60;
    float smoothing = 0.1f;     // seconds to follow the target
    engine::Ref<engine::Entity> lookAtTarget;  // for characters without a camera

    // The current look direction (world, unit length) and where it is heading.
    engine::Vec3 LookDirection() const { return lookDirection_; }
    engine::Vec3 TargetDirection() const;
    void SetInstantMove(bool instant) { instantMove = instant; }

    // Turns the bones for this frame (after the pose).
    void Solve(float dt);

    void OnLive() override;
    void OnAfterFrame() override;

private:
    bool ArmAims() const;
    // Not aiming, a rifle is carried at the low ready: both hands on it, pointing ahead
    // along the heading and down.
    bool CarriesRifle() const;
    void AimArms(engine::Animator* animator, const engine::Vec3& aim);
    mutable engine::Ref<CharacterController> controller_;
    mutable engine::Ref<Inventory> inventory_;
    engine::Ref<engine::Animator> animator_;
    engine::Ref<CharacterVisuals> visuals_;
    bool visualsLookedFor_ = false;
    engine::Vec3 lookDirection_{0, 0, 1};
    bool haveDirection_ = false;
    std::uint64_t solvedFrame_ = ~std::uint64_t(0);
};

}  // namespace character
