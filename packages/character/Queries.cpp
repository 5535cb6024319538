/*
 * Passes the package's scene queries on to the engine while counting and timing them, and settles
 * which object a collider belongs to. The filtered ray is built from the two plain ones, so it has
 * no timer of its own and can add two rays to the stats.
 */
#include "packages/character/Queries.h"

#include <chrono>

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

bool Raycast(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
             engine::RaycastHit* hit) {
    Timed t(QueryStats::rays);
    return engine::Physics::Raycast(origin, direction, maxDistance, layerMask, hit, false);
}

std::vector<engine::RaycastHit> RaycastAll(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance,
                                           int layerMask) {
    Timed t(QueryStats::rays);
    return engine::Physics::RaycastAll(origin, direction, maxDistance, layerMask, false);
}

std::vector<engine::Collider*> OverlapSphere(const engine::Vec3& centre, float radius, int layerMask) {
    Timed t(QueryStats::overlaps);
    return engine::Physics::OverlapSphere(centre, radius, layerMask, false);
}

// The body is checked first because a collider can move with a body on root without sitting below
// root. A null root owns nothing.
bool BelongsTo(const engine::Collider& collider, const engine::GameObject* root) {
    if (!root) return false;
    if (engine::Rigidbody* rb = collider.attachedRigidbody(); rb && &rb->gameObject() == root) return true;
    for (const engine::GameObject* o = &collider.gameObject(); o; o = o->transform().Parent())
        if (o == root) return true;
    return false;
}

bool RaycastIgnoring(const engine::Vec3& origin, const engine::Vec3& direction, float maxDistance, int layerMask,
                     const engine::GameObject* ignore, engine::RaycastHit& hit) {
    if (!ignore) return Raycast(origin, direction, maxDistance, layerMask, &hit);
    // The nearest hit first; only when it is our own collider do we pay for every hit.
    engine::RaycastHit first;
    if (!Raycast(origin, direction, maxDistance, layerMask, &first)) return false;
    if (first.collider && !BelongsTo(*first.collider, ignore)) {
        hit = first;
        return true;
    }
    // The first foreign hit in the list wins, so this relies on RaycastAll listing hits from near
    // to far. With the shooter's capsule at 0.2 and a wall at 5, the single ray stops at 0.2 and
    // this loop goes on to the wall. On false, hit is left untouched.
    for (const engine::RaycastHit& h : RaycastAll(origin, direction, maxDistance, layerMask))
        if (h.collider && !BelongsTo(*h.collider, ignore)) {
            hit = h;
            return true;
        }
    return false;
}

// Health goes before the rigid body so that a character with several bodies below one health
// component still counts as one object.
engine::GameObject* OwnerObject(engine::Collider& collider) {
    if (auto* health = collider.gameObject().GetComponentInParent<CharacterHealth>()) return &health->gameObject();
    if (engine::Rigidbody* rb = collider.attachedRigidbody()) return &rb->gameObject();
    return &collider.gameObject();
}

}  // namespace character
