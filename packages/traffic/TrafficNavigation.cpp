/*
 * Keeps a route as a queue of lane ids on the road network, with the car on the front lane. Place
 * or Attach starts the queue, Extend fills it at the back, and Advance drops lanes from the front
 * as the car passes them. The route queries measure ahead from along_, the distance travelled on
 * the front lane, so they are only as fresh as the last Advance or Place. Choices at forks are
 * made when a lane is queued, not when the car gets there.
 */
#include "packages/traffic/TrafficNavigation.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "packages/traffic/RoadNetwork.h"

namespace traffic {

using engine::Vec3;

QW_COMPONENT(TrafficNavigation) {
    type.Field("network", &TrafficNavigation::network)
        .Field("plannedLanes", &TrafficNavigation::plannedLanes)
        .Field("turns", &TrafficNavigation::turns);
}

RoadNetwork* TrafficNavigation::Network() {
    RoadNetwork* n = RoadNetwork::Lookup(GetEngine(), network, lastLookup_);
    return n && n->IsBuilt() ? n : nullptr;
}

// Like the other const queries, this reads the handle as it stands, without the lookup or the
// IsBuilt check in Network().
const Lane* TrafficNavigation::At(std::size_t i) const {
    const RoadNetwork* n = network.Get();
    return n && i < route_.size() ? n->GetLane(route_[i]) : nullptr;
}

void TrafficNavigation::OnLive() {
    // A route that was already placed is kept.
    if (route_.empty()) Attach();
}

bool TrafficNavigation::Place(int lane, float distance) {
    RoadNetwork* n = Network();
    const Lane* l = n ? n->GetLane(lane) : nullptr;
    // Cleared before the lane is checked, so a failed Place leaves no route rather than the old
    // one. Forced turns start again from the first.
    route_.clear();
    turnsUsed_ = 0;
    if (!l) return false;
    route_.push_back(lane);
    along_ = std::clamp(distance, 0.f, l->length);
    offset_ = 0;
    Extend();
    return true;
}

bool TrafficNavigation::Attach() {
    RoadNetwork* n = Network();
    if (!n) return false;
    const Vec3 heading = transform().forward();
    const int lane = n->NearestLane(transform().position(), 6.f, &heading);
    if (lane < 0) {
        route_.clear();
        return false;
    }
    const float d = n->GetLane(lane)->Project(transform().position());
    return Place(lane, d);
}

void TrafficNavigation::Extend() {
    RoadNetwork* n = Network();
    if (!n) return;
    // At least two lanes, whatever plannedLanes says, because Advance needs route_[1] to move on
    // to.
    while (!route_.empty() && static_cast<int>(route_.size()) < std::max(plannedLanes, 2)) {
        const Lane* last = n->GetLane(route_.back());
        if (!last || last->next.empty()) return;
        int pick = -1;
        if (!last->connector) {
            // A fork: a forced turn first, else at random, U-turns only when nothing else goes.
            std::vector<int> options;
            for (int id : last->next)
                if (n->GetLane(id)->turn != Turn::UTurn) options.push_back(id);
            if (options.empty()) options = last->next;
            if (turnsUsed_ < turns.size()) {
                // The entry is used up even if no option matches it; the pick is then random.
                // Lanes behind a connector use up no entry.
                const int want = turns[turnsUsed_++];
                for (int id : options)
                    if (static_cast<int>(n->GetLane(id)->turn) == want) pick = id;
            }
            if (pick < 0) pick = options[static_cast<std::size_t>(GetEngine().Rng().Range(0, static_cast<int>(options.size())))];
        } else {
            pick = last->next.front();
        }
        route_.push_back(pick);
    }
}

void TrafficNavigation::Advance(const Vec3& position) {
    RoadNetwork* n = Network();
    // At most eight lanes are passed per call.
    if (!n || route_.empty()) return;
    // Project onto the current lane; once past its end, move on along the route.
    for (int guard = 0; guard < 8; ++guard) {
        const Lane* cur = n->GetLane(route_.front());
        if (!cur) {
            route_.clear();
            return;
        }
        float off;
        const float d = cur->Project(position, &off);
        along_ = d;
        offset_ = off;
        // On a 40 m lane the next one is considered from 39.95 m. A route's last lane is never
        // dropped.
        if (d < cur->length - 0.05f || route_.size() < 2) break;
        // At the end of this lane: does the car sit on the next one already?
        const Lane* next = n->GetLane(route_[1]);
        float offNext;
        const float dn = next->Project(position, &offNext);
        // Still projecting onto the next lane's start, and farther from it than from this one.
        if (dn <= 0.01f && offNext > off) break;  // not there yet
        route_.pop_front();
        along_ = dn;
        offset_ = offNext;
        Extend();
    }
    Extend();
}

Vec3 TrafficNavigation::PointAhead(float ahead) const {
    const RoadNetwork* n = network.Get();
    if (!n || route_.empty()) return transform().position();
    // With along_ 30 on a 40 m lane, 25 ahead gives d = 55, which is 15 m into the next lane. The
    // last lane takes whatever is left, even past its length. A negative `ahead` stays on the
    // front lane, as passed lanes are gone.
    float d = along_ + ahead;
    for (std::size_t i = 0; i < route_.size(); ++i) {
        const Lane* l = n->GetLane(route_[i]);
        if (!l) break;
        if (d <= l->length || i + 1 == route_.size()) return l->PointAt(d);
        d -= l->length;
    }
    return transform().position();
}

Vec3 TrafficNavigation::DirectionAhead(float ahead) const {
    const RoadNetwork* n = network.Get();
    if (!n || route_.empty()) return transform().forward();
    float d = along_ + ahead;
    for (std::size_t i = 0; i < route_.size(); ++i) {
        const Lane* l = n->GetLane(route_[i]);
        if (!l) break;
        if (d <= l->length || i + 1 == route_.size()) return l->DirectionAt(d);
        d -= l->length;
    }
    return transform().forward();
}

void TrafficNavigation::SamplePath(float step, int count, Vec3* out) const {
    const RoadNetwork* n = network.Get();
    if (count <= 0) return;
    if (!n || route_.empty()) {
        for (int i = 0; i < count; ++i) out[i] = transform().position();
        return;
    }
    // One walk serves all points, and it only goes forward, so `step` must not be negative.
    std::size_t lane = 0;
    float offset = along_;  // distance along route_[lane] of the next point
    const Lane* l = n->GetLane(route_[0]);
    for (int i = 0; i < count; ++i) {
        while (l && offset > l->length && lane + 1 < route_.size()) {
            offset -= l->length;
            l = n->GetLane(route_[++lane]);
        }
        out[i] = l ? l->PointAt(offset) : transform().position();
        offset += step;
    }
}

bool TrafficNavigation::LaneAhead(std::size_t index, int& lane, float& startsIn) const {
    const RoadNetwork* n = network.Get();
    if (!n || index >= route_.size()) return false;
    // Index 0 gives a start of zero or less, as the car is already on that lane. With along_ 30 on
    // a 40 m lane, index 1 starts in 10 m. On failure the outputs are left untouched.
    float start = -along_;
    for (std::size_t i = 0; i < index; ++i) {
        const Lane* l = n->GetLane(route_[i]);
        if (!l) return false;
        start += l->length;
    }
    lane = route_[index];
    startsIn = start;
    return true;
}

}  // namespace traffic
