#pragma once
// Physics queries as the characters need them: a character's own colliders (its capsule,
// hit zones on its bones, the weapon it holds) never block its own rays.
#include <cstdint>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/physics/Physics.h"

namespace character {

// What the package's scene queries cost, for the benchmark (off unless switched on).
struct QueryStats {
    static inline bool enabled = false;
    static inline std::uint64_t rays = 0;      // ray casts (a CastRayAll counts one)
    static inline std::uint64_t overlaps = 0;  // sphere overlap tests
    static inline std::uint64_t nanoseconds = 0;
    static void Reset() { rays = overlaps = nanoseconds = 0; }
};

// The engine's queries, counted and timed when QueryStats is on. Every query of the
// package goes through these.
bool CastRay(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
             engine::RayHit* hit);
std::vector<engine::RayHit> CastRayAll(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance,
                                           int layerMask);
std::vector<engine::Collider*> OverlapSphere(const engine::Vec3& centre, float radius, int layerMask);

// The collider is on `root`, below it, or moves with a rigid body on `root`.
bool BelongsTo(const engine::Collider& collider, const engine::Entity* root);

// The nearest solid hit along the ray that does not belong to `ignore` (null ignores
// nothing). False for no hit.
bool RaycastIgnoring(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
                     const engine::Entity* ignore, engine::RayHit& hit);

// The object a collider stands for when things are counted once per object: the object of
// the health component above it, else the object of its rigid body, else its own object.
engine::Entity* OwnerObject(engine::Collider& collider);

}  // namespace character

namespace character {

// A component of `object` looked up once and kept as a weak reference (looked up again
// only while it is absent): the per-frame code of a character asks for its own parts
// every frame, and a type lookup costs more than reading a reference.
template <class T>
T* Cached(engine::Ref<T>& ref, const engine::Entity& object) {
    if (T* t = ref.Get()) return t;
    T* t = object.Get<T>();
    ref = t;
    return t;
}

}  // namespace character
