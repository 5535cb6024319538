/*
 * Keeps a limited population of cars and walkers around a moving centre. OnFrame calls Tick at
 * intervals; Tick first sweeps both pools, putting far, stuck or overturned members to rest, then
 * spawns toward limits scaled by the local road density. SpawnCar and SpawnPedestrian look for
 * random places out of view, and TakeFromPool wakes a resting member or copies a template. The
 * sweep comes first so that members it puts to rest can be reused in the same Tick. Ours keeps
 * whatever the player took from being counted, put to rest or reused.
 */
#include "packages/traffic/TrafficSpawnerBase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "packages/traffic/AntiRollBar.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"
#include "packages/traffic/TrafficWheel.h"
#include "packages/vehicle/TyreEffects.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace traffic {

using engine::Vec3;

// The callback list, the pools and the timers are runtime state and are left out here.
QW_COMPONENT(TrafficSpawnerBase) {
    type.Field("spawnCars", &TrafficSpawnerBase::spawnCars)
        .Field("spawnPedestrians", &TrafficSpawnerBase::spawnPedestrians)
        .Field("carTemplates", &TrafficSpawnerBase::carTemplates)
        .Field("pedestrianTemplates", &TrafficSpawnerBase::pedestrianTemplates)
        .Field("maxCars", &TrafficSpawnerBase::maxCars)
        .Field("maxPedestrians", &TrafficSpawnerBase::maxPedestrians)
        .Field("spawnRadius", &TrafficSpawnerBase::spawnRadius)
        .Field("minSpawnDistance", &TrafficSpawnerBase::minSpawnDistance)
        .Field("despawnRadius", &TrafficSpawnerBase::despawnRadius)
        .Field("poolCars", &TrafficSpawnerBase::poolCars)
        .Field("poolPedestrians", &TrafficSpawnerBase::poolPedestrians)
        .Field("checkInterval", &TrafficSpawnerBase::checkInterval)
        .Field("spawnsPerCheck", &TrafficSpawnerBase::spawnsPerCheck)
        .Field("carHeight", &TrafficSpawnerBase::carHeight)
        .Field("player", &TrafficSpawnerBase::player)
        .Field("playerTag", &TrafficSpawnerBase::playerTag)
        .Field("network", &TrafficSpawnerBase::network)
        .Op("Tick", &TrafficSpawnerBase::Tick);
}

namespace {
constexpr float kTroubleFor = 4.f;   // seconds upside down or lost before a car goes back
// Seconds standing before an obstacle before a car goes back: long enough for a car that
// only crossed its path to move on, short enough that a jam behind a wreck clears.
constexpr float kHeldUpFor = 10.f;
float FlatDistance(const Vec3& a, const Vec3& b) { return glm::length(Flat(a - b)); }
}  // namespace

// Answers null for a network that is not built yet; Tick then leaves the population as it is.
RoadNetwork* TrafficSpawnerBase::Network() {
    RoadNetwork* n = RoadNetwork::Lookup(GetEngine(), network, lastLookup_);
    return n && n->IsBuilt() ? n : nullptr;
}

namespace {
// A player whose own collider is off is not where the player is: it sits hidden in a vehicle,
// left standing where it got in, while the camera follows the vehicle across the city.
bool HiddenInAVehicle(const engine::Entity& p) {
    // An object with no collider at all counts as visible, since nothing on it has been switched
    // off.
    bool any = false;
    for (const engine::Collider* c : p.GetAll<engine::Collider>()) {
        if (c->enabled()) return false;
        any = true;
    }
    return any;
}
}  // namespace

// Tries the assigned player, then the tagged one, then the main camera, then the spawner's own
// position. While a player is assigned the tag is not consulted, and without a camera even a
// hidden assigned player is used.
Vec3 TrafficSpawnerBase::Center() const {
    const engine::Engine& e = GetEngine();
    const engine::Camera* cam = engine::Camera::Main(e);
    if (const engine::Entity* p = player.Get()) {
        if (cam && HiddenInAVehicle(*p)) return cam->transform().position();
        return p->transform().position();
    }
    // Searches by tag at most about once a second while nothing is found; a found player is kept
    // until its handle goes empty. The second time test permits a search after the clock has gone
    // back, which would otherwise wait until time passed the old mark again.
    if (!foundPlayer_ && (e.Time() - foundAt_ > 1.0 || e.Time() < foundAt_)) {
        foundAt_ = e.Time();
        foundPlayer_ = playerTag.empty() ? nullptr : e.FindTagged(playerTag);
    }
    if (const engine::Entity* p = foundPlayer_.Get(); p && p->IsLive() && !HiddenInAVehicle(*p))
        return p->transform().position();
    if (cam) return cam->transform().position();
    return transform().position();
}

