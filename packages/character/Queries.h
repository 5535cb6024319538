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
// Rays side by side, each counted as one cast (hits[i].collider is null for a miss).
void CastRays(std::span<const engine::Physics::RayProbe> rays, std::span<engine::RayHit> hits, int layerMask);
std::vector<engine::RayHit> CastRayAll(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance,
                                           int layerMask);
std::vector<engine::Collider*> OverlapSphere(const engine::Vec3& centre, float radius, int layerMask);

// The collider is on `root`, below it, or moves with a rigid body on `root`.
bool BelongsTo(const engine::Collider& collider, const engine::Entity* root);

// The nearest solid hit along the ray that does not belong to `ignore` (null ignores
// nothing). False for no hit.
bool RaycastIgnoring(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
                     const engine::Entity* ignore, engine::RayHit& hit);

// How far a character standing at `feet` may walk along the level unit direction `dir` (at
// most `length`) before its body, `radius` around its upright axis and `height` tall,
// would run into something solid that is not its own: another character, a bench, a pole,
// a wall. For characters moved by hand rather than by their rigid body, which the solver
// would otherwise let pass through whatever they are put into. Rays at two heights (a fifth
// and a half of the body up), across its width; a kerb below that is stepped over.
// `blockedNormal`, when given, gets the face normal of the nearest thing in the way.
float ClearWalk(const engine::Entity* self, const engine::Vec3& feet, const engine::Vec3& dir, float length, float radius,
                float height, engine::Vec3* blockedNormal = nullptr);

// `from` moved towards `to` by at most `maxStep` (landing on it when closer), but only as
// far as ClearWalk lets `self` go, with the size of its capsule (or a person's, without one);
// held up by something, it slides along its face.
// `slideSide`, kept by the caller from step to step (start it at 0), holds the way round
// once one is taken, so a flat wall is followed instead of dithered at.
engine::Vec3 WalkTowards(const engine::Entity& self, const engine::Vec3& from, const engine::Vec3& to, float maxStep,
                         int* slideSide = nullptr);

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
