// Scene queries and the layer collision matrix.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Entity.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayBundle.h"

namespace engine {

using physics_detail::Link;
using physics_detail::LinkOf;
using physics_detail::ToBt;
using physics_detail::ToGlm;

// ---- small types -------------------------------------------------------------------------

bool Bounds::Contains(const Vec3& p) const {
    // Both ends are inclusive, so a point on a face counts as inside: center 0 with extents 1
    // accepts x = 1. A NaN coordinate fails every comparison and gives false.
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    // Two boxes overlap when neither starts past the other's end on each of the three axes. The
    // comparisons include equality, so boxes that only share a face also intersect.
    const Vec3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && c.x <= b.x && a.y <= d.y && c.y <= b.y && a.z <= d.z && c.z <= b.z;
}

// A default RayHit, which CastRays leaves for a ray that hits nothing, has no collider; these
// three accessors then return null instead of following the pointer.
Body* RayHit::body() const { return collider ? collider->attachedBody() : nullptr; }
Entity* RayHit::entity() const { return collider ? &collider->entity() : nullptr; }
Transform* RayHit::transform() const { return collider ? &collider->entity().transform() : nullptr; }

// ---- the layer matrix --------------------------------------------------------------------

namespace {
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }
// A layer outside 0..31 would shift by more bits than the mask has, so it counts as layer 0: an
// entity on layer 40 is filtered as if it were on layer 0.
int SafeLayer(int layer) { return ValidLayer(layer) ? layer : 0; }
}  // namespace

// Keeps the matrix symmetric: bit b of row a and bit a of row b change together, so a lookup may
// read either row. An invalid layer changes nothing here, rather than falling back to layer 0.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    const std::uint32_t before = ignoreMatrix_[a];
    if (ignore) {
        ignoreMatrix_[a] |= 1u << b;
        ignoreMatrix_[b] |= 1u << a;
    } else {
        ignoreMatrix_[a] &= ~(1u << b);
        ignoreMatrix_[b] &= ~(1u << a);
    }
    // Because the rows mirror each other, comparing row a alone shows whether anything changed.
    // The early return matters, as PurgeFilteredPairs takes every body and collider object out of
    // the Bullet world and puts it back.
    if (before == ignoreMatrix_[a]) return;
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->PurgeFilteredPairs();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // The shift binds tighter than the &, so this tests one bit: with row a = 0x20 and b = 5, 0x20
    // >> 5 is 1 and the pair is ignored. Invalid layers report false.
    return ValidLayer(a) && ValidLayer(b) && (ignoreMatrix_[a] >> b & 1u) != 0;
}

void Physics::SyncTransforms() {
    // SyncNow runs whatever the frame stamp says and then renews it, so later queries in the same
    // frame reuse this pass.
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->SyncNow();
}

// The broadphase pair filter asks this for every candidate pair, with layers taken straight from
// entities, hence the mapping of out-of-range values to 0 first.
bool Physics::LayersCollide(int a, int b) { return !GetIgnoreLayerCollision(SafeLayer(a), SafeLayer(b)); }

// ---- queries -----------------------------------------------------------------------------

namespace {

// Which colliders a query may report.
struct QueryFilter {
    int layerMask;
    bool triggers;
    bool Accepts(const Collider* c) const {
        if (!c) return false;
        if (c->isTrigger && !triggers) return false;
        const int layer = SafeLayer(c->entity().layer);
        // The unsigned cast turns kAllLayers (-1) into 32 set bits and keeps the shift free of
        // sign extension. For layerMask 6, layers 1 and 2 pass and layer 0 does not.
        return (static_cast<std::uint32_t>(layerMask) >> layer & 1u) != 0;
    }
    // Whole Bullet objects: bodies are looked at part by part later.
    bool MayAccept(const btBroadphaseProxy* proxy) const {
        const Link* l = LinkOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        // An object whose link is not solid has no usable shape, such as a body without solid
        // parts.
        if (!l || !l->solid) return false;
        // A body's link leaves single null even with just one part, so bodies pass here and the
        // hit callbacks run Accepts on the part actually hit.
        return l->single ? Accepts(l->single) : true;
    }
};

// Without shape info the part is -1, which CompoundPart answers with the body's first part.
int PartOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct Ray {
    Vec3 origin, direction;
    float length = 0;
    bool Make(const Vec3& o, const Vec3& d, float maxDistance) {
        const float n = glm::length(d);
        // The negated comparisons are deliberate: NaN fails n > 1e-12f and maxDistance > 0, so it
        // is rejected along with zero and negative values. An infinite maxDistance passes and is
        // cut below.
        if (!(n > 1e-12f) || !std::isfinite(n) || !physics_detail::Finite(o) || !(maxDistance > 0)) return false;
        origin = o;
        // With a unit direction, a Bullet hit fraction times length is a distance in world units.
        // Direction (0, 0, 4) with maxDistance 50 becomes (0, 0, 1) and length 50.
        direction = d / n;
        length = std::min(maxDistance, Physics::kMaxRayLength);
        return true;
    }
    btVector3 From() const { return ToBt(origin); }
    btVector3 To() const { return ToBt(origin + direction * length); }
};

// Collects ray hits in one of two modes: nearest only, where found holds at most one entry, or
// all, where every accepted hit is appended in the order Bullet reports it, not by distance.
struct RayHits : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    bool all = false;
    struct Found {
        float fraction;
        Collider* collider;
        btVector3 normal;
    };
    std::vector<Found> found;