// Projects one point near the ground and one at head height; either landing in the picture is
// enough. The viewport runs from 0 to 1 and is widened by 0.12 on each side. Only the projection
// is tested, so a point behind a building still counts as in view. Without a main camera nothing
// is in view.
bool TrafficSpawnerBase::InView(const Vec3& p) const {
    const engine::Camera* cam = engine::Camera::Main(GetEngine());
    if (!cam) return false;
    for (const float h : {0.3f, 1.8f}) {
        const Vec3 v = cam->WorldToViewportPoint(p + Vec3(0, h, 0));
        if (v.z > 0 && v.z < cam->farClipPlane && v.x > -0.12f && v.x < 1.12f && v.y > -0.12f && v.y < 1.12f) return true;
    }
    return false;
}

// An object without a TrafficCar is judged by its parent alone.
bool TrafficSpawnerBase::Ours(const engine::Entity& o) const {
    if (o.transform().Parent() != &entity()) return false;
    const auto* car = o.Get<TrafficCar>();
    return !car || !car->playerControlled;
}

// A car the player took is not counted, so another may be spawned in its place, yet it keeps its
// slot in the pool.
int TrafficSpawnerBase::AliveCars() const {
    int n = 0;
    for (const Member& m : cars_)
        if (const engine::Entity* o = m.object.Get(); o && o->liveSelf() && Ours(*o)) ++n;
    return n;
}

int TrafficSpawnerBase::AlivePedestrians() const {
    int n = 0;
    for (const Member& m : pedestrians_)
        if (const engine::Entity* o = m.object.Get(); o && o->liveSelf() && Ours(*o)) ++n;
    return n;
}

// Starts with a full timer, so the first frame after coming live checks the population without
// waiting an interval.
void TrafficSpawnerBase::OnLive() { timer_ = checkInterval; }

void TrafficSpawnerBase::OnDormant() { timer_ = 0; }

void TrafficSpawnerBase::OnFrame() {
    timer_ += GetEngine().DeltaTime();
    if (timer_ < std::max(checkInterval, 0.01f)) return;
    // Time beyond the interval is dropped: a long frame brings one Tick, not several to catch up.
    timer_ = 0;
    Tick();
}

// Gives a live object placed at p, or null when the pool is full, no template exists or the copy
// fails. Resting members are reused before anything is copied. The limit counts every member:
// live, resting or taken by the player.
engine::Entity* TrafficSpawnerBase::TakeFromPool(std::vector<Member>& pool, int limit,
                                                     const std::vector<engine::Ref<engine::Entity>>& templates,
                                                     const Vec3& p, const engine::Quat& q) {
    for (Member& m : pool) {
        engine::Entity* o = m.object.Get();
        if (!o || o->liveSelf() || !Ours(*o)) continue;
        // Moved while still dormant, so that it comes live at its new place and not where it was
        // put to rest.
        o->transform().SetPositionAndRotation(p, q);
        // Times stand still while a member rests. Without this, a car put to rest after 4.25 s of
        // trouble could be taken away again at its first troubled check.
        m.trouble = 0;
        m.held = 0;
        o->SetLive(true);
        return o;
    }
    if (static_cast<int>(pool.size()) >= limit) return nullptr;
    std::vector<engine::Entity*> usable;
    for (const auto& t : templates)
        if (engine::Entity* o = t.Get()) usable.push_back(o);
    if (usable.empty()) return nullptr;
    engine::Entity* tmpl = usable[static_cast<std::size_t>(GetEngine().Rng().Range(0, static_cast<int>(usable.size())))];
    engine::Entity* o = GetEngine().Copy(tmpl, p, q, &entity());
    if (!o) return nullptr;
    o->SetLive(true);
    pool.push_back({o, 0, 0});
    return o;
}

// Runs on fresh copies as well as reused cars, so a template's own switches for these component
// types do not matter. The parts that drive a car in traffic go on, those for a player's driving
// go off.
void TrafficSpawnerBase::ResetCar(engine::Entity& car) {
    // Back to a pristine traffic car, whatever it went through (a player may have driven it).
    if (auto* tc = car.Get<TrafficCar>()) {
        tc->playerControlled = false;
        tc->SetEnabled(true);
    }
    for (auto* c : car.FindAllInChildren<engine::Component>(true)) {
        if (dynamic_cast<TrafficNavigation*>(c) || dynamic_cast<TrafficAI*>(c) || dynamic_cast<AntiRollBar*>(c) ||
            dynamic_cast<TrafficWheel*>(c) || dynamic_cast<vehicle::SuspensionWheel*>(c))
            c->SetEnabled(true);
        if (dynamic_cast<vehicle::VehicleController*>(c) || dynamic_cast<vehicle::VehicleAudio*>(c) ||
            dynamic_cast<vehicle::TyreEffects*>(c))
            c->SetEnabled(false);
    }
    if (auto* rb = car.Get<engine::Body>()) {
        // Speed left from an earlier outing must not carry over to the new place.
        rb->SetVelocity(Vec3(0));
        rb->SetAngularVelocity(Vec3(0));
    }
}

