#pragma once
// Physics for game code: the scene queries (ray casts, sphere casts, overlap tests), the
// layer collision matrix and gravity. Including this header gives the shared types,
// colliders and rigid bodies too.
//
// Simulation runs in PhysicsWorld (a subsystem on Bullet) once per fixed step, after the
// OnPhysicsStep pass; trigger and contact notifications follow each step.
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Body.h"

namespace engine {

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Rays longer than this are cut here (the float precision of a hit point along a
    // longer ray would be coarser than a few millimetres).
    static constexpr float kMaxRayLength = 10000.f;

    // World gravity for bodies with useGravity, read every step. A new PhysicsWorld
    // starts with the standard (0, -9.81, 0).
    static inline Vec3 gravity{0, -9.81f, 0};

    // Queries see hand-made changes (moved transforms, changed collider fields) made before
    // the first query since the last physics step or frame start: that query applies them,
    // which is a pass over every collider (about 15 ns each), and later ones reuse it. After
    // moving something between two queries of one frame, call SyncTransforms() to have the
    // second see the move.
    static void SyncTransforms();

    // Nearest hit of a ray against colliders on the layers of `layerMask` (bit i = layer
    // i). Trigger volumes are hit only with `queryTriggers`. False for no hit or a zero
    // direction.
    static bool CastRay(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                        int layerMask = kAllLayers, RayHit* hit = nullptr, bool queryTriggers = false);
    static bool CastRay(const Vec3& origin, const Vec3& direction, RayHit& hit, float maxDistance = kInfinity,
                        int layerMask = kAllLayers, bool queryTriggers = false);
    // Several rays lying close together (the probes round a camera): each one's nearest
    // hit exactly as CastRay gives it, from one walk of the broadphase for all of them.
    // hits[i] is ray i's hit, or a hit without a collider when it hits nothing (a zero
    // direction included).
    struct RayProbe {
        Vec3 origin{0, 0, 0};
        Vec3 direction{0, 0, 1};
        float maxDistance = kInfinity;
    };
    static void CastRays(std::span<const RayProbe> rays, std::span<RayHit> hits, int layerMask = kAllLayers,
                         bool queryTriggers = false);
    // Every collider the ray passes, nearest first (one hit per collider).
    static std::vector<RayHit> CastRayAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                              int layerMask = kAllLayers, bool queryTriggers = false);
    // A sphere of `radius` swept along the ray; the nearest collider it would touch.
    // Colliders the sphere already overlaps at its start may be missed (OverlapSphere
    // finds those).
    static bool CastSphere(const Vec3& origin, float radius, const Vec3& direction, RayHit& hit,
                           float maxDistance = kInfinity, int layerMask = kAllLayers, bool queryTriggers = false);
    // Colliders touching or inside the sphere, in a stable order (registration order).
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                                                bool queryTriggers = false);

    // The layer collision matrix: ignored pairs of layers neither collide nor report
    // triggers. Starts with every pair colliding (reset by a new PhysicsWorld). Pairs
    // already touching are separated at once.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static bool LayersCollide(int layerA, int layerB);

private:
    friend class PhysicsWorld;
    static inline std::uint32_t ignoreMatrix_[32] = {};
};

}  // namespace engine
