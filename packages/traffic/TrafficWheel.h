#pragma once
// A wheel of a traffic car: it passes the car's torques and steering to the engine wheel
// it names while it is enabled. Front wheels steer, rear wheels are driven, unless
// `steers` / `driven` say otherwise (-1: decide by position).
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "packages/vehicle/SiblingCache.h"

namespace vehicle {
class SuspensionWheel;
}

namespace traffic {

class TrafficWheel : public engine::Component {
public:
    engine::Ref<vehicle::SuspensionWheel> suspensionWheel;  // empty: the one on this object
    int steers = -1;
    int driven = -1;

    vehicle::SuspensionWheel* Collider() const;
    // Applies the car's values if this wheel is enabled.
    void Apply(float driveTorque, float brakeTorque, float steering);
    void OnDormant() override;

private:
    mutable vehicle::SiblingCache<vehicle::SuspensionWheel> own_;
};

}  // namespace traffic