// In a big city most lanes lie far beyond the spawn radius, and random picks from all of
// them would nearly always miss: the picks are made among those that come within reach
// (in a city that fits inside the radius, all of them, in their order).
static bool Within(const std::vector<Vec3>& line, const Vec3& center, float radius) {
    float t = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (SegmentDistance(center, line[i], line[i + 1], t) <= radius) return true;
    // A line of one point has no segment for the loop to test, so the point is measured directly;
    // an empty line is never within reach.
    return line.size() == 1 && FlatDistance(line[0], center) <= radius;
}

// Makes up to twelve random tries and takes the first place that passes every test, so a crowded
// or fully visible area may yield no car this time. Also false when no lane is in reach or the
// pool gives nothing.
bool TrafficSpawnerBase::SpawnCar(RoadNetwork& n, const Vec3& center) {
    std::vector<int> lanes;
    for (int id : n.RoadLanes())
        if (Within(n.GetLane(id)->points, center, spawnRadius)) lanes.push_back(id);
    if (lanes.empty()) return false;
    engine::Random& rng = GetEngine().Rng();
    // The default is 20 + 4 = 24; the spare slots leave room for cars the player took, which hold
    // a slot without counting as alive.
    const int limit = poolCars > 0 ? poolCars : maxCars + 4;
    std::vector<const AgentState*> near;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const Lane& lane = *n.GetLane(lanes[static_cast<std::size_t>(rng.Range(0, static_cast<int>(lanes.size())))]);
        // Both ends keep 3.5 m free: an 8 m lane gives places from 3.5 to 4.5 m, while one under 7
        // m would turn the range around.
        if (lane.length < 8.f) continue;
        // Quiet streets get fewer of the cars: a lane is taken as often as its road is busy.
        if (const float busy = n.BuiltRoads()[static_cast<std::size_t>(lane.road)].density; busy < 1 && rng.Value() >= busy)
            continue;
        const float d = rng.Range(3.5f, lane.length - 3.5f);
        const Vec3 p = lane.PointAt(d);
        const float dist = FlatDistance(p, center);
        // A lane in reach may still run past the radius, so the chosen point itself is checked
        // too.
        if (dist < minSpawnDistance || dist > spawnRadius || InView(p)) continue;
        n.Near(p, 9.f, near);
        if (!near.empty()) continue;
        bool blocked = false;
        // The sphere reaches 1.6 m below the lane and can touch the ground, so only colliders
        // attached to a body block the place.
        for (engine::Collider* c : engine::Physics::OverlapSphere(p + Vec3(0, 1, 0), 2.6f))
            blocked = blocked || c->attachedBody() != nullptr;
        if (blocked) continue;
        const Vec3 dir = lane.DirectionAt(d);
        // Yaw is measured from +z: a lane running along +x gives atan2(1, 0), which is 90 degrees.
        const engine::Quat q = engine::QuatFromEuler({0, glm::degrees(std::atan2(dir.x, dir.z)), 0});
        engine::Entity* car = TakeFromPool(cars_, limit, carTemplates, p + Vec3(0, carHeight, 0), q);
        // Another place would not change the pool's answer, so the remaining tries are skipped.
        if (!car) return false;
        ResetCar(*car);
        // The route must start at the distance where the car was put. Callbacks run after this,
        // when route and speed factor are set.
        if (auto* nav = car->Get<TrafficNavigation>()) nav->Place(lane.id, d);
        if (auto* ai = car->Get<TrafficAI>()) ai->speedFactor = rng.Range(0.85f, 1.08f);
        onSpawned.Call(*car);
        return true;
    }
    return false;
}

