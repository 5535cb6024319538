#pragma once
// The player's car: turns throttle, steering and handbrake into wheel torques and steering
// angles on the car's wheels, with an engine whose torque follows a curve over its speed,
// an automatic gearbox, a top speed, brakes, anti-roll bars and downforce.
//
// Inputs (the game writes them every frame, they stay until written again):
//   throttle  -1..1: forward drive; negative brakes while rolling forward and then reverses
//   steering  -1..1: -1 full left, 1 full right
//   handbrake 0 or 1: brakes every wheel (the rear ones hardest) and cuts the drive
//
// Disabled, the controller drives nothing: its wheels get no torque and a light parking
// brake holds the car.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Body;
}

namespace vehicle {

class SuspensionWheel;

class VehicleController : public engine::Component {
public:
    float throttle = 0;
    float steering = 0;
    float handbrake = 0;

    // The car's wheels; empty: every wheel below the car, found when it first runs. Wheels
    // ahead of the body's origin steer; `driveType` picks the driven ones.
    std::vector<engine::Ref<SuspensionWheel>> wheels;
    int driveType = 0;  // 0 rear wheels, 1 front wheels, 2 all wheels

    // Engine: torque in N·m over the engine speed (a smooth curve from idle to the limit).
    float maxEngineTorque = 240;
    float idleRpm = 900;
    float peakTorqueRpm = 4200;
    float maxRpm = 6500;
    // Gearbox: forward ratios, reverse, the final drive; shifts up and down by itself.
    std::vector<float> gearRatios{3.2f, 2.05f, 1.45f, 1.1f, 0.88f};
    float reverseRatio = 3.1f;
    float finalDrive = 3.5f;
    float topSpeed = 50;         // m/s forward
    float reverseTopSpeed = 9;   // m/s backwards
    // Brakes, N·m per wheel at full pedal.
    float brakeTorque = 2400;
    float handbrakeTorque = 5000;   // rear wheels; the front ones get half
    float parkingBrakeTorque = 600; // held while the controller is disabled
    float engineBrakeTorque = 60;   // per driven wheel with no throttle
    // With the throttle released the engine holds the car back as a real one in gear does:
    // this much slowing (m/s², whatever the car weighs) through the driven wheels, on top
    // of the torque above and the rolling resistance. From 30 km/h a car rolls out within
    // about 12 m instead of coasting on for 65.
    float engineBraking = 2.5f;
    // Steering: full lock at a standstill narrowing towards high speed.
    float maxSteerAngle = 34;
    float highSpeedSteerAngle = 11;
    float steerSpeed = 4;  // input units per second the wheels turn towards the input
    // Stability: anti-roll bar stiffness per axle (N per metre of difference between the
    // two wheels' suspension travel), downforce and air drag (N per (m/s)²).
    float antiRoll = 24000;
    float downforce = 3.5f;
    float airDrag = 0.45f;
    float rollingResistance = 0.015f;  // fraction of the weight
    // Reads W/A/S/D (and the arrow keys, Space for the handbrake) itself.
    bool keyboardInput = false;

    // State (after the last physics step).
    float speed() const { return speed_; }  // m/s along the car's forward axis
    float speedKmh() const { return speed_ * 3.6f; }
    float engineRpm() const { return rpm_; }
    int gear() const { return gear_; }      // -1 reverse, 1.. forward
    bool isBraking() const { return braking_; }
    bool isReversing() const { return gear_ < 0 && drive_ < 0; }
    float currentSteer() const { return steer_; }  // the smoothed steering, -1..1
    float driveTorque() const { return drive_; }   // total wheel torque this step, N·m
    engine::Body* body() const;

    void OnFirstRun() override;
    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;

    // The wheels the controller drives (found or authored), for the audio and effects.
    std::vector<SuspensionWheel*> Wheels() const;

    // Engine torque at an engine speed, N·m.
    float TorqueAt(float rpm) const;

private:
    void FindWheels();
    void ReadKeyboard();
    void ApplyAntiRoll(engine::Body& rb, SuspensionWheel* left, SuspensionWheel* right);

    float speed_ = 0;
    float rpm_ = 0;
    int gear_ = 1;
    float shiftTimer_ = 0;
    bool braking_ = false;
    float steer_ = 0;
    float drive_ = 0;
    bool found_ = false;
};

// Anti-roll bar between two wheels of an axle: pushes the more compressed side's body up
// and the other side down (the traffic package's anti-roll bars use the same).
void ApplyAntiRollBar(engine::Body& body, SuspensionWheel* left, SuspensionWheel* right, float stiffness);

}  // namespace vehicle
