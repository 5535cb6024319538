#pragma once
// A car as the traffic drives it: the traffic AI hands it throttle, brake and steering,
// and it turns them into torques and steering angles on its traffic wheels.
//
//   engineTorque     N·m at the wheels at full throttle (all driven wheels together)
//   maxAcceleration  m/s²: the drive is held back so the car gains speed no faster than
//                    this. A negative value means hard braking: no drive at all, and the
//                    brakes slow the car at that rate whatever the AI asks.
//   playerControlled while set the car leaves its wheels alone (the player's controller
//                    drives them).
// Disabled or handed to the player, it lets go of the wheels: no drive, wheels straight,
// a light brake on, until someone else drives them.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "packages/traffic/TrafficWheel.h"
#include "packages/vehicle/SiblingCache.h"

namespace engine {
class Body;
}

namespace vehicle {
class VehicleLights;
}

namespace traffic {

class TrafficCar : public engine::Component {
public:
    float engineTorque = 1500;
    float maxAcceleration = 3;
    bool playerControlled = false;
    float maxSteerAngle = 35;
    float maxBrakeDeceleration = 8;  // m/s² at full brake
    float parkingBrakeTorque = 600;  // left on the wheels when the car lets go of them
    std::vector<engine::Ref<TrafficWheel>> wheels;  // empty: every traffic wheel below the car

    // Inputs from the AI, kept until set again: throttle and brake 0..1, steering -1..1.
    void SetInputs(float throttle, float brake, float steering);
    float throttle() const { return throttle_; }
    float brakeInput() const { return brake_; }
    float steering() const { return steer_; }
    float speed() const;  // m/s along the car's forward axis
    bool isBraking() const { return braking_; }
    std::vector<TrafficWheel*> Wheels() const;

    void OnFirstRun() override;
    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;

private:
    void FindWheels();
    // The live wheels in `wheels` equal the ones sorted last (no allocation).
    bool SameWheels() const;
    void LetGo();
    void Sort(engine::Body& rb);
    float throttle_ = 0, brake_ = 0, steer_ = 0;
    bool braking_ = false;
    bool found_ = false;
    bool letGo_ = false;
    // Which wheels steer and which are driven, worked out once per set of wheels.
    std::vector<TrafficWheel*> sorted_;
    std::vector<char> steers_, driven_;
    float radius_ = 0.34f;
    std::size_t drivenCount_ = 0;
    // Looked up once, not every physics step.
    mutable vehicle::SiblingCache<engine::Body> body_;
    vehicle::SiblingCache<vehicle::VehicleLights> lights_;
};

}  // namespace traffic
