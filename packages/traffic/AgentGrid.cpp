/*
 * Answers "which agents are near this point" from a snapshot of the registered and tagged objects.
 * Register and Unregister only edit the list of sources; Refresh decides by a stamp whether the
 * snapshot is out of date, and RefreshNow rebuilds the agent states and sorts them into square
 * cells. Near then reads those cells, so Refresh has to come before it for current positions. The
 * pointers Near hands out lead into the snapshot and must not be kept past the next rebuild or
 * Clear.
 */
#include "packages/traffic/AgentGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/GridIndex.h"

namespace traffic {

using engine::Vec3;

void AgentGrid::Register(const engine::Referable* key, engine::Entity& object, AgentKind kind, float radius, float halfLength) {
    for (Registered& r : registered_)
        if (r.key == key) {
            // A key registers once: a repeat call overwrites its entry. The object may be a
            // different one now, so the cached body is dropped with it.
            r.object = &object, r.kind = kind, r.radius = radius, r.halfLength = halfLength;
            r.body.Reset();
            return;
        }
    registered_.push_back(Registered{key, &object, kind, radius, halfLength, {}});
    // All ones is the "no snapshot" stamp, which makes the next Refresh rebuild even within the
    // same physics step.
    stamp_ = ~std::uint64_t(0);
}

void AgentGrid::Unregister(const engine::Referable* key) {
    std::erase_if(registered_, [key](const Registered& r) { return r.key == key; });
    stamp_ = ~std::uint64_t(0);
}

std::size_t AgentGrid::CarCount() const {
    std::size_t n = 0;
    // Entries whose object has been destroyed stay in the list until unregistered, so they are
    // left out of the count here.
    for (const Registered& r : registered_) n += r.kind == AgentKind::Car && r.object ? 1 : 0;
    return n;
}

std::size_t AgentGrid::PedestrianCount() const {
    std::size_t n = 0;
    for (const Registered& r : registered_) n += r.kind == AgentKind::Pedestrian && r.object ? 1 : 0;
    return n;
}

void AgentGrid::Clear() {
    // The cell tables keep their old contents; Near returns early on an empty agents_ and does not
    // read them.
    registered_.clear();
    agents_.clear();
    packed_.clear();
}

void AgentGrid::Refresh(const engine::Engine& e, const std::vector<std::string>& obstacleTags, const Vec3& boundsMin,
                        const Vec3& boundsMax) const {
    // Asked before every query: the physics world (which stays once it is there) is
    // looked for until found, not every time.
    if (!physics_) physics_ = e.GetSubsystem<engine::PhysicsWorld>();
    const engine::PhysicsWorld* physics = physics_;
    // Without a physics world the frame number stands in for the step count. Its top bit is set so
    // that frame 500 is not mistaken for step 500 when physics appears later.
    const std::uint64_t stamp = physics ? physics->StepCount() : (e.FrameCount() | (std::uint64_t(1) << 63));
    if (stamp == stamp_) return;
    stamp_ = stamp;
    RefreshNow(e, obstacleTags, boundsMin, boundsMax);
}

void AgentGrid::RefreshNow(const engine::Engine& e, const std::vector<std::string>& obstacleTags, const Vec3& boundsMin,
                           const Vec3& boundsMax) const {
    agents_.clear();
    auto add = [&](const engine::Referable* key, engine::Entity& o, AgentKind kind, float radius, float halfLength,
                   engine::Body* rb) {
        AgentState s;
        s.key = key;
        s.object = &o;
        s.self = &o;
        s.kind = kind;
        const engine::Transform& t = o.transform();
        s.position = t.position();
        // Heading and speed are taken on the ground plane, so a car on a slope keeps a unit
        // heading and its vertical motion does not count.
        s.heading = FlatDir(t.forward());
        if (rb) s.speed = glm::length(Flat(rb->velocity()));
        s.radius = radius;
        s.halfLength = halfLength;
        agents_.push_back(s);
    };
    for (const Registered& r : registered_) {
        engine::Entity* o = r.object.Get();
        // Liveness is tested at each rebuild, so an agent that is not live drops out of the
        // snapshot but keeps its registration.
        if (o && o->IsLive()) add(r.key, *o, r.kind, r.radius, r.halfLength, r.body.Get(*o));
    }
    // The player and whatever else is tagged to be avoided.
    if (e.Time() - taggedAt_ > 1.0 || e.Time() < taggedAt_) {
        // The scene walk runs at most about once a second, so a newly tagged object can take that
        // long to appear. A clock that jumped back also triggers it, or the list would stay frozen
        // until the old time was reached again.
        taggedAt_ = e.Time();
        tagged_.clear();
        // One walk over the scene for all the tags (a city holds thousands of objects),
        // keeping the order of one search per tag: tag by tag, each in scene order.
        std::vector<std::vector<engine::Entity*>> byTag(obstacleTags.size());
        if (!obstacleTags.empty())
            e.ForEachObject(
                [&](engine::Entity& o) {
                    for (std::size_t k = 0; k < obstacleTags.size(); ++k)
                        if (o.tag == obstacleTags[k]) byTag[k].push_back(&o);
                    return true;
                },
                false);
        for (const auto& found : byTag)
            for (engine::Entity* o : found) tagged_.push_back(o);
    }
    for (const auto& ref : tagged_) {
        engine::Entity* o = ref.Get();
        if (!o || !o->IsLive()) continue;
        bool known = false;
        // A registered object that also carries an obstacle tag is already in the snapshot with
        // its own kind and size; adding it again would make it two agents.
        for (const Registered& r : registered_) known = known || r.object.Get() == o;
        if (known) continue;
        float radius = 0.4f, half = 0;
        if (auto* box = o->Get<engine::BoxShape>(); box && box->enabled()) {
            const Vec3 s = glm::abs(box->size * o->transform().lossyScale());
            // The box becomes a segment along the heading with round ends: a scaled size of 2 wide
            // and 4.5 long gives radius 1 and half 1.25, reaching 2.25 from the centre. A box
            // wider than it is long gets half 0, a plain circle.
            radius = std::max(s.x, 0.6f) * 0.5f;
            half = std::max(s.z * 0.5f - radius, 0.f);
        } else if (auto* cap = o->Get<engine::CapsuleShape>(); cap && cap->enabled()) {
            radius = std::max(cap->radius, 0.2f);
        }
        // No component registered this object, so the object itself serves as the key.
        add(o, *o, AgentKind::Player, radius, half, o->Get<engine::Body>());
    }
    // Counting sort of the agents into the cells of the network's box.
    const Vec3 lo = boundsMin - Vec3(60, 0, 60), hi = boundsMax + Vec3(60, 0, 60);
    cellSize_ = 8.f;
    // The 60 units of margin on each side count too: bounds 100 wide give 220 / 8 = 27.5, rounded
    // up to 28 cells. The cap of 1024 per axis limits the memory for huge bounds.
    cellsX_ = GridIndex(std::ceil((hi.x - lo.x) / cellSize_), 1, 1024);
    cellsZ_ = GridIndex(std::ceil((hi.z - lo.z) / cellSize_), 1, 1024);
    gridOrigin_ = lo;
    const std::size_t cells = static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsZ_);
    cellStart_.assign(cells + 1, 0);
    std::vector<int>& cellOf = cellOf_;
    cellOf.resize(agents_.size());
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        const Vec3 p = agents_[i].position - gridOrigin_;
        // An agent outside the grid is filed in the nearest edge cell. Near clamps its range the
        // same way, so it is still found there.
        const int cx = GridIndex(p.x / cellSize_, 0, cellsX_ - 1);
        const int cz = GridIndex(p.z / cellSize_, 0, cellsZ_ - 1);
        cellOf[i] = cz * cellsX_ + cx;
        // Counted one slot ahead, so that the running sum below turns counts into starts: cells
        // holding 2, 0 and 1 agents give 0, 2, 2, 3, and cell c owns the items from cellStart_[c]
        // up to cellStart_[c + 1].
        ++cellStart_[static_cast<std::size_t>(cellOf[i]) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    cellItems_.assign(agents_.size(), 0);
    std::vector<int>& fill = fill_;
    // The write positions advance while items are placed, so they are a copy; cellStart_ itself
    // must survive for Near.
    fill.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < agents_.size(); ++i) cellItems_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[i])]++)] = static_cast<int>(i);
    packed_.resize(agents_.size());
    for (std::size_t k = 0; k < agents_.size(); ++k) {
        const int i = cellItems_[k];
        const AgentState& a = agents_[static_cast<std::size_t>(i)];
        const Vec3 h = a.heading * a.halfLength;
        // Slot k here matches slot k of cellItems_, which lets Near use the cellStart_ ranges on
        // this array directly.
        packed_[k] = Packed{a.position - h, a.position + h, a.position.y, a.radius, i};
    }
}