// Works like SpawnCar on the walk edges, but without the density draw and the sphere test; the
// spacing to other agents alone decides whether a place is free.
bool TrafficSpawnerBase::SpawnPedestrian(RoadNetwork& n, const Vec3& center) {
    const auto& all = n.WalkEdges();
    const auto& pts = n.WalkPoints();
    std::vector<int> edges;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (Within({pts[static_cast<std::size_t>(all[k].a)].position, pts[static_cast<std::size_t>(all[k].b)].position}, center,
                   spawnRadius))
            edges.push_back(static_cast<int>(k));
    if (edges.empty()) return false;
    engine::Random& rng = GetEngine().Rng();
    const int limit = poolPedestrians > 0 ? poolPedestrians : maxPedestrians + 6;
    std::vector<const AgentState*> near;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const int id = edges[static_cast<std::size_t>(rng.Range(0, static_cast<int>(edges.size())))];
        const WalkEdge& e = all[static_cast<std::size_t>(id)];
        if (e.crossing || e.length < 3.f) continue;
        // Keeps off the ends: on a 10 m edge the walker appears between 1 m and 9 m.
        const float t = rng.Range(0.1f, 0.9f);
        const Vec3 p = glm::mix(pts[static_cast<std::size_t>(e.a)].position, pts[static_cast<std::size_t>(e.b)].position, t);
        const float dist = FlatDistance(p, center);
        if (dist < minSpawnDistance || dist > spawnRadius || InView(p)) continue;
        n.Near(p, 1.2f, near);
        if (!near.empty()) continue;
        engine::Entity* ped = TakeFromPool(pedestrians_, limit, pedestrianTemplates, p, engine::Quat(1, 0, 0, 0));
        if (!ped) return false;
        if (auto* ai = ped->Get<PedestrianAI>()) {
            ai->SetEnabled(true);
            ai->walking = true;
            // The base comes from the templates because a reused walker still has the scaled speed
            // of its last outing; scaling that again would let speeds drift. A base of 1.3 gives
            // about 1.1 to 1.56.
            float base = 1.3f;
            for (const auto& tmpl : pedestrianTemplates)
                if (const engine::Entity* o = tmpl.Get())
                    if (auto* tai = o->Get<PedestrianAI>()) base = tai->walkSpeed;
            ai->walkSpeed = base * rng.Range(0.85f, 1.2f);
            ai->sideOffset = rng.Range(0.1f, 0.55f);
            ai->Place(id, t, rng.Value() < 0.5f);
        }
        onSpawned.Call(*ped);
        return true;
    }
    return false;
}

void TrafficSpawnerBase::Tick() {
    RoadNetwork* n = Network();
    if (!n || !IsRunning()) return;
    const Vec3 center = Center();
    const float interval = std::max(checkInterval, 0.01f);
    auto sweep = [&](std::vector<Member>& pool, bool cars) {
        // Members whose object is gone leave first, which frees their slots; the loop below relies
        // on this when it uses Get without a check.
        std::erase_if(pool, [](const Member& m) { return !m.object; });
        for (Member& m : pool) {
            engine::Entity* o = m.object.Get();
            if (!o->liveSelf() || !Ours(*o)) continue;
            const Vec3 p = o->transform().position();
            const float dist = FlatDistance(p, center);
            bool trouble = false, held = false;
            if (cars) {
                if (auto* ai = o->Get<TrafficAI>(); ai && ai->IsRunning()) {
                    trouble = ai->isUpSideDown() || ai->reason() == TrafficAI::Reason::Lost;
                    // Standing before something solid, or pressed against it and going nowhere.
                    const bool still = std::abs(ai->CurrentSpeed()) < 0.5f;
                    // A car standing for another reason with throttle at 0.2 or less is taken to
                    // be waiting and does not count as held.
                    held = still && (ai->reason() == TrafficAI::Reason::Obstacle || ai->throttle() > 0.2f);
                }
            } else if (auto* ai = o->Get<AgentAI>(); ai && ai->IsRunning()) {
                trouble = ai->isUpSideDown();
            }
            // Each bad check adds one interval and one good check clears the sum. At 0.25 s, 16
            // bad checks in a row make 4 s, which is not yet over the limit; the 17th is.
            m.trouble = trouble ? m.trouble + interval : 0.f;
            m.held = held ? m.held + interval : 0.f;
            const bool seen = InView(p);
            // With a despawn radius of 150, a member out of view is far beyond 150 m, one in view
            // only beyond 225 m.
            const bool far = dist > despawnRadius && (!seen || dist > despawnRadius * 1.5f);
            if (far || ((m.trouble > kTroubleFor || m.held > kHeldUpFor) && !seen)) o->SetLive(false);
        }
    };
    sweep(cars_, true);
    sweep(pedestrians_, false);
    // Busy streets keep the whole population, quiet ones a share of it.
    const float density = n->DensityAt(center);
    // With maxCars 20, a density of 0.33 gives 6.6, rounded to 7. A falling limit stops new spawns
    // but takes no live car away.
    const int carLimit = density >= 1 ? maxCars : static_cast<int>(std::lround(maxCars * density));
    const int walkerLimit = density >= 1 ? maxPedestrians : static_cast<int>(std::lround(maxPedestrians * density));
    // The living are counted once and then counted up with each success; a failed spawn ends the
    // round until the next check.
    if (spawnCars)
        for (int i = 0, alive = AliveCars(); i < spawnsPerCheck && alive < carLimit; ++i, ++alive)
            if (!SpawnCar(*n, center)) break;
    if (spawnPedestrians)
        for (int i = 0, alive = AlivePedestrians(); i < spawnsPerCheck && alive < walkerLimit; ++i, ++alive)
            if (!SpawnPedestrian(*n, center)) break;
}

}  // namespace traffic
