/*
 * Moves a pedestrian along the walkway graph one edge at a time. `edge_` and `toPoint_` say which
 * edge is walked and towards which end; near that end ChooseNext puts the following edge in
 * `pendingEdge_`, and OnPhysicsStep makes it current as soon as it may be entered. Place sets this
 * state directly, while AttachNearest derives it from where the object stands and is the step's
 * fallback while no edge is set. The indices refer to the network's own lists.
 */
#include "packages/traffic/PedestrianAI.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/RoadNetwork.h"

namespace traffic {

using engine::Vec3;

QW_COMPONENT(PedestrianAI) {
    type.Base("AgentAI")
        .Field("walkSpeed", &PedestrianAI::walkSpeed)
        .Field("turnSpeed", &PedestrianAI::turnSpeed)
        .Field("crossChance", &PedestrianAI::crossChance)
        .Field("sideOffset", &PedestrianAI::sideOffset)
        .Field("radius", &PedestrianAI::radius)
        .Field("walking", &PedestrianAI::walking)
        .Field("moveBody", &PedestrianAI::moveBody);
}

namespace {
// Brings an angle into -pi..pi so that a turn goes the short way round: from a yaw of 170 degrees
// to -170 the difference of -340 becomes +20.
float WrapPi(float a) {
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    return a;
}
}  // namespace

bool PedestrianAI::IsCrossing() const {
    const RoadNetwork* n = network.Get();
    return n && edge_ >= 0 && static_cast<std::size_t>(edge_) < n->WalkEdges().size() &&
           n->WalkEdges()[static_cast<std::size_t>(edge_)].crossing;
}

void PedestrianAI::OnLive() {
    EnsureRegistered(static_cast<int>(AgentKind::Pedestrian), radius, 0);
    waiting_ = false;
}

void PedestrianAI::OnDormant() { Unregister(); }

// `t` counts from a to b whichever way the walk goes: 0.25 with `towardsB` false starts a quarter
// of the way from a and heads back to a. A pending edge and the old speed are dropped.
bool PedestrianAI::Place(int edge, float t, bool towardsB) {
    RoadNetwork* n = Network();
    if (!n || edge < 0 || static_cast<std::size_t>(edge) >= n->WalkEdges().size()) return false;
    const WalkEdge& e = n->WalkEdges()[static_cast<std::size_t>(edge)];
    edge_ = edge;
    toPoint_ = towardsB ? e.b : e.a;
    pendingEdge_ = -1;
    waiting_ = false;
    const Vec3 from = n->WalkPoints()[static_cast<std::size_t>(e.Other(toPoint_))].position;
    const Vec3 to = n->WalkPoints()[static_cast<std::size_t>(toPoint_)].position;
    const Vec3 d = FlatDir(to - from);
    const Vec3 right(d.z, 0, -d.x);
    const Vec3 a = n->WalkPoints()[static_cast<std::size_t>(e.a)].position;
    const Vec3 b = n->WalkPoints()[static_cast<std::size_t>(e.b)].position;
    const Vec3 p = glm::mix(a, b, std::clamp(t, 0.f, 1.f)) + right * sideOffset;
    transform().SetPositionAndRotation(p, engine::QuatFromEuler({0, glm::degrees(YawOf(d)), 0}));
    if (auto* rb = Get<engine::Body>()) rb->SetVelocity(Vec3(0));
    return true;
}

bool PedestrianAI::AttachNearest() {
    RoadNetwork* n = Network();
    if (!n) return false;
    const Vec3 p = transform().position();
    int best = -1;
    float bestD = 1e9f, bestT = 0;
    const auto& pts = n->WalkPoints();
    const auto& edges = n->WalkEdges();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // Crossings are passed over, so nobody is attached in the middle of a road.
        if (edges[i].crossing) continue;
        const Vec3 a = Flat(pts[static_cast<std::size_t>(edges[i].a)].position);
        const Vec3 ab = Flat(pts[static_cast<std::size_t>(edges[i].b)].position) - a;
        const float len2 = glm::dot(ab, ab);
        // An edge of no length would divide by zero; its a end stands for it.
        const float t = len2 > 0 ? std::clamp(glm::dot(Flat(p) - a, ab) / len2, 0.f, 1.f) : 0.f;
        const float d = glm::length(Flat(p) - (a + ab * t));
        if (d < bestD) bestD = d, best = static_cast<int>(i), bestT = t;
    }
    // Beyond 10 m this fails, and OnPhysicsStep stands still and tries again at its next step.
    if (best < 0 || bestD > 10.f) return false;
    // Keep walking the way it faces.
    const WalkEdge& e = edges[static_cast<std::size_t>(best)];
    const Vec3 ab = pts[static_cast<std::size_t>(e.b)].position - pts[static_cast<std::size_t>(e.a)].position;
    edge_ = best;
    toPoint_ = glm::dot(Flat(ab), transform().forward()) >= 0 ? e.b : e.a;
    (void)bestT;
    return true;
}

