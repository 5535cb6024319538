#pragma once
// A low-poly humanoid made of the renderer's primitive shapes, with the humanoid bones as
// objects (Hips, Spine, Chest, Neck, Head, the arms and the legs, named as the animator
// looks them up), animated procedurally from the character's animator: idle, walk and run
// by "Speed" (and "run"), jump and fall, hurt, attack, shoot, pickup and death by the
// current state, and the weapon poses by "Weapon Type" and "Aiming". Every hit that lands
// makes the body flinch away from the blow, whatever it is doing (shooting included). Colours come from
// the template (hero, pedestrians, enemies differ only in these fields).
//
// It sits on the model object (the character's first child, which the game hides while
// the character rides) and builds the bones below it when it wakes, unless they exist
// already (a copy of a built character keeps its copied bones). Objects listed in
// `handItems` (the weapons) move into the right hand.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
}

namespace character {

class CharacterController;
class CharacterIK;

class CharacterVisuals : public engine::Component {
public:
    engine::Color skinColor{0.86f, 0.67f, 0.53f, 1};
    engine::Color hairColor{0.22f, 0.14f, 0.09f, 1};
    engine::Color shirtColor{0.18f, 0.38f, 0.78f, 1};
    engine::Color pantsColor{0.17f, 0.19f, 0.25f, 1};
    engine::Color shoeColor{0.09f, 0.08f, 0.08f, 1};
    engine::Color accentColor{0.92f, 0.74f, 0.22f, 1};
    int hairStyle = 0;         // 0 short hair, 1 none, 2 a cap in the accent colour, 3 a hood
    float bulk = 1;            // width of the body
    bool build = true;
    std::vector<engine::Ref<engine::Entity>> handItems;

    // The built bones, in the order of BoneNames() (empty before the build).
    std::vector<engine::Ref<engine::Entity>> bones;

    static const std::vector<const char*>& BoneNames();
    engine::Entity* BoneObject(const char* name) const;
    engine::Entity* RightHand() const;
    // Builds the body now (once); OnCreate does it.
    void Build();
    bool Built() const { return !bones.empty(); }
    // The pose state the visuals settled on this frame (tests read it).
    const char* PoseName() const { return pose_; }

    // A hit: the body flinches from the push (world direction; zero: straight back).
    static constexpr float kFlinchTime = 0.3f;
    void Flinch(const engine::Vec3& push);
    bool Flinching() const { return flinchLeft_ > 0; }
    int flinches = 0;  // hits shown so far

    void OnCreate() override;
    void OnFirstRun() override;
    void OnAfterFrame() override;

private:
    engine::Entity* Root() const;
    engine::Animator* CharacterAnimator() const;
    void AttachHandItems();
    void Pose(float dt);

    mutable engine::Ref<engine::Entity> root_;
    mutable engine::Ref<engine::Animator> animator_;
    engine::Ref<CharacterController> controller_;
    engine::Ref<CharacterIK> ik_;
    float phase_ = 0;
    float time_ = 0;
    float stateTime_ = 0;
    float deathBlend_ = 0;
    float airBlend_ = 0;
    float aimBlend_ = 0;
    float flinchLeft_ = 0;
    engine::Vec3 flinchPush_{0, 0, 0};
    std::string lastState_;
    const char* pose_ = "idle";
};

}  // namespace character
