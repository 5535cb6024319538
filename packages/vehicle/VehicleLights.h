#pragma once
// Brake and reverse lights: the meshes below `brakeLights` and `reverseLights` glow while
// the car brakes or reverses. The car's controller says so while it is live; otherwise
// whoever drives the car (traffic) reports it through SetSignals every step, and the
// lights go dark shortly after nobody does.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Entity;
class MeshDrawer;
}  // namespace engine

namespace vehicle {

class VehicleLights : public engine::Component {
public:
    engine::Ref<engine::Entity> brakeLights;
    engine::Ref<engine::Entity> reverseLights;
    engine::Color brakeGlow{1.0f, 0.08f, 0.05f, 1};
    engine::Color reverseGlow{0.95f, 0.95f, 0.9f, 1};
    engine::Color dimBrake{0.25f, 0.0f, 0.0f, 1};  // tail lights with the brake off

    void SetSignals(bool braking, bool reversing);
    bool braking() const { return braking_; }
    bool reversing() const { return reversing_; }

    void OnLive() override;
    void OnAfterFrame() override;

private:
    void Paint(engine::Entity* root, const engine::Color& glow);
    bool braking_ = false, reversing_ = false;
    bool shownBraking_ = false, shownReversing_ = false, painted_ = false;
    bool reported_ = false, reportedBraking_ = false, reportedReversing_ = false;
    double reportedAt_ = -1;
    engine::Ref<engine::Component> controller_;
    bool lookedUp_ = false;
};

}  // namespace vehicle
