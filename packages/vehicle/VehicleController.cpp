/*
 * Each physics step reads the inputs, works out steering, pedal, gear and engine speed in that
 * order, then writes steering, drive and brake torque to the wheels and adds the body forces. Each
 * stage uses results of the ones before it: the pedal picks the gear's direction, the gear sets
 * the engine speed, and that sets the torque. The wheel list must be filled first, so the entry
 * points look for wheels if that hasn't happened yet. Gear, shift timer and smoothed steering
 * carry over between steps.
 */
#include "packages/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Body.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace vehicle {

using engine::Vec3;

QW_COMPONENT(VehicleController) {
    type.Field("throttle", &VehicleController::throttle)
        .Field("steering", &VehicleController::steering)
        .Field("handbrake", &VehicleController::handbrake)
        .Field("wheels", &VehicleController::wheels)
        .Field("driveType", &VehicleController::driveType)
        .Field("maxEngineTorque", &VehicleController::maxEngineTorque)
        .Field("idleRpm", &VehicleController::idleRpm)
        .Field("peakTorqueRpm", &VehicleController::peakTorqueRpm)
        .Field("maxRpm", &VehicleController::maxRpm)
        .Field("gearRatios", &VehicleController::gearRatios)
        .Field("reverseRatio", &VehicleController::reverseRatio)
        .Field("finalDrive", &VehicleController::finalDrive)
        .Field("topSpeed", &VehicleController::topSpeed)
        .Field("reverseTopSpeed", &VehicleController::reverseTopSpeed)
        .Field("brakeTorque", &VehicleController::brakeTorque)
        .Field("handbrakeTorque", &VehicleController::handbrakeTorque)
        .Field("parkingBrakeTorque", &VehicleController::parkingBrakeTorque)
        .Field("engineBrakeTorque", &VehicleController::engineBrakeTorque)
        .Field("engineBraking", &VehicleController::engineBraking)
        .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .Field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .Field("steerSpeed", &VehicleController::steerSpeed)
        .Field("antiRoll", &VehicleController::antiRoll)
        .Field("downforce", &VehicleController::downforce)
        .Field("airDrag", &VehicleController::airDrag)
        .Field("rollingResistance", &VehicleController::rollingResistance)
        .Field("keyboardInput", &VehicleController::keyboardInput);
}

namespace {
constexpr float kTwoPi = 6.2831853f;
constexpr float kGearboxEfficiency = 0.9f;

// NaN or infinity becomes 0, a neutral input, since clamping would let NaN through into the
// forces.
float Clean(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.f; }

// The wheel's place in the body's frame.
Vec3 LocalOf(const engine::Body& rb, const SuspensionWheel& w) {
    // Undoes only the body's position and rotation, not its scale, so x and z stay in world-length
    // units. Their signs tell left from right and front from rear.
    const engine::Transform& bt = rb.entity().transform();
    return glm::inverse(bt.rotation()) * (w.transform().position() - bt.position());
}
}  // namespace

// A wheel in the air counts as zero travel and gets no force itself. With travels of 0.10 m and
// 0.06 m and a stiffness of 24000, the left side is pushed up and the right side down with 960 N
// each.
void ApplyAntiRollBar(engine::Body& body, SuspensionWheel* left, SuspensionWheel* right, float stiffness) {
    if (!left || !right || stiffness <= 0) return;
    if (!left->IsRunning() || !right->IsRunning()) return;
    const bool gl = left->isGrounded(), gr = right->isGrounded();
    if (!gl && !gr) return;
    const float travelL = gl ? left->compression() * left->suspensionDistance : 0.f;
    const float travelR = gr ? right->compression() * right->suspensionDistance : 0.f;
    const float force = (travelL - travelR) * stiffness;
    if (force == 0) return;
    const Vec3 up = body.entity().transform().up();
    // The bar lifts the compressed side and pulls the other one down: the body rolls less.
    if (gl) body.AddForceAtPosition(up * force, left->transform().position());
    if (gr) body.AddForceAtPosition(up * -force, right->transform().position());
}

engine::Body* VehicleController::body() const { return Get<engine::Body>(); }

