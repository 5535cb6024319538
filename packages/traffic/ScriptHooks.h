#pragma once
// Readers for the script driver's snapshot (register them as its roots "vehicle" and
// "traffic"; the signature is the driver's root reader):
//
//   vehicle            {speed, speedKmh, throttle, steering, handbrake, gear, rpm, driving}
//                      of the car the player drives: the live car controller (one on an
//                      object tagged "PlayerCar" first). With no such car every value
//                      is null and `driving` is false.
//   vehicle.speed      m/s along the car's forward axis (negative backwards)
//   vehicle.throttle / vehicle.steering / vehicle.handbrake   the controller's inputs
//   traffic            {cars, pedestrians, aroundCamera}
//   traffic.cars       traffic cars driving now (live traffic AI of cars)
//   traffic.aroundCamera  of those, the ones within 120 m (on the ground plan) of the main
//                      camera, which is where the player is in every mode; null with no camera
//   traffic.pedestrians  pedestrians walking now (live pedestrian AI)
//
// A path below a value, or an unknown name, fails with the cursor's error set.
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {
class Engine;
class PathCursor;
}  // namespace engine

namespace vehicle {
class VehicleController;
}

namespace traffic {

nlohmann::json ReadVehicleSnapshot(engine::Engine& engine, engine::PathCursor& cursor);
nlohmann::json ReadTrafficSnapshot(engine::Engine& engine, engine::PathCursor& cursor);

// The car the player drives (see above), or null.
vehicle::VehicleController* PlayerVehicle(const engine::Engine& engine);
// Live traffic cars and pedestrians in the loaded scenes.
int LiveTrafficCars(const engine::Engine& engine);
int LivePedestrians(const engine::Engine& engine);
// Live traffic cars within `radius` of `at` on the ground plan.
inline constexpr float kAroundRadius = 120.f;
int TrafficCarsAround(const engine::Engine& engine, const engine::Vec3& at, float radius);

}  // namespace traffic