void AgentGrid::Near(const Vec3& p, float range, std::vector<const AgentState*>& out) const {
    out.clear();
    if (agents_.empty() || cellsX_ == 0) return;
    constexpr float kLargest = 3.5f;  // the longest agent reaches this far from its centre
    // Agents are filed by their centre, so the search widens by the longest reach; radius plus
    // halfLength must stay within kLargest for an agent not to be missed. With q.x = 20 and range
    // 5, reach is 8.5 and the columns run from 1 (11.5 / 8) to 3 (28.5 / 8).
    const float reach = range + kLargest;
    const Vec3 q = p - gridOrigin_;
    const int x0 = GridIndex((q.x - reach) / cellSize_, 0, cellsX_ - 1);
    const int x1 = GridIndex((q.x + reach) / cellSize_, 0, cellsX_ - 1);
    const int z0 = GridIndex((q.z - reach) / cellSize_, 0, cellsZ_ - 1);
    const int z1 = GridIndex((q.z + reach) / cellSize_, 0, cellsZ_ - 1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const std::size_t c = static_cast<std::size_t>(z * cellsX_ + x);
            for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const Packed& a = packed_[static_cast<std::size_t>(k)];
                // A storey up or down (on a deck over the road, or under it) is out of
                // reach, however near it looks from above.
                if (std::abs(a.height - p.y) > kStorey) continue;
                float t;
                // The range is measured to the agent's edge, not its centre, and the cells only
                // preselect: this test decides.
                if (SegmentDistance(p, a.from, a.to, t) - a.radius <= range) out.push_back(&agents_[static_cast<std::size_t>(a.index)]);
            }
        }
}

}  // namespace traffic
