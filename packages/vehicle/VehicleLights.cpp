/*
 * Picks the brake and reverse state once per frame, from a running controller or else from a
 * recent report, and paints it as emissive colour on the lamp meshes. Painting happens only when
 * the state differs from what is shown.
 */
#include "packages/vehicle/VehicleLights.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshDrawer.h"
#include "packages/vehicle/VehicleController.h"

namespace vehicle {

QW_COMPONENT(VehicleLights) {
    type.Field("brakeLights", &VehicleLights::brakeLights)
        .Field("reverseLights", &VehicleLights::reverseLights)
        .Field("brakeGlow", &VehicleLights::brakeGlow)
        .Field("reverseGlow", &VehicleLights::reverseGlow)
        .Field("dimBrake", &VehicleLights::dimBrake);
}

// A report holds for 0.25 s, so the caller must repeat it to keep the lamps lit. A running
// controller overrides it.
void VehicleLights::SetSignals(bool braking, bool reversing) {
    reported_ = true;
    reportedBraking_ = braking;
    reportedReversing_ = reversing;
    reportedAt_ = GetEngine().Time();
}

// Forces a repaint on the next frame even if the signals haven't changed.
void VehicleLights::OnLive() { painted_ = false; }

void VehicleLights::Paint(engine::Entity* root, const engine::Color& glow) {
    if (!root) return;
    for (engine::MeshDrawer* mr : root->FindAllInChildren<engine::MeshDrawer>(true)) mr->emissive = glow;
}

void VehicleLights::OnAfterFrame() {
    if (!lookedUp_) {
        controller_ = Get<VehicleController>();
        lookedUp_ = true;
    }
    auto* car = static_cast<VehicleController*>(controller_.Get());
    if (car && car->IsRunning()) {
        braking_ = car->isBraking();
        reversing_ = car->isReversing();
    } else if (reported_ && GetEngine().Time() - reportedAt_ <= 0.25) {
        braking_ = reportedBraking_;
        reversing_ = reportedReversing_;
    } else {
        braking_ = reversing_ = false;
    }
    // A glow colour changed while running therefore shows only at the next signal change or
    // re-enable.
    if (painted_ && braking_ == shownBraking_ && reversing_ == shownReversing_) return;
    Paint(brakeLights.Get(), braking_ ? brakeGlow : dimBrake);
    Paint(reverseLights.Get(), reversing_ ? reverseGlow : engine::Color{0, 0, 0, 1});
    shownBraking_ = braking_;
    shownReversing_ = reversing_;
    painted_ = true;
}

}  // namespace vehicle