    explicit RayHits(QueryFilter f, bool everyHit) : filter(f), all(everyHit) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.MayAccept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Link* l = LinkOf(r.m_collisionObject);
        Collider* c = l ? PhysicsWorld::ColliderOfPart(*l, PartOf(r.m_localShapeInfo)) : nullptr;
        // Returning the unchanged fraction drops the hit without shortening the ray, so a filtered
        // trigger in front does not hide the wall behind it.
        if (!filter.Accepts(c)) return m_closestHitFraction;
        if (!all && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // Bullet may give the normal in the object's own space; the object's rotation then brings
        // it to world space.
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            found.push_back({r.m_hitFraction, c, n});
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;  // keep going to the end of the ray
        }
        found.assign(1, {r.m_hitFraction, c, n});
        m_collisionObject = r.m_collisionObject;
        // Shortening the ray to this hit lets Bullet skip whatever lies further away, and makes
        // the check above refuse later hits that are not nearer.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

RayHit MakeHit(const Ray& ray, const RayHits::Found& f) {
    RayHit hit;
    // A fraction of 0.25 on a ray of length 40 gives distance 10, and the point lies 10 units
    // along the direction.
    hit.distance = f.fraction * ray.length;
    hit.point = ray.origin + ray.direction * hit.distance;
    const Vec3 n = ToGlm(f.normal);
    const float len = glm::length(n);
    // A zero normal stays zero, as dividing by its length would produce NaN.
    hit.normal = len > 0 ? n / len : Vec3(0);
    hit.collider = f.collider;
    return hit;
}

// Every query gets its world here, so that pending hand-made changes are applied before Bullet is
// asked. The result is null when no engine or no physics subsystem exists, and callers then report
// no hit.
PhysicsWorld* QueryWorld() {
    PhysicsWorld* w = PhysicsWorld::Get();
    if (w) w->SyncForQuery();
    return w;
}

}  // namespace

bool Physics::CastRay(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask, RayHit* hit,
                      bool queryTriggers) {
    Ray ray;
    // Checked before QueryWorld, so an unusable ray does not pay for the sync pass.
    if (!ray.Make(origin, direction, maxDistance)) return false;
    PhysicsWorld* w = QueryWorld();
    if (!w) return false;
    RayHits cb(QueryFilter{layerMask, queryTriggers}, false);
    w->Bullet()->rayTest(ray.From(), ray.To(), cb);
    if (cb.found.empty()) return false;
    // The caller's hit is written only on success; after a miss it keeps its old contents.
    if (hit) *hit = MakeHit(ray, cb.found.front());
    return true;
}

bool Physics::CastRay(const Vec3& origin, const Vec3& direction, RayHit& hit, float maxDistance, int layerMask,
                      bool queryTriggers) {
    return CastRay(origin, direction, maxDistance, layerMask, &hit, queryTriggers);
}

void Physics::CastRays(std::span<const RayProbe> probes, std::span<RayHit> hits, int layerMask, bool queryTriggers) {
    // The shorter span decides how many rays are cast; entries of hits beyond that count are not
    // touched.
    const std::size_t n = std::min(probes.size(), hits.size());
    std::vector<Ray> rays(n);
    std::vector<char> made(n, 0);
    // The box starts inside out, so the first ray's end points replace both corners. Rays
    // (0,0,0)-(0,0,5) and (1,0,0)-(1,0,5) end with lo (0,0,0) and hi (1,0,5).
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Cleared up front so that the early returns and the skipped rays below leave a hit
        // without a collider, not a stale one.
        hits[i] = RayHit{};
        made[i] = rays[i].Make(probes[i].origin, probes[i].direction, probes[i].maxDistance);
        if (!made[i]) continue;
        any = true;
        lo.setMin(rays[i].From());
        lo.setMin(rays[i].To());
        hi.setMax(rays[i].From());
        hi.setMax(rays[i].To());
    }
    if (!any) return;  // as CastRay, which does not sync for a ray it cannot make
    PhysicsWorld* w = QueryWorld();
    if (!w) return;
    // A little room, so that a ray grazing an entry's box is never left out of the walk.
    const btVector3 room(0.05f, 0.05f, 0.05f);
    RayBundle bundle;
    bundle.Gather(*w->Bullet(), lo - room, hi + room);
    for (std::size_t i = 0; i < n; ++i) {
        if (!made[i]) continue;
        // Each ray needs a fresh callback: the fraction kept from an earlier hit would cut the
        // next ray short.
        RayHits cb(QueryFilter{layerMask, queryTriggers}, false);
        bundle.Cast(rays[i].From(), rays[i].To(), cb);
        if (!cb.found.empty()) hits[i] = MakeHit(rays[i], cb.found.front());
    }
}