// Skips handles whose wheel is gone, so the result can be shorter than the wheels field.
std::vector<SuspensionWheel*> VehicleController::Wheels() const {
    std::vector<SuspensionWheel*> out;
    for (const auto& w : wheels)
        if (SuspensionWheel* p = w.Get()) out.push_back(p);
    return out;
}

// One live handle is enough to keep the authored list as it is. The flag is set before the search,
// so a car without wheels isn't searched again at each step.
void VehicleController::FindWheels() {
    found_ = true;
    bool any = false;
    for (const auto& w : wheels) any = any || w;
    if (any) return;
    wheels.clear();
    for (SuspensionWheel* w : entity().FindAllInChildren<SuspensionWheel>(true)) wheels.push_back(w);
}

void VehicleController::OnFirstRun() {
    if (!found_) FindWheels();
}

// Starts from first gear with no shift pending, and wakes the body so that a car at rest reacts to
// its wheels again.
void VehicleController::OnLive() {
    if (!found_) FindWheels();
    gear_ = 1;
    shiftTimer_ = 0;
    drive_ = 0;
    braking_ = false;
    if (engine::Body* rb = body()) rb->WakeUp();
}

void VehicleController::OnDormant() {
    // No drive forces while disabled: the wheels only hold the car.
    for (SuspensionWheel* w : Wheels()) {
        w->driveTorque = 0;
        w->brakeTorque = parkingBrakeTorque;
        w->steering = 0;
    }
    drive_ = 0;
    steer_ = 0;
    braking_ = false;
}

// Rises from 55% of maxEngineTorque at idle to 100% at the peak, then falls to 70% at maxRpm. With
// the defaults that is 132 N·m at 900 rpm, 240 at 4200 and 168 at 6500. Above maxRpm, below zero
// or for NaN it is 0.
float VehicleController::TorqueAt(float rpm) const {
    if (!(rpm >= 0) || rpm > maxRpm) return 0;
    const float idle = std::max(idleRpm, 1.f);
    // Keeps the peak at least 1 rpm above idle whatever the fields say, so the division below
    // can't be by zero.
    const float peak = std::clamp(peakTorqueRpm, idle + 1.f, std::max(maxRpm, idle + 2.f) - 1.f);
    float shape;
    if (rpm <= peak) {
        const float x = std::clamp((peak - rpm) / (peak - idle), 0.f, 1.f);
        shape = 0.55f + 0.45f * (1.f - x * x);
    } else {
        const float x = (rpm - peak) / std::max(maxRpm - peak, 1.f);
        shape = 1.f - 0.3f * x * x;
    }
    return maxEngineTorque * shape;
}

// Overwrites all three inputs, so values the game wrote are lost while keyboardInput is on.
// Forward wins over back and left over right when both are held.
void VehicleController::ReadKeyboard() {
    engine::Input* in = engine::Input::Get();
    if (!in) return;
    const bool up = in->GetKey(SDLK_w) || in->GetKey(SDLK_UP);
    const bool down = in->GetKey(SDLK_s) || in->GetKey(SDLK_DOWN);
    const bool left = in->GetKey(SDLK_a) || in->GetKey(SDLK_LEFT);
    const bool right = in->GetKey(SDLK_d) || in->GetKey(SDLK_RIGHT);
    throttle = up ? 1.f : down ? -1.f : 0.f;
    steering = left ? -1.f : right ? 1.f : 0.f;
    handbrake = in->GetKey(SDLK_SPACE) ? 1.f : 0.f;
}

