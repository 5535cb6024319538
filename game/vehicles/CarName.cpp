#include "game/vehicles/CarName.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/shell/Constants.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/SetCarsinParking.h"

namespace game {

QW_COMPONENT(CarName) { type.Field("name", &CarName::name); }

void CarName::OnZoneEnter(engine::Collider& other) {
    if (UserPrefs::SelectedLevel() != Constants::parkingLevel || !trig) return;
    engine::Entity& point = other.entity();
    if (!point.HasTag("CarPoint")) return;
    engine::Log::Info("This is Car");
    trig = false;
    // The routine runs on this car, so it stops with the car rather than with the lot.
    if (auto* lot = point.Get<SetCarsinParking>()) StartRoutine(lot->SpwanCars(&entity()));
}

}  // namespace game
