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
//
// Far from every camera and from the player, and out of every camera's view, nobody can
// see or touch the car, and rolling it on four suspension rays would be wasted: it is
// carried along its route's centre line instead (its body kinematic, its wheels held as
// they last stood), at the speed its AI's throttle and brake give, at the height and
// stance it had on its wheels. Its AI keeps deciding (signals, queues, turns) and other
// agents keep seeing it. It rolls on its wheels again, with its speed along the lane, as
// soon as a camera or the player comes within `nearDistance` or a camera's view (with a
// margin) reaches it, when something solid touches it, or when TakeUpWheels is called (a
// shot or a blast about to reach it).
//   farDistance     beyond this from every camera and player (and out of view) it may be
//                   carried; 0 never carries it
//   nearDistance    within this of a camera or player it is always on its wheels
//   unseenDistance  beyond this it is carried even in a camera's view (a dot on the horizon)
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/traffic/TrafficWheel.h"
#include "packages/vehicle/SiblingCache.h"

namespace engine {
class Body;
}

namespace vehicle {
class VehicleLights;
}

namespace traffic {

class TrafficAI;
class TrafficNavigation;

class TrafficCar : public engine::Component {
public:
    float engineTorque = 1500;
    float maxAcceleration = 3;
    bool playerControlled = false;
    float maxSteerAngle = 35;
    float maxBrakeDeceleration = 8;  // m/s² at full brake
    float parkingBrakeTorque = 600;  // left on the wheels when the car lets go of them
    std::vector<engine::Ref<TrafficWheel>> wheels;  // empty: every traffic wheel below the car
    float farDistance = 80;
    float nearDistance = 65;
    float unseenDistance = 220;

    // Inputs from the AI, kept until set again: throttle and brake 0..1, steering -1..1.
    void SetInputs(float throttle, float brake, float steering);
    float throttle() const { return throttle_; }
    float brakeInput() const { return brake_; }
    float steering() const { return steer_; }
    float speed() const;  // m/s along the car's forward axis
    bool isBraking() const { return braking_; }
    std::vector<TrafficWheel*> Wheels() const;
    // Carried along its lane rather than rolling on its wheels (see above).
    bool carried() const { return carried_; }
    // Back on its wheels now, keeping its pose and its speed along the lane.
    void TakeUpWheels();

    void OnFirstRun() override;
    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;
    void OnTouchStart(const engine::Collision& collision) override;

private:
    bool MayBeCarried(engine::Body& rb);
    void StartCarrying(engine::Body& rb);
    void Carry(engine::Body& rb);
    void HoldWheels(bool held);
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
    // While carried: its speed, how far it sits beside the lane's centre line and turned
    // from it (both fade as it drives on), its height above the line and its stance
    // (the tilt it had on its wheels, relative to its heading).
    bool carried_ = false;
    float carriedSpeed_ = 0;
    float side_ = 0, turned_ = 0, ride_ = 0;
    engine::Quat stance_{1, 0, 0, 0};
    float rolling_ = 0;  // seconds on its wheels since it was last carried (or made)
    // Looked up once, not every physics step.
    mutable vehicle::SiblingCache<engine::Body> body_;
    vehicle::SiblingCache<vehicle::VehicleLights> lights_;
    vehicle::SiblingCache<TrafficNavigation> nav_;
    vehicle::SiblingCache<TrafficAI> ai_;
};

}  // namespace traffic
