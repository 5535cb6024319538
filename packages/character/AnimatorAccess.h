#pragma once
// The package's door to the engine's animator: parameters, states and humanoid bones.
// Every call takes a null animator and then does nothing (reads give the defaults), so the
// parts of a character never have to check whether it has one; a parameter the animator's
// controller lacks is skipped without a warning (the package writes its whole vocabulary
// to every character, and a pedestrian's controller need not have all of it).
#include <string>
#include <string_view>

#include "engine/core/Entity.h"

#include "engine/anim/Animator.h"

namespace character {

// Parameter and state names the package writes and reads.
namespace anim {
inline constexpr const char* kForwardInput = "Forward Input";
inline constexpr const char* kHorizontalInput = "Horizontal Input";
inline constexpr const char* kSpeed = "Speed";
inline constexpr const char* kYaw = "Yaw";
inline constexpr const char* kGrounded = "Grounded";
inline constexpr const char* kAiming = "Aiming";
inline constexpr const char* kMoving = "Moving";
inline constexpr const char* kVerticalSpeed = "Vertical Speed";
inline constexpr const char* kWeaponType = "Weapon Type";  // 0 none, 1 pistol, 2 rifle, 3 melee

// Layer-0 states (full names). Locomotion covers idle, walk and run by "Speed".
inline constexpr const char* kLocomotion = "Locomotion.Idle";
inline constexpr const char* kWalkRun = "Locomotion.WalkRun";
inline constexpr const char* kJump = "Jump";
inline constexpr const char* kFall = "Fall";
inline constexpr const char* kHurt = "Hurt";
inline constexpr const char* kAttack = "Attack";
inline constexpr const char* kShoot = "Shoot";
inline constexpr const char* kPickup = "Pickup";
inline constexpr const char* kDeath = "Death";
}  // namespace anim

struct Anim {
    // The animator on the object, else the first one below it.
    static engine::Animator* Of(const engine::Entity& object);

    // The animator's controller has a parameter of that name.
    static bool Has(const engine::Animator* a, std::string_view name);
    static void SetFloat(engine::Animator* a, std::string_view name, float value);
    static void SetFloat(engine::Animator* a, std::string_view name, float value, float dampTime, float dt);
    static float GetFloat(const engine::Animator* a, std::string_view name);
    static void SetBool(engine::Animator* a, std::string_view name, bool value);
    static bool GetBool(const engine::Animator* a, std::string_view name);
    static void SetInteger(engine::Animator* a, std::string_view name, int value);
    static int GetInteger(const engine::Animator* a, std::string_view name);
    static void Play(engine::Animator* a, std::string_view state);
    // Full name of the current layer-0 state ("" without an animator).
    static std::string CurrentState(const engine::Animator* a);
    // Seconds since the current state was entered.
    static float StateTime(const engine::Animator* a);
    static bool Enabled(const engine::Animator* a);

    // The humanoid bone's transform (bones are the model's objects named like the bone).
    static engine::Transform* BoneTransform(engine::Animator* a, engine::HumanBone bone);
    static engine::Entity* BoneObject(engine::Animator* a, engine::HumanBone bone);
};

}  // namespace character
