#pragma once
// The motorbike: rides on two wheels from its own riding input — W/A/S/D (and the arrow
// keys), the gamepad, and the on-screen riding buttons (BikeInput) — and leans its model
// into turns. The brake stops the bike and holds it; pressed again at a standstill it
// backs up slowly. The body is held upright by its rigid body's frozen roll and pitch; the
// lean is what the rider sees.
//
// What the game switches:
//   enabled        the controller as a whole (disabled: no drive, the brake holds it)
//   activeControl  takes riding input (cleared: rolls to a stop)
//   riddenModel    an object shown only while the bike is ridden (the rider)
//   playerTrigger  a child trigger volume: the zone where the player can mount
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/vehicle/CallbackList.h"

namespace engine {
class Entity;
}

namespace vehicle {
class SuspensionWheel;
}

namespace bike {

class BikeController : public engine::Component {
public:
    engine::Ref<engine::Entity> riddenModel;
    engine::Ref<engine::Entity> playerTrigger;
    engine::Ref<engine::Entity> bodyModel;  // the part that leans
    engine::Ref<vehicle::SuspensionWheel> frontWheel;
    engine::Ref<vehicle::SuspensionWheel> rearWheel;
    bool activeControl = false;
    bool keyboardInput = true;

    float maxTorque = 520;     // N·m at the rear wheel
    float topSpeed = 30;       // m/s
    float reverseSpeed = 2.5f; // m/s backing up
    float brakeTorque = 1100;  // N·m per wheel
    float maxSteerAngle = 26;
    float highSpeedSteerAngle = 7;
    float maxLean = 30;        // degrees at full steer and speed
    float leanSpeed = 5;       // how fast the lean follows, per second
    float airDrag = 0.25f;     // N per (m/s)²

    // The riding input this step (after keys, gamepad and buttons), and the state.
    float throttle() const { return throttle_; }
    float steering() const { return steering_; }
    float currentSteer() const { return steer_; }  // where the front wheel stands, -1..1
    bool braking() const { return braking_; }
    float speed() const { return speed_; }
    float lean() const { return lean_; }  // degrees, positive to the right

    // Shows or hides the ridden-state model (the game's mounting and dismounting).
    void SetRidden(bool ridden);

    // Raised when a bike controller is created (its create handler), so the game can
    // link its own components to the bike (the mounting sensor on the player trigger).
    static vehicle::CallbackList<BikeController&>& Created();

    void OnCreate() override;
    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;
    void OnAfterFrame() override;

private:
    void ReadInput();
    float throttle_ = 0, steering_ = 0;
    bool braking_ = false;
    bool wasBraking_ = false;
    bool reversing_ = false;
    float speed_ = 0;
    float steer_ = 0;
    float lean_ = 0;
};

}  // namespace bike
