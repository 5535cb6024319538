#include "packages/traffic/TrafficCar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/VehicleLights.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace traffic {

using engine::Vec3;

QW_COMPONENT(TrafficCar) {
    type.Field("engineTorque", &TrafficCar::engineTorque)
        .Field("maxAcceleration", &TrafficCar::maxAcceleration)
        .Field("playerControlled", &TrafficCar::playerControlled)
        .Field("maxSteerAngle", &TrafficCar::maxSteerAngle)
        .Field("maxBrakeDeceleration", &TrafficCar::maxBrakeDeceleration)
        .Field("parkingBrakeTorque", &TrafficCar::parkingBrakeTorque)
        .Field("wheels", &TrafficCar::wheels);
}

namespace {
float Clean(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.f; }
}  // namespace

void TrafficCar::SetInputs(float throttle, float brake, float steering) {
    throttle_ = Clean(throttle, 0.f, 1.f);
    brake_ = Clean(brake, 0.f, 1.f);
    steer_ = Clean(steering, -1.f, 1.f);
}

float TrafficCar::speed() const {
    auto* rb = body_.Get(*this);
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.f;
}

std::vector<TrafficWheel*> TrafficCar::Wheels() const {
    std::vector<TrafficWheel*> out;
    for (const auto& w : wheels)
        if (TrafficWheel* p = w.Get()) out.push_back(p);
    return out;
}

void TrafficCar::FindWheels() {
    found_ = true;
    for (const auto& w : wheels)
        if (w) return;
    wheels.clear();
    for (TrafficWheel* w : entity().FindAllInChildren<TrafficWheel>(true)) wheels.push_back(w);
}

void TrafficCar::OnFirstRun() {
    if (!found_) FindWheels();
}

void TrafficCar::OnLive() {
    if (!found_) FindWheels();
}

void TrafficCar::LetGo() {
    for (TrafficWheel* w : Wheels()) {
        vehicle::SuspensionWheel* c = w->Collider();
        if (!c) continue;
        c->driveTorque = 0;
        c->brakeTorque = parkingBrakeTorque;
        c->steering = 0;
    }
    braking_ = false;
}

void TrafficCar::OnDormant() {
    // Whoever drives the car next starts from wheels without drive.
    LetGo();
}

void TrafficCar::Sort(engine::Body& rb) {
    // Front wheels steer, rear ones are driven, unless the wheel says otherwise.
    sorted_ = Wheels();
    steers_.assign(sorted_.size(), 0);
    driven_.assign(sorted_.size(), 0);
    const engine::Transform& bt = rb.entity().transform();
    const engine::Quat inv = glm::inverse(bt.rotation());
    float radius = 0;
    drivenCount_ = 0;
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        vehicle::SuspensionWheel* c = sorted_[i]->Collider();
        const float z = c ? (inv * (c->transform().position() - bt.position())).z : 0.f;
        steers_[i] = sorted_[i]->steers >= 0 ? sorted_[i]->steers != 0 : z > 0;
        driven_[i] = c && (sorted_[i]->driven >= 0 ? sorted_[i]->driven != 0 : z <= 0);
        if (driven_[i]) {
            ++drivenCount_;
            radius += std::max(c->radius, 0.05f);
        }
    }
    radius_ = drivenCount_ ? radius / float(drivenCount_) : 0.34f;
}

bool TrafficCar::SameWheels() const {
    std::size_t i = 0;
    for (const auto& w : wheels) {
        TrafficWheel* p = w.Get();
        if (!p) continue;
        if (i >= sorted_.size() || sorted_[i] != p) return false;
        ++i;
    }
    return i == sorted_.size();
}

void TrafficCar::OnPhysicsStep() {
    if (!found_) FindWheels();
    if (playerControlled) {
        // Handed to the player: let go of the wheels once, then leave them alone.
        if (!letGo_) LetGo();
        letGo_ = true;
        return;
    }
    letGo_ = false;
    auto* rb = body_.Get(*this);
    if (!rb) return;
    if (!SameWheels()) Sort(*rb);
    const std::vector<TrafficWheel*>& all = sorted_;
    if (all.empty()) return;
    const float radius = radius_;
    const float mass = std::max(rb->mass, 1.f);
    const float v = glm::dot(rb->velocity(), transform().forward());

    float drive = 0;       // total wheel torque
    float brakeEach = 0;   // per wheel
    const float perWheelDecel = mass * radius / float(all.size());
    if (maxAcceleration < 0) {
        // Hard braking: whatever the AI says, no drive and the brakes on at this rate.
        brakeEach = perWheelDecel * -maxAcceleration;
    } else {
        drive = throttle_ * std::max(engineTorque, 0.f);
        // No faster gain of speed than allowed (resistances aside).
        drive = std::min(drive, mass * maxAcceleration * radius);
        brakeEach = brake_ * perWheelDecel * maxBrakeDeceleration;
        if (brake_ > 0.01f) drive = 0;
        else if (throttle_ <= 0.01f) brakeEach = perWheelDecel * 0.4f;  // rolling resistance, engine braking
    }
    if (v < -0.5f && drive > 0) {  // rolling backwards while asked to go: brake first
        brakeEach = std::max(brakeEach, perWheelDecel * 4.f);
        drive = 0;
    }
    const float steering = steer_ * maxSteerAngle;
    const float share = drivenCount_ ? drive / float(drivenCount_) : 0.f;
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->Apply(driven_[i] ? share : 0.f, brakeEach, steers_[i] ? steering : 0.f);
    braking_ = brakeEach > perWheelDecel * 1.f;
    if (auto* lights = lights_.Get(*this)) lights->SetSignals(braking_, false);
    if ((drive > 0 || steer_ != 0) && rb->IsSleeping()) rb->WakeUp();
}

}  // namespace traffic
