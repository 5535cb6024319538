/*
 * Turns riding input into wheel torques, steering and a visible lean. Each physics step reads the
 * input, moves steer_ towards it, chooses between driving, braking and backing up, and writes the
 * result to the two wheels. After each frame the model's lean follows the steer_ and speed_ left
 * by the latest step. Going live or dormant switches the engine sound, and going dormant leaves
 * the wheels braked.
 */
#include "packages/bike/BikeController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Body.h"
#include "packages/bike/BikeInput.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace bike {

using engine::Vec3;

QW_COMPONENT(BikeController) {
    type.Field("riddenModel", &BikeController::riddenModel)
        .Field("playerTrigger", &BikeController::playerTrigger)
        .Field("bodyModel", &BikeController::bodyModel)
        .Field("frontWheel", &BikeController::frontWheel)
        .Field("rearWheel", &BikeController::rearWheel)
        .Field("activeControl", &BikeController::activeControl)
        .Field("keyboardInput", &BikeController::keyboardInput)
        .Field("maxTorque", &BikeController::maxTorque)
        .Field("topSpeed", &BikeController::topSpeed)
        .Field("reverseSpeed", &BikeController::reverseSpeed)
        .Field("brakeTorque", &BikeController::brakeTorque)
        .Field("maxSteerAngle", &BikeController::maxSteerAngle)
        .Field("highSpeedSteerAngle", &BikeController::highSpeedSteerAngle)
        .Field("maxLean", &BikeController::maxLean)
        .Field("leanSpeed", &BikeController::leanSpeed)
        .Field("airDrag", &BikeController::airDrag)
        .Op("SetRidden", &BikeController::SetRidden);
}

vehicle::CallbackList<BikeController&>& BikeController::Created() {
    static vehicle::CallbackList<BikeController&> hook;
    return hook;
}

void BikeController::OnCreate() {
    if (!playerTrigger) engine::Log::Info("Assign player trigger to " + entity().name);
    // Called even when the trigger is missing, which is only logged, so listeners must expect an
    // empty playerTrigger.
    Created().Call(*this);
}

void BikeController::SetRidden(bool ridden) {
    if (engine::Entity* m = riddenModel.Get()) m->SetLive(ridden);
}

void BikeController::OnLive() {
    steer_ = 0;
    // The engine runs, and is heard, while the bike is under control.
    if (auto* audio = Get<vehicle::VehicleAudio>()) audio->SetEnabled(true);
    if (auto* rb = Get<engine::Body>()) rb->WakeUp();
}

void BikeController::OnDormant() {
    if (auto* audio = Get<vehicle::VehicleAudio>()) audio->SetEnabled(false);
    for (vehicle::SuspensionWheel* w : {frontWheel.Get(), rearWheel.Get()})
        if (w) {
            w->driveTorque = 0;
            w->steering = 0;
            // Half the brake torque, 550 N·m per wheel by default, holds the parked bike.
            w->brakeTorque = brakeTorque * 0.5f;
        }
    throttle_ = steering_ = 0;
    braking_ = false;
}

