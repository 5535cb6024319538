#include "packages/traffic/TrafficAI.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"

namespace traffic {

using engine::Vec3;

QW_COMPONENT(TrafficAI) {
    type.Base("AgentAI")
        .Field("speedFactor", &TrafficAI::speedFactor)
        .Field("maxSpeed", &TrafficAI::maxSpeed)
        .Field("minGap", &TrafficAI::minGap)
        .Field("timeGap", &TrafficAI::timeGap)
        .Field("acceleration", &TrafficAI::acceleration)
        .Field("comfortBraking", &TrafficAI::comfortBraking)
        .Field("maxBraking", &TrafficAI::maxBraking)
        .Field("wheelBase", &TrafficAI::wheelBase)
        .Field("halfLength", &TrafficAI::halfLength)
        .Field("halfWidth", &TrafficAI::halfWidth)
        .Field("obstacleLayers", &TrafficAI::obstacleLayers)
        .Field("hornSound", &TrafficAI::hornSound)
        .Field("hornDelay", &TrafficAI::hornDelay)
        .Field("hornRepeat", &TrafficAI::hornRepeat)
        .Field("horns", &TrafficAI::horns);
}

namespace {


float PointSegment(const Vec3& p, const Vec3& a, const Vec3& b, float& t) {
    const Vec3 ab = Flat(b - a), ap = Flat(p - a);
    const float len2 = glm::dot(ab, ab);
    t = len2 > 1e-9f ? std::clamp(glm::dot(ap, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(ap - ab * t);
}

}  // namespace

void TrafficAI::OnLive() {
    EnsureRegistered(static_cast<int>(AgentKind::Car), halfWidth, std::max(halfLength - halfWidth, 0.f));
    held_ = -1;
    stoppedAtLine_ = false;
    probeCountdown_ = static_cast<int>(HandleId().index % 4u);
}

void TrafficAI::OnDormant() {
    Unregister();
    held_ = -1;
}

bool TrafficAI::MajorTrafficComing(int node) const {
    const RoadNetwork* n = network.Get();
    const NodeInfo& info = n->Nodes()[static_cast<std::size_t>(node)];
    std::vector<const AgentState*> near;
    n->Near(info.position, info.stopDistance + 35.f, near);
    for (const AgentState* a : near) {
        if (a->key == this || a->kind == AgentKind::Pedestrian || a->speed < 1.f) continue;
        const Vec3 rel = Flat(a->position - info.position);
        for (const Approach& ap : info.approaches) {
            if (!ap.major) continue;
            // On that approach (behind the node along its inbound direction) and coming in.
            const float behind = -glm::dot(rel, ap.inbound);
            const float side = std::abs(rel.x * ap.inbound.z - rel.z * ap.inbound.x);
            if (behind > 0 && behind < info.stopDistance + 35.f && side < 8.f && glm::dot(a->heading, ap.inbound) > 0.8f)
                return true;
        }
    }
    return false;
}

bool TrafficAI::RoomBeyond(int connector) const {
    const RoadNetwork* n = network.Get();
    const Lane* c = n->GetLane(connector);
    const Lane* out = c ? n->GetLane(c->to) : nullptr;
    if (!out) return true;
    // Someone standing at the start of the lane beyond: entering would block the box.
    std::vector<const AgentState*> near;
    const float need = halfLength * 2 + minGap;
    n->Near(out->PointAt(need * 0.5f), need * 0.5f + 0.5f, near);
    for (const AgentState* a : near) {
        if (a->key == this || a->kind != AgentKind::Car || a->speed > 2.f) continue;
        float off;
        const float along = out->Project(a->position, &off);
        if (off < out->width * 0.5f && along < need) return false;
    }
    return true;
}

bool TrafficAI::DecideEntry(TrafficNavigation& nav, float v, float gapToLine) {
    RoadNetwork* n = network.Get();
    int connector;
    float startsIn;
    if (!nav.LaneAhead(1, connector, startsIn)) return true;
    const Lane* c = n->GetLane(connector);
    const Lane* cur = n->GetLane(nav.CurrentLane());
    if (!c || !c->connector || !cur) return true;
    if (held_ == connector) return n->Reserve(connector, this) || gapToLine < 0;
    const float decision = v * v / (2 * comfortBraking) + 6.f;
    if (gapToLine > decision) return true;  // nothing to decide yet
    const NodeInfo& node = n->Nodes()[static_cast<std::size_t>(cur->toNode)];
    const Approach& ap = node.approaches[static_cast<std::size_t>(cur->approach)];
    if (v < 0.5f && gapToLine < 3.5f) stoppedAtLine_ = true;
    if (node.signals) {
        const Signal s = n->SignalFor(cur->id);
        if (s == Signal::Red) {
            reason_ = Reason::Signal;
            return false;
        }
        if (s == Signal::Amber && gapToLine > v * v / (2 * maxBraking * 0.7f) - 0.5f) {
            reason_ = Reason::Signal;
            return false;
        }
    } else {
        // Right of way: minor roads (and every road where none is major) stop first;
        // minor roads then wait while major traffic comes.
        if (!ap.major) {
            if (!stoppedAtLine_) {
                reason_ = Reason::Yield;
                return false;
            }
            if (node.anyMajor && MajorTrafficComing(cur->toNode)) {
                reason_ = Reason::Yield;
                return false;
            }
        }
    }
    if (!RoomBeyond(connector) || !n->Reserve(connector, this)) {
        reason_ = Reason::Yield;
        return false;
    }
    held_ = connector;
    return true;
}

void TrafficAI::OnPhysicsStep() {
    auto* nav = nav_.Get(*this);
    auto* car = car_.Get(*this);
    EnsureRegistered(static_cast<int>(AgentKind::Car), halfWidth, std::max(halfLength - halfWidth, 0.f));
    RoadNetwork* n = Network();
    if (n && !n->IsBuilt()) n = nullptr;
    const bool upside = UpsideDown();
    const float dt = GetEngine().FixedDeltaTime();
    const engine::Transform& tr = transform();
    const Vec3 pos = tr.position();
    const Vec3 fwd = tr.forward();
    const float v = CurrentSpeed();
    reason_ = Reason::None;
    obstacleGap_ = -1;

    auto report = [&](float steer, float brakeIn, float throttleIn) {
        Report(steer, brakeIn, throttleIn, upside);
        if (car) car->SetInputs(throttleIn, brakeIn, steer);
    };
    if (!nav || !n) {
        reason_ = Reason::Lost;
        report(0, 1, 0);
        return;
    }
    if (!nav->HasRoute() || nav->Offset() > 7.f) {
        // Off the streets (pushed away, or placed badly): stand and look for a lane now and then.
        lostTimer_ += dt;
        if (lostTimer_ >= 1.f) {
            lostTimer_ = 0;
            nav->Attach();
        }
        reason_ = Reason::Lost;
        report(0, 1, 0);
        return;
    }
    lostTimer_ = 0;
    nav->Advance(pos);
    if (upside) {
        report(0, 1, 0);
        return;
    }

    // 1. Steering: pure pursuit of a point on the route ahead.
    const float look = std::clamp(4.f + 0.45f * std::abs(v), 5.f, 14.f);
    const Vec3 target = nav->PointAhead(look);
    const Vec3 local = glm::inverse(tr.rotation()) * Flat(target - pos);
    const float dist = std::max(glm::length(Vec3(local.x, 0, local.z)), 0.5f);
    const float alpha = std::atan2(local.x, local.z);
    const float delta = std::atan(2.f * wheelBase * std::sin(alpha) / dist);
    const float maxSteer = glm::radians(car ? std::max(car->maxSteerAngle, 1.f) : 35.f);
    const float steer = std::clamp(delta / maxSteer, -1.f, 1.f);

    // 2. The speed this driver wants: the lane's limit, less before slower lanes ahead.
    const Lane* cur = n->GetLane(nav->CurrentLane());
    float v0 = cur->speedLimit * std::max(speedFactor, 0.1f);
    if (maxSpeed > 0) v0 = std::min(v0, maxSpeed);
    for (std::size_t i = 1; i < 4; ++i) {
        int id;
        float startsIn;
        if (!nav->LaneAhead(i, id, startsIn)) break;
        const Lane* l = n->GetLane(id);
        const float vl = l->speedLimit * std::max(speedFactor, 0.1f);
        const float room = std::max(startsIn - halfLength, 0.f);
        v0 = std::min(v0, std::sqrt(vl * vl + 2 * comfortBraking * room));
    }
    v0 = std::max(v0, 0.01f);

    // 3. Intelligent-driver rule towards the free road and each obstacle; the lowest wins.
    const float a = std::max(acceleration, 0.1f), b = std::max(comfortBraking, 0.1f);
    float accel = a * (1.f - std::pow(std::max(v, 0.f) / v0, 4.f));
    Reason why = Reason::None;
    bool holdStill = false;
    auto obstacle = [&](float gap, float leadSpeed, float s0, Reason r) {
        const float s = std::max(gap, 0.05f);
        // Close behind something standing and nearly stopped: stop for good rather than
        // creep up the last metre.
        if (leadSpeed < 0.5f && gap < s0 + 1.2f && v < 2.f) {
            holdStill = true;
            if (why == Reason::None || accel > -maxBraking) why = r;
        }
        const float vv = std::max(v, 0.f);
        const float want = s0 + std::max(0.f, vv * timeGap + vv * (vv - leadSpeed) / (2.f * std::sqrt(a * b)));
        const float acc = a * (1.f - std::pow(vv / v0, 4.f) - (want / s) * (want / s));
        if (acc < accel) {
            accel = acc;
            why = r;
        }
        if (obstacleGap_ < 0 || gap < obstacleGap_) obstacleGap_ = gap;
    };

    // 3a. Stop lines.
    int ahead;
    float startsIn;
    if (!cur->connector && nav->LaneAhead(1, ahead, startsIn)) {
        const float gapToLine = startsIn - halfLength;
        if (!DecideEntry(*nav, v, gapToLine)) obstacle(gapToLine, 0, 1.0f, reason_ == Reason::None ? Reason::Signal : reason_);
    } else {
        stoppedAtLine_ = false;
    }
    // Let go of the intersection once the whole car has left it.
    if (held_ >= 0 && !cur->connector && nav->CurrentLane() != held_) {
        const Lane* heldLane = n->GetLane(held_);
        if (heldLane && heldLane->to == cur->id && nav->Distance() > halfLength + 0.5f) {
            n->Release(held_, this);
            held_ = -1;
        } else if (heldLane && heldLane->to != cur->id && heldLane->from != cur->id) {
            n->Release(held_, this);  // off the route it was held for
            held_ = -1;
        }
    }
    if (cur->connector && held_ == cur->id) n->Reserve(held_, this);
    if (cur->connector && held_ != cur->id) {
        if (held_ >= 0) n->Release(held_, this);
        held_ = n->Reserve(cur->id, this) ? cur->id : -1;
    }

    // 3b. Whatever stands in the path: the route's centre line, some way ahead.
    const float range = std::clamp(std::max(v, 0.f) * 3.f + 15.f, 15.f, 45.f);
    constexpr int kPoints = 19;
    Vec3 path[kPoints];
    float pathAt[kPoints];
    const int count = kPoints;
    const float stepLen = range / float(kPoints - 1);
    nav->SamplePath(stepLen, kPoints, path);
    Vec3 lo = path[0], hi = path[0];
    for (int i = 0; i < count; ++i) {
        pathAt[i] = i * stepLen;
        lo = glm::min(lo, path[i]);
        hi = glm::max(hi, path[i]);
    }
    std::vector<const AgentState*>& near = scratch_;
    n->Near((lo + hi) * 0.5f, glm::length(Flat(hi - lo)) * 0.5f + 3.f, near);
    const float reach = halfWidth + 1.4f;
    for (const AgentState* ag : near) {
        if (ag->key == this || ag->self == &entity()) continue;
        // Well clear of the path's box: nothing to look at closely.
        const float around = ag->radius + ag->halfLength + reach;
        if (ag->position.x < lo.x - around || ag->position.x > hi.x + around || ag->position.z < lo.z - around ||
            ag->position.z > hi.z + around)
            continue;
        const bool walker = ag->kind == AgentKind::Pedestrian || (ag->kind == AgentKind::Player && ag->radius < 0.6f);
        const float allowed = walker ? halfWidth + 1.4f : halfWidth + 0.3f;
        // Nearest approach of the agent (its centre and its two ends) to the path. Only an
        // approach within `allowed` of the agent's side matters, so a piece of the path
        // whose box (grown by that much) leaves the point out cannot be the answer and is
        // not measured: most agents near a path drive beside it, in the other lane.
        const float matters = allowed + ag->radius + 0.05f;
        float best = 1e9f, along = 0;
        const Vec3 ends[3] = {ag->position, ag->position + ag->heading * ag->halfLength, ag->position - ag->heading * ag->halfLength};
        for (const Vec3& p : ends)
            for (int i = 0; i + 1 < count; ++i) {
                const Vec3& a = path[i];
                const Vec3& b = path[i + 1];
                if (p.x < std::min(a.x, b.x) - matters || p.x > std::max(a.x, b.x) + matters ||
                    p.z < std::min(a.z, b.z) - matters || p.z > std::max(a.z, b.z) + matters)
                    continue;
                float t;
                const float d = PointSegment(p, a, b, t);
                if (d < best) {
                    best = d;
                    along = pathAt[i] + (pathAt[i + 1] - pathAt[i]) * t;
                }
            }
        const float lateral = best - ag->radius;
        if (lateral > allowed) continue;
        if (walker && !n->IsOnRoad(ag->position)) continue;  // on the sidewalk: none of our business
        if (along < 0.5f) continue;                          // level with or behind us
        const Vec3 dirThere = nav->DirectionAhead(along);
        const float extent = ag->radius + ag->halfLength * std::abs(glm::dot(ag->heading, dirThere));
        const float gap = along - halfLength - extent;
        if (gap < -halfLength) continue;
        const float lead = walker ? 0.f : ag->speed * glm::dot(ag->heading, dirThere);
        const Reason r = ag->kind == AgentKind::Pedestrian ? Reason::Pedestrian
                       : ag->kind == AgentKind::Player   ? Reason::Player
                                                         : Reason::Car;
        obstacle(gap, lead, walker ? minGap + 1.f : minGap, r);
    }

    // 3c. Something solid ahead that is not traffic (a parked car, a crate, a wreck): a ray
    // now and then. A thing with a body counts wherever it is; a static one (a wreck left
    // where a car burnt out) only where it stands on the carriageway in this car's path,
    // since straight on from a car nearing a turn there is always a wall.
    if (--probeCountdown_ <= 0) {
        probeCountdown_ = 4;
        probeGap_ = -1;
        engine::RayHit hit;
        const Vec3 from = pos + tr.up() * 0.6f + fwd * (halfLength + 0.3f);
        if (engine::Physics::CastRay(from, Flat(fwd), hit, range, obstacleLayers)) {
            engine::Entity* o = nullptr;
            if (const engine::Body* body = hit.body()) {
                o = body->Get<TrafficAI>() ? nullptr : hit.entity();
            } else if (n->IsOnRoad(hit.point) && hit.normal.y < 0.7f) {
                // (A face turned up is road to drive on: the rise of a ramp ahead.)
                float lateral = 1e9f;
                for (int i = 0; i + 1 < count; ++i) {
                    float t;
                    lateral = std::min(lateral, PointSegment(hit.point, path[i], path[i + 1], t));
                }
                if (lateral < halfWidth + 0.25f) o = hit.entity();
            }
            if (o && !o->FindInParents<PedestrianAI>()) probeGap_ = hit.distance - 0.3f;
        }
    }
    if (probeGap_ >= 0) obstacle(probeGap_, 0, minGap, Reason::Obstacle);

    if (holdStill) accel = -maxBraking;
    accel = std::max(accel, -maxBraking * 1.2f);
    if (why != Reason::None) reason_ = why;
    float throttleOut = 0, brakeOut = 0;
    if (accel >= 0) {
        throttleOut = std::clamp(accel / 3.f, 0.f, 1.f);
    } else {
        brakeOut = std::clamp(-accel / std::max(maxBraking, 0.1f), 0.f, 1.f);
        if (v < 0.4f && accel < -0.3f) brakeOut = 1;  // standing: hold
    }
    // Aiming backwards (pushed past the route): crawl round rather than race off.
    if (local.z < 0 && throttleOut > 0.3f) throttleOut = 0.3f;
    report(steer, brakeOut, throttleOut);
    // 6. The horn.
    Honk(dt, v);
}

void TrafficAI::Honk(float dt, float v) {
    if (reason_ != Reason::Player || v > 1.f) {
        heldUpTimer_ = 0;
        return;
    }
    const float before = heldUpTimer_;
    heldUpTimer_ += dt;
    // The first honk once held up for the delay, then one each repeat interval.
    const float repeat = std::max(hornRepeat, 0.5f);
    auto honks = [&](float t) { return t < hornDelay ? 0 : 1 + int((t - hornDelay) / repeat); };
    if (honks(heldUpTimer_) > honks(before)) {
        ++horns;
        engine::WorldSound::PlayOnce(hornSound, transform().position(), 0.8f);
    }
}

}  // namespace traffic
