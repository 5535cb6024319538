/*
 * Passes drive torque, brake torque and steering from the car to one SuspensionWheel: the assigned
 * one, or else one on the same object, looked up through a cache.
 */
#include "packages/traffic/TrafficWheel.h"

#include "engine/core/TypeRegistry.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace traffic {

QW_COMPONENT(TrafficWheel) {
    type.Field("suspensionWheel", &TrafficWheel::suspensionWheel)
        .Field("steers", &TrafficWheel::steers)
        .Field("driven", &TrafficWheel::driven);
}

vehicle::SuspensionWheel* TrafficWheel::Collider() const {
    if (vehicle::SuspensionWheel* w = suspensionWheel.Get()) return w;
    return own_.Get(*this);
}

// Clears drive and steering so the wheel stops pushing and turning; the brake torque stays as last
// set.
void TrafficWheel::OnDormant() {
    if (vehicle::SuspensionWheel* w = Collider()) {
        w->driveTorque = 0;
        w->steering = 0;
    }
}

void TrafficWheel::Apply(float driveTorque, float brakeTorque, float steering) {
    if (!IsRunning()) return;
    vehicle::SuspensionWheel* w = Collider();
    if (!w) return;
    w->driveTorque = driveTorque;
    w->brakeTorque = brakeTorque;
    w->steering = steering;
}

}  // namespace traffic