void BikeController::ReadInput() {
    float forward = 0, turn = 0;
    bool brake = false;
    // Without active control the locals stay at zero, which also clears the input of the step
    // before.
    if (activeControl) {
        if (keyboardInput) {
            if (engine::Input* in = engine::Input::Get()) {
                if (in->GetKey(SDLK_w) || in->GetKey(SDLK_UP)) forward = 1;
                if (in->GetKey(SDLK_s) || in->GetKey(SDLK_DOWN)) brake = true;
                if (in->GetKey(SDLK_a) || in->GetKey(SDLK_LEFT)) turn -= 1;
                if (in->GetKey(SDLK_d) || in->GetKey(SDLK_RIGHT)) turn += 1;
                const float stick = in->GamepadAxis(SDL_CONTROLLER_AXIS_LEFTX);
                // The stick counts only when pushed further than the keys ask: a held key gives 1
                // and wins, while A and D together cancel out and leave the turn to the stick.
                if (std::abs(stick) > std::abs(turn)) turn = stick;
                forward = std::max(forward, in->GamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
                brake = brake || in->GamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
            }
        }
        // On-screen buttons work even with keyboardInput off and override the turn from keys and
        // stick. With left and right both held on one BikeInput, right wins.
        for (BikeInput* b : BikeInput::Live(GetEngine())) {
            if (b->accelerate()) forward = 1;
            if (b->brake()) brake = true;
            if (b->left()) turn = -1;
            if (b->right()) turn = 1;
        }
    }
    throttle_ = std::clamp(forward, 0.f, 1.f);
    steering_ = std::clamp(turn, -1.f, 1.f);
    braking_ = brake;
}

void BikeController::OnPhysicsStep() {
    auto* rb = Get<engine::Body>();
    vehicle::SuspensionWheel* front = frontWheel.Get();
    vehicle::SuspensionWheel* rear = rearWheel.Get();
    if (!rb || !front || !rear) return;
    ReadInput();
    const float dt = GetEngine().FixedDeltaTime();
    const engine::Transform& t = transform();
    const Vec3 vel = rb->velocity();
    speed_ = glm::dot(vel, t.forward());

    // The steering moves at most 4 units per second, so centre to full lock takes 0.25 s.
    const float step = 4.f * dt;
    steer_ += std::clamp(steering_ - steer_, -step, step);
    // The steering limit narrows with speed: 26 degrees at rest, 16.5 at 10 m/s and 7 from 20 m/s
    // on.
    const float blend = std::clamp(std::abs(speed_) / 20.f, 0.f, 1.f);
    front->steering = steer_ * (maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * blend);
    rear->steering = 0;

    // Braking holds the bike once it stands; only a fresh press at a standstill backs up.
    if (braking_ && !wasBraking_) reversing_ = std::abs(speed_) < 0.6f;
    if (!braking_) reversing_ = false;
    // Stored after the test above, which needs the previous step's value to recognise a fresh
    // press.
    wasBraking_ = braking_;
    float drive = 0, brake = 0;
    if (braking_) {
        // Backing up drives with 30 % of the torque, 156 N·m by default, until reverseSpeed is
        // reached; beyond it the bike coasts with neither drive nor brake.
        if (!reversing_) brake = brakeTorque;
        else if (speed_ > -reverseSpeed) drive = -maxTorque * 0.3f;  // backing up slowly
    } else if (throttle_ > 0) {
        // Throttle first brakes a bike that rolls backwards. Going forward, torque fades over the
        // last 2 m/s below topSpeed: at 29 of 30 m/s half is left.
        if (speed_ < -0.5f) brake = brakeTorque;
        else drive = throttle_ * maxTorque * std::clamp((topSpeed - speed_) / 2.f, 0.f, 1.f);
    } else {
        brake = activeControl ? 40.f : brakeTorque * 0.5f;  // rolling out; parked: held
    }
    rear->driveTorque = brake > 0 ? 0.f : drive;
    front->driveTorque = 0;
    rear->brakeTorque = brake;
    front->brakeTorque = brake;
    const float v2 = glm::dot(vel, vel);
    // Velocity times its own length grows with the square of speed: at 20 m/s the drag is 0.25 ×
    // 400 = 100 N.
    if (airDrag > 0 && v2 > 1e-4f) rb->AddForce(-vel * (airDrag * std::sqrt(v2)));
    // Throttle, backing up or steering wakes a body that has gone to sleep at rest; merely holding
    // the brake lets it sleep on.
    if ((drive != 0 || steering_ != 0) && rb->IsSleeping()) rb->WakeUp();
}

void BikeController::OnAfterFrame() {
    // Lean into the turn with speed; upright when slow.
    const float dt = GetEngine().DeltaTime();
    // The full lean is reached from 12 m/s; at 6 m/s and full steer the target is 15 degrees.
    // Rolling backwards flips its side.
    const float share = std::clamp(std::abs(speed_) / 12.f, 0.f, 1.f);
    const float target = steer_ * maxLean * share * (speed_ >= 0 ? 1.f : -1.f);
    // The clamp stops a long frame from overshooting: 0.3 s at leanSpeed 5 would give 1.5, so the
    // lean just lands on its target.
    lean_ += (target - lean_) * std::clamp(leanSpeed * dt, 0.f, 1.f);
    if (engine::Entity* m = bodyModel.Get()) m->transform().SetLocalRotation(engine::QuatFromEuler({0, 0, -lean_}));
}

}  // namespace bike
