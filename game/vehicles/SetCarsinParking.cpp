#include "game/vehicles/SetCarsinParking.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/vehicles/CarEventListener.h"
#include "game/vehicles/CarName.h"
#include "game/vehicles/PlayerSensor.h"

namespace game {

QW_COMPONENT(SetCarsinParking) {
    type.Field("count", &SetCarsinParking::count)
        .Field("cars", &SetCarsinParking::cars)
        .Field("carParkingPoints", &SetCarsinParking::carParkingPoints);
}

namespace {
// The colour words of CarName, by their index in `cars`; -1 for any other name.
int ColourIndex(const std::string& name) {
    if (name == "black") return 0;
    if (name == "blue") return 1;
    if (name == "yellow") return 2;
    if (name == "grey") return 3;
    return -1;
}
}  // namespace

// The copies are the full car templates; parked on the lot they are for show. Nobody can get
// in (their entry sensors go), and they count for nothing: no delivery fill or completion,
// no further copies from their colour names.
void SetCarsinParking::KeepForShow(engine::Entity& copy) {
    for (PlayerSensor* sensor : copy.FindAllInChildren<PlayerSensor>(true)) {
        sensor->entity().SetLive(false);
        GetEngine().Destroy(sensor);
    }
    for (CarEventListener* car : copy.FindAllInChildren<CarEventListener>(true)) GetEngine().Destroy(car);
    for (CarName* name : copy.FindAllInChildren<CarName>(true)) GetEngine().Destroy(name);
}

engine::Routine SetCarsinParking::SpwanCars(engine::Ref<engine::Entity> other) {
    // The routine runs on the arriving car; the parking lot may go meanwhile.
    engine::Ref<SetCarsinParking> self(this);
    co_await engine::Wait(kWait);
    if (!self) co_return;
    if (engine::Entity* car = other.Get())
        if (auto* carName = car->Get<CarName>())
            if (const int i = ColourIndex(carName->name); i >= 0) indexofCAr = i;
    if (count >= 0 && count < kBays) {
        const auto bay = static_cast<std::size_t>(count);
        const auto colour = static_cast<std::size_t>(indexofCAr);
        engine::Entity* tmpl = colour < cars.size() ? cars[colour].Get() : nullptr;
        engine::Entity* point = bay < carParkingPoints.size() ? carParkingPoints[bay].Get() : nullptr;
        if (tmpl && point)
            if (engine::Entity* copy = GetEngine().Copy(tmpl, point->transform().position(), point->transform().rotation()))
                KeepForShow(*copy);
        if (!self) co_return;
    }
    ++count;
}

}  // namespace game
