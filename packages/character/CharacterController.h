#pragma once
// The character controller: a rigid body with a capsule, moved by velocity changes every
// physics step.
//   - Movement input (x sideways, y forward; each -1..1) is read relative to the look yaw:
//     the camera's when a camera controller follows this character, else the character's
//     own heading. Abilities may change it (running scales it).
//   - On the ground the velocity follows the wanted velocity quickly; in the air only by
//     the shares in `airSpeed` (local x, y, z), so a jump keeps its course.
//   - The character turns to face where it moves, or where it aims while aiming.
//   - The event "OnAllowGameplayInput" raised on its object switches the player's movement
//     and action input off (false: the character stops) and on again (true).
//   - SetPosition and SetRotation place it at once (the velocity goes to zero).
//
// The capsule's friction is set to zero when the controller wakes: the controller does the
// braking itself, and friction would only hold the character against walls.
#include <vector>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "packages/character/ObjectEvents.h"

namespace engine {
class CapsuleShape;
class Body;
}  // namespace engine

namespace character {

class Ability;
class CameraController;
class CharacterHealth;
class JumpAbility;

class CharacterController : public engine::Component {
public:
    // ---- authored ----------------------------------------------------------------------
    float moveSpeed = 1.6f;            // m/s for a movement input of length 1 (a walk)
    float groundAcceleration = 40.f;   // m/s^2 towards the wanted velocity on the ground
    engine::Vec3 airSpeed{0.1f, 0.f, 0.1f};  // share of ground control while airborne
    float rotationSpeed = 720.f;       // degrees per second
    float maxSlope = 50.f;             // steepest walkable ground, degrees
    float groundCheckDistance = 0.12f; // how far below the capsule the ground still counts
    int groundLayers = -1;
    bool faceMovement = true;          // turn towards the movement when not aiming
    // Footsteps: one each `stepLength` metres walked or run on the ground.
    std::shared_ptr<engine::AudioClip> footstepSound;
    float stepLength = 0.8f;
    float footstepVolume = 0.5f;
    int footsteps = 0;                 // steps heard so far

    // ---- state (read by the monitor, the weapons and the script driver) ----------------
    bool grounded = false;
    bool aiming = false;
    bool allowGameplayInput = true;
    engine::Vec2 movementInput{0, 0};  // as given (after the input switch)
    float lookYaw = 0;                 // degrees; follows the camera while one is attached

    // ---- input ---------------------------------------------------------------------------
    void SetMovementInput(engine::Vec2 input);
    void SetAim(bool aim);
    bool Jump();                  // starts the jump ability when there is one
    void SetLookYaw(float degrees) { lookYaw = degrees; }
    // The event handler of "OnAllowGameplayInput" (also callable by name).
    void OnAllowGameplayInput(bool allow);

    // ---- placement -----------------------------------------------------------------------
    void SetPosition(const engine::Vec3& position);
    void SetRotation(const engine::Quat& rotation);

    // ---- abilities -----------------------------------------------------------------------
    // The abilities on the character's object, in component order.
    std::vector<Ability*> Abilities() const;
    template <class A>
    A* GetAbility() const {
        return entity().Get<A>();
    }
    void StopAllAbilities(bool forced);
    void StopAllAbilitiesForced() { StopAllAbilities(true); }
    bool AnyAbilityActive() const;

    // ---- what it does ----------------------------------------------------------------------
    engine::Body* Body() const;
    engine::Vec3 Velocity() const;
    engine::Vec3 GroundNormal() const { return groundNormal_; }
    float AirTime() const { return airTime_; }
    // Movement input after the abilities (the length can pass 1 while running).
    engine::Vec2 EffectiveInput() const { return effectiveInput_; }
    // The yaw the input is read against (camera or own).
    float InputYaw() const;
    // Where this character aims: the camera's aimed point when a camera follows it,
    // else straight ahead from its chest.
    engine::Vec3 AimPoint() const;
    bool HasCamera() const;
    CameraController* Camera() const;
    void AttachCamera(CameraController* camera);
    bool IsDead() const;
    // Death: abilities end, input and aim drop; the body keeps falling.
    void OnDeath();
    void OnRevive();

    void OnCreate() override;
    void OnLive() override;
    void OnDormant() override;
    void OnDestroyed() override;
    void OnPhysicsStep() override;

    // Placement counter: grows with every SetPosition / SetRotation (the IK and the camera
    // compare it to notice a jump).
    std::uint64_t PlacementStamp() const { return placementStamp_; }

private:
    void CheckGround();
    void Move(float dt);
    void Turn(float dt);
    void Step(float dt);

    engine::Ref<engine::Body> body_;
    engine::Ref<engine::CapsuleShape> capsule_;
    engine::Ref<CameraController> camera_;
    // The abilities, found again whenever the object's components change.
    void RefreshAbilities() const;
    mutable std::vector<engine::Ref<Ability>> abilities_;
    mutable std::size_t componentCount_ = ~std::size_t(0);
    mutable engine::Ref<JumpAbility> jump_;
    ObjectEvents::Token inputToken_ = 0;
    engine::Vec3 groundNormal_{0, 1, 0};
    engine::Vec2 effectiveInput_{0, 0};
    float airTime_ = 0;
    float stepTravel_ = 0;
    float targetYaw_ = 0;
    bool dead_ = false;
    std::uint64_t placementStamp_ = 0;
};

}  // namespace character
