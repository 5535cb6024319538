#pragma once
// Types shared by the physics components and the queries: force modes, freeze flags,
// bounds, ray-cast hits and collisions.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// How AddForce and friends treat the vector they are given.
enum class ForceMode {
    Force,           // newtons, spread over the next step (scaled by the step and the mass)
    Acceleration,    // metres per second squared over the next step, whatever the mass
    Impulse,         // newton-seconds, at once (scaled by the mass)
    VelocityChange,  // metres per second, at once, whatever the mass
};

// Freeze flags of a rigid body, per world axis; combine with |. Content files give the
// sum of the values (FreezeAll = 63).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePositionZ = 4,
    FreezeRotationX = 8,
    FreezeRotationY = 16,
    FreezeRotationZ = 32,
    FreezePosition = 7,
    FreezeRotation = 56,
    FreezeAll = 63,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & static_cast<int>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasAll(RigidbodyConstraints set, RigidbodyConstraints flags) { return (set & flags) == flags; }

// An axis-aligned box in world space.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};  // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    bool Contains(const Vec3& p) const;
    bool Intersects(const Bounds& other) const;
    static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};   // of the surface hit, pointing back towards the caster
    float distance = 0;     // from the origin along the (normalised) direction
    Collider* collider = nullptr;  // valid for the rest of the frame at most

    Rigidbody* rigidbody() const;
    GameObject* gameObject() const;
    Transform* transform() const;
};

// What a behaviour learns when its object starts touching another collider. Pointers are
// valid only during the notification.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    GameObject* gameObject = nullptr;   // the other collider's object
    Rigidbody* rigidbody = nullptr;     // the other's rigid body, if any
    Collider* thisCollider = nullptr;   // the receiving side's collider
    Vec3 point{0, 0, 0};                // a contact point in world space
    Vec3 normal{0, 0, 0};               // contact normal, pointing from the other towards this side
    // Velocity of the other side relative to this side at the contact point, taken before
    // the step that resolved the touch (so a crash reports its full closing speed).
    Vec3 relativeVelocity{0, 0, 0};
};

}  // namespace engine
