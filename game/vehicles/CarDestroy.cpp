#include "game/vehicles/CarDestroy.h"

#include "engine/core/TypeRegistry.h"
#include "game/vehicles/CarBlast.h"

namespace game {

QW_COMPONENT(CarDestroy) {
    type.Field("fire", &CarDestroy::fire)
        .Field("Explosion", &CarDestroy::Explosion)
        .Field("DetachableObjects", &CarDestroy::DetachableObjects)
        .Op("DestroyCar", &CarDestroy::DestroyCar)
        .Op("OffCar", &CarDestroy::OffCar);
}

void CarDestroy::OnFirstRun() {
    engine::Entity* f = fire.Get();
    engine::Entity* x = Explosion.Get();
    if (f && x) {
        f->SetLive(true);
        x->SetLive(true);
    }
    DestroyCar();
}

void CarDestroy::DestroyCar() {
    ThrowPartsOff(DetachableObjects, transform().position(), kPartsLifetime);
    CallLater("OffCar", kOffDelay);
}

void CarDestroy::OffCar() { entity().SetLive(false); }

}  // namespace game
