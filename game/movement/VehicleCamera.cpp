#include "game/movement/VehicleCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

namespace game {

using engine::Quat;
using engine::Vec3;

QW_COMPONENT(VehicleCamera) {
    type.Field("target", &VehicleCamera::target)
        .Field("smooth", &VehicleCamera::smooth)
        .Field("distance", &VehicleCamera::distance)
        .Field("height", &VehicleCamera::height)
        .Field("Angle", &VehicleCamera::Angle)
        .Field("cameraSwitchView", &VehicleCamera::cameraSwitchView)
        .Field("lineOfSightMask", &VehicleCamera::lineOfSightMask)
        .Field("yVelocity", &VehicleCamera::yVelocity)
        .Field("Switch", &VehicleCamera::Switch)
        .Op("CamSwitch", &VehicleCamera::CamSwitch);
}

namespace {

// The signed difference from `from` to `to` in degrees, in (-180, 180].
float DeltaAngle(float from, float to) {
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    if (dt <= 0) return current;  // time stands still: so does the camera
    // Go the short way round: aim at the nearest copy of the target angle.
    const float goal = current + DeltaAngle(current, target);
    smoothTime = std::max(0.0001f, smoothTime);
    // A critically damped spring, integrated exactly enough for any step (the usual
    // rational approximation of exp(-omega dt)).
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - goal;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = goal + (change + temp) * decay;
    // Never pass the goal: a critically damped approach does not overshoot.
    if ((goal - current > 0.f) == (out > goal)) {
        out = goal;
        velocity = 0;
    }
    return out;
}

}  // namespace

void VehicleCamera::CamSwitch() {
    ++Switch;
    if (Switch > static_cast<int>(cameraSwitchView.size()) || Switch < 0) Switch = 0;
}

float VehicleCamera::AdjustLineOfSight(const Vec3& from, const Vec3& direction) const {
    engine::RayHit hit;
    if (lineOfSightMask != 0 && distance > 0 &&
        engine::Physics::CastRay(from, direction, hit, distance, lineOfSightMask))
        return hit.distance;
    return distance;
}

void VehicleCamera::OnAfterFrame() {
    if (engine::Input* in = engine::Input::Get(); in && in->GetKeyDown(SDLK_c)) CamSwitch();
    const float dt = GetEngine().DeltaTime();
    engine::Transform& self = transform();

    if (Switch != 0) {
        // A fixed viewpoint: sit there and turn towards its heading.
        const std::size_t index = static_cast<std::size_t>(Switch - 1);
        engine::Entity* view = index < cameraSwitchView.size() ? cameraSwitchView[index].Get() : nullptr;
        if (!view) return;
        self.SetPosition(view->transform().position());
        const Quat from = self.rotation();
        Quat to = view->transform().rotation();
        if (glm::dot(from, to) < 0.f) to = -to;  // the shorter way round
        const float t = std::clamp(5.f * dt, 0.f, 1.f);
        self.SetRotation(glm::normalize(glm::lerp(from, to, t)));
        return;
    }

    engine::Entity* car = target.Get();
    if (!car) return;
    const engine::Transform& carT = car->transform();
    // Only the car's heading is followed: its pitch and roll never reach the camera.
    const float yaw = SmoothDampAngle(self.eulerAngles().y, carT.eulerAngles().y, yVelocity, smooth, dt);
    self.SetEulerAngles({Angle, yaw, 0});
    // The camera looks along its +Z, so -Z points back up the line of view: behind the car
    // and, with the downward pitch, above it.
    const Vec3 direction = self.rotation() * Vec3(0, 0, -1);
    const Vec3 pivot = carT.position() + Vec3(0, height, 0);
    self.SetPosition(pivot + direction * AdjustLineOfSight(pivot, direction));
}

}  // namespace game
