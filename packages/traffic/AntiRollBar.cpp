#include "packages/traffic/AntiRollBar.h"

#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace traffic {

QW_COMPONENT(AntiRollBar) {
    type.Field("wheelLeft", &AntiRollBar::wheelLeft)
        .Field("wheelRight", &AntiRollBar::wheelRight)
        .Field("antiRoll", &AntiRollBar::antiRoll);
}

void AntiRollBar::OnPhysicsStep() {
    auto* rb = Get<engine::Body>();
    if (!rb) rb = entity().FindInParents<engine::Body>();
    // A kinematic body (a traffic car carried along its lane) takes no forces: nothing to do.
    if (rb && !rb->isKinematic) vehicle::ApplyAntiRollBar(*rb, wheelLeft.Get(), wheelRight.Get(), antiRoll);
}

}  // namespace traffic