std::vector<RayHit> Physics::CastRayAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                            bool queryTriggers) {
    std::vector<RayHit> out;
    Ray ray;
    if (!ray.Make(origin, direction, maxDistance)) return out;
    PhysicsWorld* w = QueryWorld();
    if (!w) return out;
    RayHits cb(QueryFilter{layerMask, queryTriggers}, true);
    w->Bullet()->rayTest(ray.From(), ray.To(), cb);
    // One hit per collider, the nearest (a mesh reports every face the ray crosses).
    std::unordered_map<Collider*, std::size_t> index;
    for (const auto& f : cb.found) {
        // The map holds each collider's slot in out. The value offered is out.size(), exactly
        // where the push_back below puts a new collider's hit.
        auto [it, inserted] = index.try_emplace(f.collider, out.size());
        if (inserted) out.push_back(MakeHit(ray, f));
        else if (f.fraction * ray.length < out[it->second].distance) out[it->second] = MakeHit(ray, f);
    }
    // Sorting has to wait until merging is done, since it moves the slots that index refers to.
    // Equal distances fall back to the registration id, which keeps the order repeatable.
    std::sort(out.begin(), out.end(), [](const RayHit& a, const RayHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->PhysicsId() < b.collider->PhysicsId();
    });
    return out;
}

namespace {
// Keeps only the nearest accepted hit of a sweep; collider stays null when there is none, which is
// how CastSphere tells a miss.
struct SweepHit : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    Collider* collider = nullptr;
    btVector3 point, normal;
    explicit SweepHit(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.MayAccept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const Link* l = LinkOf(r.m_hitCollisionObject);
        Collider* c = l ? PhysicsWorld::ColliderOfPart(*l, PartOf(r.m_localShapeInfo)) : nullptr;
        // As with rays, a refused hit leaves the fraction alone, so the sweep goes on past
        // filtered colliders.
        if (!filter.Accepts(c) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        point = r.m_hitPointLocal;  // world space for sweeps
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct OverlapHits : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* query;
    std::vector<Collider*> found;
    OverlapHits(QueryFilter f, const btCollisionObject* q) : filter(f), query(q) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.MayAccept(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can report contact points for shapes still slightly apart. A positive distance is
        // a gap, while exactly 0 counts as touching.
        if (cp.getDistance() > 0) return 0;
        // The probe can come as either object of the contact, so its side is found by pointer, and
        // the collider's part index is then taken from the opposite side.
        const bool queryFirst = w0->getCollisionObject() == query;
        const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const Link* l = LinkOf(other);
        Collider* c = l ? PhysicsWorld::ColliderOfPart(*l, queryFirst ? index1 : index0) : nullptr;
        // One collider can add several contact points and so appear repeatedly; OverlapSphere
        // removes the repeats.
        if (filter.Accepts(c)) found.push_back(c);
        return 0;
    }
};
}  // namespace

bool Physics::CastSphere(const Vec3& origin, float radius, const Vec3& direction, RayHit& hit, float maxDistance,
                         int layerMask, bool queryTriggers) {
    Ray ray;
    if (!ray.Make(origin, direction, maxDistance) || !(radius > 0) || !std::isfinite(radius)) return false;
    PhysicsWorld* w = QueryWorld();
    if (!w) return false;
    btSphereShape sphere(radius);
    SweepHit cb(QueryFilter{layerMask, queryTriggers});
    btTransform from(btQuaternion::getIdentity(), ray.From()), to(btQuaternion::getIdentity(), ray.To());
    w->Bullet()->convexSweepTest(&sphere, from, to, cb);
    if (!cb.collider) return false;
    hit.collider = cb.collider;
    // This is how far the sphere's centre travels, not the distance to hit.point: a sphere of
    // radius 0.5 sent straight at a wall 10 away reports about 9.5, with the point on the wall.
    hit.distance = cb.m_closestHitFraction * ray.length;
    hit.point = ToGlm(cb.point);
    const Vec3 n = ToGlm(cb.normal);
    hit.normal = glm::length(n) > 0 ? glm::normalize(n) : Vec3(0);
    return true;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, int layerMask, bool queryTriggers) {
    std::vector<Collider*> out;
    if (!(radius > 0) || !std::isfinite(radius) || !physics_detail::Finite(center)) return out;
    PhysicsWorld* w = QueryWorld();
    if (!w) return out;
    btSphereShape sphere(radius);
    // The probe lives on the stack and is never added to the world. It only points at the sphere,
    // so the shape must stay alive until contactTest returns.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapHits cb(QueryFilter{layerMask, queryTriggers}, &probe);
    w->Bullet()->contactTest(&probe, cb);
    out = std::move(cb.found);
    // Ids are unique among registered colliders, so sorting by them also puts repeats of one
    // collider side by side, which std::unique needs in order to remove them.
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->PhysicsId() < b->PhysicsId(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace engine