Vec3 PedestrianAI::TargetPosition() const {
    const RoadNetwork* n = network.Get();
    const WalkEdge& e = n->WalkEdges()[static_cast<std::size_t>(edge_)];
    const Vec3 to = n->WalkPoints()[static_cast<std::size_t>(toPoint_)].position;
    const Vec3 from = n->WalkPoints()[static_cast<std::size_t>(e.Other(toPoint_))].position;
    const Vec3 d = FlatDir(to - from);
    // Shifted to the right of the walking direction, so two people going opposite ways along one
    // edge with a `sideOffset` of 0.3 pass 0.6 m apart.
    return to + Vec3(d.z, 0, -d.x) * sideOffset;
}

// The edge just walked is left out. A crossing is taken by chance, or for certain when no walkway
// leads on. At a dead end the pending edge is the current one, which makes the step turn the
// walker round.
void PedestrianAI::ChooseNext() {
    RoadNetwork* n = network.Get();
    const WalkPoint& p = n->WalkPoints()[static_cast<std::size_t>(toPoint_)];
    std::vector<int> walks, crossings;
    for (int id : p.edges) {
        if (id == edge_) continue;
        (n->WalkEdges()[static_cast<std::size_t>(id)].crossing ? crossings : walks).push_back(id);
    }
    engine::Random& rng = GetEngine().Rng();
    const bool cross = !crossings.empty() && (walks.empty() || rng.Value() < crossChance);
    const std::vector<int>& from = cross ? crossings : walks;
    pendingEdge_ = from.empty() ? edge_ : from[static_cast<std::size_t>(rng.Range(0, static_cast<int>(from.size())))];
}

void PedestrianAI::OnPhysicsStep() {
    EnsureRegistered(static_cast<int>(AgentKind::Pedestrian), radius, 0);
    RoadNetwork* n = Network();
    const bool upside = UpsideDown();
    auto* rb = Body();
    auto stand = [&]() {
        if (moveBody && rb && !rb->isKinematic) {
            // Just the horizontal speed is stopped; the vertical part stays, so a falling body
            // goes on falling.
            const Vec3 v = rb->velocity();
            rb->SetVelocity(Vec3(0, v.y, 0));
        }
        Report(0, 1, 0, upside);
    };
    if (!n || !n->IsBuilt() || (edge_ < 0 && !AttachNearest()) || !walking || upside) {
        stand();
        return;
    }
    const Vec3 pos = transform().position();
    // The pending check keeps the choice from being drawn again at every step spent waiting.
    if (glm::length(Flat(TargetPosition() - pos)) < 0.45f && pendingEdge_ < 0) ChooseNext();
    if (pendingEdge_ >= 0) {
        const WalkEdge& e = n->WalkEdges()[static_cast<std::size_t>(pendingEdge_)];
        if (e.crossing && !n->MayCross(pendingEdge_, walkSpeed)) {
            waiting_ = true;
        } else {
            edge_ = pendingEdge_;
            // `toPoint_` is still the point both edges share, so the new edge's other end is the
            // next target: arriving at 7 with an edge from 7 to 11 pending gives 11.
            toPoint_ = e.Other(toPoint_);
            pendingEdge_ = -1;
            waiting_ = false;
        }
    }
    Vec3 desired;
    if (waiting_) {
        // Face the crossing while waiting at its end.
        const WalkEdge& e = n->WalkEdges()[static_cast<std::size_t>(pendingEdge_)];
        desired = FlatDir(n->WalkPoints()[static_cast<std::size_t>(e.Other(toPoint_))].position - pos);
    } else {
        desired = FlatDir(TargetPosition() - pos);
    }
    const Vec3 fwd = FlatDir(transform().forward());
    const float turn = WrapPi(YawOf(desired) - YawOf(fwd));
    const float steering = std::clamp(turn / 1.5707963f, -1.f, 1.f);
    float pace = waiting_ ? 0.f : 1.f;
    if (!waiting_) {
        std::vector<const AgentState*>& near = scratch_;
        // Another pedestrian found within this half metre of a spot 0.8 m ahead cuts the pace to
        // 0.35: 1.3 m/s becomes about 0.46.
        n->Near(pos + desired * 0.8f, 0.5f, near);
        for (const AgentState* a : near)
            if (a->key != this && a->kind == AgentKind::Pedestrian) pace = std::min(pace, 0.35f);
    }
    if (moveBody) {
        const float dt = GetEngine().FixedDeltaTime();
        const float maxTurn = glm::radians(turnSpeed) * dt;
        // With 300 degrees per second and a step of 0.02 s the body turns at most 6 degrees;
        // meanwhile it moves along `desired`, not along its facing.
        const float yaw = YawOf(fwd) + std::clamp(turn, -maxTurn, maxTurn);
        const engine::Quat q = engine::QuatFromEuler({0, glm::degrees(yaw), 0});
        const Vec3 step = desired * (walkSpeed * pace);
        if (rb && !rb->isKinematic) {
            rb->MoveRotation(q);
            rb->SetVelocity(Vec3(step.x, rb->velocity().y, step.z));
        } else if (rb) {
            rb->MoveRotation(q);
            rb->MovePosition(pos + step * dt);
        } else {
            transform().SetPositionAndRotation(pos + step * dt, q);
        }
    }
    Report(steering, waiting_ ? 1.f : 0.f, pace, upside);
}

}  // namespace traffic
