#include "packages/character/Queries.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/physics/Collider.h"
#include "packages/character/CharacterHealth.h"

namespace character {

namespace {
// Times one query into the stats while they are on.
class Timed {
public:
    // The switch is read once and kept. If the stats were turned on in the middle of a query, the
    // destructor would otherwise measure from a start time that was never taken.
    explicit Timed(std::uint64_t& counter) : on_(QueryStats::enabled) {
        if (!on_) return;
        ++counter;
        start_ = std::chrono::steady_clock::now();
    }
    ~Timed() {
        if (on_)
            QueryStats::nanoseconds += static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count());
    }
    // A copy would add the same span to the total a second time.
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    bool on_;
    std::chrono::steady_clock::time_point start_{};
};
}  // namespace

bool CastRay(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
             engine::RayHit* hit) {
    Timed t(QueryStats::rays);
    return engine::Physics::CastRay(origin, direction, maxDistance, layerMask, hit, false);
}

void CastRays(std::span<const engine::Physics::RayProbe> rays, std::span<engine::RayHit> hits, int layerMask) {
    Timed t(QueryStats::rays);
    QueryStats::rays += QueryStats::enabled && !rays.empty() ? rays.size() - 1 : 0;  // each ray counts, as cast one by one
    engine::Physics::CastRays(rays, hits, layerMask, false);
}

std::vector<engine::RayHit> CastRayAll(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance,
                                           int layerMask) {
    Timed t(QueryStats::rays);
    return engine::Physics::CastRayAll(origin, direction, maxDistance, layerMask, false);
}

std::vector<engine::Collider*> OverlapSphere(const engine::Vec3& centre, float radius, int layerMask) {
    Timed t(QueryStats::overlaps);
    return engine::Physics::OverlapSphere(centre, radius, layerMask, false);
}

bool BelongsTo(const engine::Collider& collider, const engine::Entity* root) {
    if (!root) return false;
    if (engine::Body* rb = collider.attachedBody(); rb && &rb->entity() == root) return true;
    for (const engine::Entity* o = &collider.entity(); o; o = o->transform().Parent())
        if (o == root) return true;
    return false;
}

namespace {
// What a walker moved by hand steps over without a second thought.
constexpr float kKerb = 0.2f;
}  // namespace

float ClearWalk(const engine::Entity* self, const engine::Vec3& feet, const engine::Vec3& dir, float length, float radius,
                float height, engine::Vec3* blockedNormal) {
    if (length <= 0) return 0;
    const engine::Vec3 flat(dir.x, 0, dir.z);
    if (glm::dot(flat, flat) < 1e-8f) return length;
    const engine::Vec3 d = glm::normalize(flat);
    const engine::Vec3 side(d.z, 0, -d.x);
    radius = std::max(radius, 0.f);
    float free = length;
    // Rays a third of a radius apart across the body, so nothing as thin as a lamp post
    // slips between them; each stops where the round body, not the ray, would touch.
    constexpr float kAcross[] = {-0.84f, -0.56f, -0.28f, 0.f, 0.28f, 0.56f, 0.84f};
    for (const float share : {0.2f, 0.55f})
        for (const float across : kAcross) {
            const engine::Vec3 from = feet + engine::kUp * (height * share) + side * (radius * across);
            const float reach = radius * std::sqrt(std::max(1.f - across * across, 0.f));
            for (const engine::RayHit& h : CastRayAll(from, d, length + radius, engine::Physics::kAllLayers)) {
                if (!h.collider || BelongsTo(*h.collider, self)) continue;
                const float f = std::max(h.distance - reach, 0.f);
                if (f < free) {
                    free = f;
                    if (blockedNormal) *blockedNormal = h.normal;
                }
                break;  // nearest first
            }
        }
    return free;
}

engine::Vec3 WalkTowards(const engine::Entity& self, const engine::Vec3& from, const engine::Vec3& to, float maxStep,
                         int* slideSide) {
    const engine::Vec3 d = to - from;
    const float len = glm::length(d);
    if (len < 1e-6f || maxStep <= 0) return from;
    float radius = 0.3f, height = 1.8f;
    if (const auto* capsule = self.Get<engine::CapsuleShape>()) {
        radius = capsule->radius;
        height = std::max(capsule->height, 2 * capsule->radius);
    }
    const engine::Vec3 dir = d / len;
    const float wanted = std::min(len, maxStep);
    // The rays leave gaps at a slant: a place where the body would overlap something is
    // backed off towards where it stood.
    auto settle = [&](engine::Vec3 at) {
        // Two spheres up the body, the lower one clear of a kerb it steps over.
        const float r = radius * 0.85f;
        const float centres[2] = {kKerb + r, std::max(height * 0.55f, kKerb + 2 * r)};
        auto overlaps = [&](const engine::Vec3& p) {
            for (const float y : centres)
                for (engine::Collider* c : OverlapSphere(p + engine::kUp * y, r, engine::Physics::kAllLayers))
                    if (c && !BelongsTo(*c, &self)) return true;
            return false;
        };
        for (int i = 0; i < 4 && overlaps(at); ++i) at = glm::mix(from, at, 0.5f);
        return overlaps(at) ? from : at;
    };
    engine::Vec3 normal = -dir;
    const float step = ClearWalk(&self, from, dir, wanted, radius, height, &normal);
    if (step >= wanted - 1e-4f && slideSide) *slideSide = 0;
    if (step >= len) return settle(to);
    if (step >= wanted * 0.5f) return settle(from + dir * step);
    // Held up (a bench, a pole, a parked car): slide along its face, the way that keeps
    // closer to the goal (and, once taken, the same way step after step, so a flat wall is
    // followed instead of dithered at), edging a little away from it, rather than standing
    // at it for good.
    engine::Vec3 n(normal.x, 0, normal.z);
    if (glm::dot(n, n) < 1e-6f) n = -dir;
    n = glm::normalize(n);
    const engine::Vec3 along = glm::normalize(engine::Vec3(-n.z, 0, n.x));
    int side = glm::dot(along, dir) >= 0 ? 1 : -1;
    if (slideSide && *slideSide != 0) side = *slideSide;
    for (const int way : {side, -side})
        for (const float off : {0.15f, 0.5f}) {
            const engine::Vec3 slide = glm::normalize(along * static_cast<float>(way) + n * off);
            const float s = ClearWalk(&self, from, slide, wanted, radius, height);
            if (s < wanted * 0.5f) continue;
            if (slideSide) *slideSide = way;
            return settle(from + slide * s);
        }
    return settle(from + dir * step);
}

bool RaycastIgnoring(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
                     const engine::Entity* ignore, engine::RayHit& hit) {
    if (!ignore) return CastRay(origin, direction, maxDistance, layerMask, &hit);
    // The nearest hit first; only when it is our own collider do we pay for every hit.
    engine::RayHit first;
    if (!CastRay(origin, direction, maxDistance, layerMask, &first)) return false;
    if (first.collider && !BelongsTo(*first.collider, ignore)) {
        hit = first;
        return true;
    }
    for (const engine::RayHit& h : CastRayAll(origin, direction, maxDistance, layerMask))
        if (h.collider && !BelongsTo(*h.collider, ignore)) {
            hit = h;
            return true;
        }
    return false;
}

engine::Entity* OwnerObject(engine::Collider& collider) {
    if (auto* health = collider.entity().FindInParents<CharacterHealth>()) return &health->entity();
    if (engine::Body* rb = collider.attachedBody()) return &rb->entity();
    return &collider.entity();
}

}  // namespace character
