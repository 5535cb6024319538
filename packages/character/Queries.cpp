#include "packages/character/Queries.h"

#include <chrono>

#include "packages/character/CharacterHealth.h"

namespace character {

namespace {
// Times one query into the stats while they are on.
class Timed {
public:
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