void VehicleController::OnPhysicsStep() {
    if (!found_) FindWheels();
    engine::Body* rb = body();
    if (!rb) return;
    if (keyboardInput) ReadKeyboard();
    const float dt = GetEngine().FixedDeltaTime();
    const float t = Clean(throttle, -1.f, 1.f);
    const float s = Clean(steering, -1.f, 1.f);
    const bool hb = Clean(handbrake, 0.f, 1.f) >= 0.5f;

    const engine::Transform& tr = transform();
    const Vec3 fwd = tr.forward();
    const Vec3 vel = rb->velocity();
    speed_ = glm::dot(vel, fwd);
    const float absSpeed = std::abs(speed_);

    // Sort the wheels: front ones steer, `driveType` says which are driven.
    std::vector<SuspensionWheel*> all = Wheels();
    std::vector<SuspensionWheel*> front, rear;
    // A wheel exactly level with the body's origin counts as rear.
    for (SuspensionWheel* w : all) (LocalOf(*rb, *w).z > 0 ? front : rear).push_back(w);
    if (front.empty() && rear.empty()) return;
    // Values other than 1 and 2 mean rear drive. The driven set can be empty, for example front
    // drive with no wheel ahead of the origin.
    const std::vector<SuspensionWheel*>& driven = driveType == 1 ? front : driveType == 2 ? all : rear;
    // This stands in when nothing is driven, because the wheel speed below is divided by it.
    float radius = 0.34f;
    if (!driven.empty()) {
        radius = 0;
        for (SuspensionWheel* w : driven) radius += std::max(w->radius, 0.05f);
        radius /= float(driven.size());
    }

    // Steering: the wheels follow the input at `steerSpeed`, with less lock when fast.
    const float step = std::max(steerSpeed, 0.1f) * dt;
    // At steerSpeed 4 and a step of 0.02 s the steering moves at most 0.08, so centre to full lock
    // takes a quarter of a second.
    steer_ += std::clamp(s - steer_, -step, step);
    // Fully narrowed from 35 m/s. At 17.5 m/s the default lock is halfway between 34 and 11, which
    // is 22.5.
    const float lockBlend = std::clamp(absSpeed / 35.f, 0.f, 1.f);
    const float angle = steer_ * (maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * lockBlend);

    // Pedal: drive forward, brake while rolling the other way, reverse from (near) rest.
    float drivePedal = 0, brakePedal = 0;
    // Within 1 m/s of rest the pedal drives either way, so the car can change direction without
    // coming to an exact stop. drivePedal is negative for reverse; brakePedal is never negative.
    if (!hb) {
        if (t > 0.01f) {
            if (speed_ < -1.f) brakePedal = t;
            else drivePedal = t;
        } else if (t < -0.01f) {
            if (speed_ > 1.f) brakePedal = -t;
            else drivePedal = t;
        }
    }
    // Only a driving pedal switches between forward and reverse; while braking or coasting the
    // gear's direction stays.
    if (drivePedal < 0) gear_ = -1;
    else if (drivePedal > 0 && gear_ < 1) gear_ = 1;

    // Engine speed from the wheels, with the clutch slipping near rest.
    const int gears = static_cast<int>(gearRatios.size());
    auto ratioOf = [&](int g) {
        if (g < 0) return std::abs(reverseRatio);
        if (gears == 0) return 1.f;
        return std::abs(gearRatios[static_cast<std::size_t>(std::clamp(g, 1, gears) - 1)]);
    };
    // From m/s to turns per minute: 10 m/s on a 0.34 m wheel is about 281 rpm, and with first gear
    // 3.2 and final drive 3.5 the engine turns at about 3146.
    const float wheelRpm = absSpeed / radius * 60.f / kTwoPi;
    float rpm = wheelRpm * ratioOf(gear_) * std::abs(finalDrive);
    shiftTimer_ = std::max(0.f, shiftTimer_ - dt);
    // One gear at a time, with a pause after each change. With the defaults it shifts up above
    // 5720 rpm and down below 2730; going from first to second at 5720 lands near 3660, well clear
    // of the downshift point, so the box doesn't hunt.
    if (gear_ >= 1 && shiftTimer_ <= 0) {
        if (rpm > 0.88f * maxRpm && gear_ < gears) {
            ++gear_;
            shiftTimer_ = 0.25f;
        } else if (gear_ > 1 && rpm < 0.42f * maxRpm) {
            --gear_;
            shiftTimer_ = 0.2f;
        }
        rpm = wheelRpm * ratioOf(gear_) * std::abs(finalDrive);
    }
    // In first and reverse the clutch may slip, so the engine revs up to this speed even when the
    // wheels are slow: 2925 rpm at full pedal with the defaults. Higher gears only keep it from
    // falling below idle.
    const float launch = idleRpm + (0.45f * maxRpm - idleRpm) * std::abs(drivePedal);
    // Must be read before the clamp below, which hides how far the wheels would over-rev the
    // engine.
    const bool limiter = rpm >= maxRpm;
    rpm = std::clamp(std::max(rpm, (gear_ == 1 || gear_ < 0) ? launch : idleRpm), 0.f, maxRpm);
    rpm_ = std::isfinite(rpm) ? rpm : idleRpm;

    float total = 0;  // wheel torque, N·m
    if (drivePedal != 0 && !limiter) {
        float engineTorque = TorqueAt(rpm_) * std::abs(drivePedal);
        if (shiftTimer_ > 0) engineTorque *= 0.3f;
        total = engineTorque * ratioOf(gear_) * std::abs(finalDrive) * kGearboxEfficiency;
        const float limit = drivePedal > 0 ? topSpeed : reverseTopSpeed;
        const float along = drivePedal > 0 ? speed_ : -speed_;
        // Fades the drive out over the last 2 m/s before the limit: at 49 of 50 m/s half the
        // torque is left, and beyond 50 none.
        total *= std::clamp((limit - along) / 2.f, 0.f, 1.f);
        if (drivePedal < 0) total = -total;
    }
    drive_ = total;
    braking_ = hb || brakePedal > 0;

    // The released engine's hold, shared by the driven wheels.
    const float coastTorque =
        driven.empty() ? 0.f : engineBrakeTorque + std::max(engineBraking, 0.f) * rb->mass * radius / float(driven.size());
    for (SuspensionWheel* w : all) {
        const bool isFront = std::find(front.begin(), front.end(), w) != front.end();
        const bool isDriven = std::find(driven.begin(), driven.end(), w) != driven.end();
        w->steering = isFront ? angle : 0.f;
        w->driveTorque = isDriven && !driven.empty() ? total / float(driven.size()) : 0.f;
        float brake = brakePedal * brakeTorque;
        // The handbrake replaces the pedal's brake torque rather than adding to it.
        if (hb) brake = isFront ? brakeTorque : handbrakeTorque;
        else if (drivePedal == 0 && brakePedal == 0 && isDriven) brake = coastTorque;
        w->brakeTorque = brake;
        if (brake > 0) w->driveTorque = 0;
    }

    // Stability and resistance.
    auto axle = [&](const std::vector<SuspensionWheel*>& set) {
        SuspensionWheel *left = nullptr, *right = nullptr;
        float minX = 0, maxX = 0;
        for (SuspensionWheel* w : set) {
            const float x = LocalOf(*rb, *w).x;
            if (!left || x < minX) left = w, minX = x;
            if (!right || x > maxX) right = w, maxX = x;
        }
        if (left != right && minX < 0 && maxX > 0) ApplyAntiRollBar(*rb, left, right, antiRoll);
    };
    axle(front);
    axle(rear);
    int grounded = 0;
    for (SuspensionWheel* w : all) grounded += w->isGrounded() ? 1 : 0;
    const float v2 = glm::dot(vel, vel);
    if (grounded > 0 && downforce > 0) rb->AddForce(-tr.up() * (downforce * v2));
    // Velocity times its own length gives a force against the motion that grows with the square of
    // speed: 1125 N at 50 m/s with 0.45.
    if (airDrag > 0 && v2 > 1e-4f) rb->AddForce(-vel * (airDrag * std::sqrt(v2)));
    // Off near rest, where a force of constant size would flip direction from step to step and
    // shake the car.
    if (grounded > 0 && rollingResistance > 0 && absSpeed > 0.3f && brakePedal == 0 && !hb) {
        const float weight = rb->mass * 9.81f;
        rb->AddForce(-fwd * (speed_ > 0 ? 1.f : -1.f) * (rollingResistance * weight));
    }
    // A sleeping body would ignore the new torques. Steering counts until the smoothed value has
    // reached the input.
    if ((t != 0 || s != steer_ || hb) && rb->IsSleeping()) rb->WakeUp();
}

}  // namespace vehicle
