#pragma once
// Types shared by the physics components and the queries: force modes, freeze flags,
// bounds, ray-cast hits and collisions.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Entity;
class Body;
class Transform;

// How AddForce and friends treat the vector they are given.
enum class ForceMode {
    Force,           // newtons, spread over the next step (scaled by the step and the mass)
    Acceleration,    // metres per second squared over the next step, whatever the mass
    Impulse,         // newton-seconds, at once (scaled by the mass)
    VelocityChange,  // metres per second, at once, whatever the mass
};

// Axis locks of a body, per world axis: a locked axis neither moves nor turns under forces
// and contacts. Combine with |. Content files list them by name: "locks": ["rotateX",
// "rotateZ"] (moveX, moveY, moveZ, rotateX, rotateY, rotateZ).
enum class AxisLocks : int {
    None = 0,
    MoveX = 1,
    MoveY = 2,
    MoveZ = 4,
    RotateX = 8,
    RotateY = 16,
    RotateZ = 32,
    Move = 7,
    Rotate = 56,
    All = 63,
};
constexpr AxisLocks operator|(AxisLocks a, AxisLocks b) {
    return static_cast<AxisLocks>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr AxisLocks operator&(AxisLocks a, AxisLocks b) {
    return static_cast<AxisLocks>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr AxisLocks operator~(AxisLocks a) {
    return static_cast<AxisLocks>(~static_cast<int>(a) & static_cast<int>(AxisLocks::All));
}
constexpr bool HasAll(AxisLocks set, AxisLocks flags) { return (set & flags) == flags; }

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

struct RayHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};   // of the surface hit, pointing back towards the caster
    float distance = 0;     // from the origin along the (normalised) direction
    Collider* collider = nullptr;  // valid for the rest of the frame at most

    Body* body() const;
    Entity* entity() const;
    Transform* transform() const;
};

// What a behaviour learns when its object starts touching another collider. Pointers are
// valid only during the notification.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    Entity* entity = nullptr;   // the other collider's object
    Body* body = nullptr;     // the other's rigid body, if any
    Collider* thisCollider = nullptr;   // the receiving side's collider
    Vec3 point{0, 0, 0};                // a contact point in world space
    Vec3 normal{0, 0, 0};               // contact normal, pointing from the other towards this side
    // Velocity of the other side relative to this side at the contact point, taken before
    // the step that resolved the touch (so a crash reports its full closing speed).
    Vec3 relativeVelocity{0, 0, 0};
};

}  // namespace engine
