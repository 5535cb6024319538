/*
 * Turns live scene objects into small JSON objects and lets a path cursor pick the whole object or
 * one value from it. Both readers work alike: they gather the values afresh on each call, by
 * searching the engine for live components, then hand the result to Pick, which resolves the path
 * or sets the cursor's error. Nothing is cached between calls, so asking for a single value costs
 * the same searches as asking for all.
 */
#include "packages/traffic/ScriptHooks.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Entity.h"
#include "engine/render/Camera.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/vehicle/VehicleController.h"

namespace traffic {

namespace {

// One level of names below the root; anything deeper names nothing.
nlohmann::json Pick(const nlohmann::json& value, engine::PathCursor& c) {
    if (c.AtEnd()) return value;
    const std::string& key = c.Next();
    auto it = value.find(key);
    // An unknown name is reported before excess depth, so "foo.bar" complains about 'foo', while
    // "speed.x" complains about what lies below 'speed'.
    if (it == value.end()) return c.Fail("no '" + key + "'");
    if (!c.AtEnd()) return c.Fail("nothing below '" + key + "'");
    return *it;
}

}  // namespace

vehicle::VehicleController* PlayerVehicle(const engine::Engine& engine) {
    vehicle::VehicleController* first = nullptr;
    // A tagged car wins wherever it comes in the list; the first controller found is kept only as
    // a fallback, and an empty list gives null.
    for (auto* c : engine.FindAll<vehicle::VehicleController>()) {
        if (c->entity().HasTag("PlayerCar")) return c;
        if (!first) first = c;
    }
    return first;
}

int LiveTrafficCars(const engine::Engine& engine) {
    return static_cast<int>(engine.FindAll<TrafficAI>().size());
}

int LivePedestrians(const engine::Engine& engine) {
    return static_cast<int>(engine.FindAll<PedestrianAI>().size());
}

nlohmann::json ReadVehicleSnapshot(engine::Engine& engine, engine::PathCursor& cursor) {
    nlohmann::json out;
    if (const vehicle::VehicleController* car = PlayerVehicle(engine)) {
        out = {{"speed", car->speed()},
               {"speedKmh", car->speedKmh()},
               {"throttle", car->throttle},
               {"steering", car->steering},
               {"handbrake", car->handbrake},
               {"gear", car->gear()},
               {"rpm", car->engineRpm()},
               {"driving", true}};
        // On the carriageway of the city's streets (crossings included)?
        const RoadNetwork* streets = RoadNetwork::Find(engine);
        // Both arms are wrapped in json because a bool and a nullptr have no common type. Null
        // means there is no street network, false means the car is off the carriageway.
        out["onStreet"] = streets ? nlohmann::json(streets->IsOnRoad(car->transform().position())) : nlohmann::json(nullptr);
    } else {
        // The keys match the branch above, so a path such as "speed" still resolves, to null,
        // instead of failing when there is no car.
        out = {{"speed", nullptr}, {"speedKmh", nullptr}, {"throttle", nullptr}, {"steering", nullptr},
               {"handbrake", nullptr}, {"gear", nullptr}, {"rpm", nullptr}, {"driving", false}, {"onStreet", nullptr}};
    }
    return Pick(out, cursor);
}

int TrafficCarsAround(const engine::Engine& engine, const engine::Vec3& at, float radius) {
    int n = 0;
    for (const TrafficAI* ai : engine.FindAll<TrafficAI>()) {
        engine::Vec3 d = ai->transform().position() - at;
        // Height is dropped before measuring: a car 100 m away and 80 m below is about 128 m off
        // in space, yet counts within a radius of 120.
        d.y = 0;
        if (glm::length(d) <= radius) ++n;
    }
    return n;
}

nlohmann::json ReadTrafficSnapshot(engine::Engine& engine, engine::PathCursor& cursor) {
    // Stays null without a main camera, which keeps "unknown" apart from a count of 0.
    nlohmann::json around = nullptr;
    if (const engine::Camera* cam = engine::Camera::Main(engine))
        around = TrafficCarsAround(engine, cam->transform().position(), kAroundRadius);
    const nlohmann::json out = {
        {"cars", LiveTrafficCars(engine)}, {"pedestrians", LivePedestrians(engine)}, {"aroundCamera", around}};
    return Pick(out, cursor);
}

}  // namespace traffic
