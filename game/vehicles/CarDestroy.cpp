/*
 * Runs a one-off sequence from Start: effects, then parts thrown through the shared ThrowPartsOff,
 * then a delayed switch-off of the whole car.
 */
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

void CarDestroy::Start() {
    engine::GameObject* f = fire.Get();
    engine::GameObject* x = Explosion.Get();
    // The two effects come on together or not at all; the blow-up goes ahead either way.
    if (f && x) {
        f->SetActive(true);
        x->SetActive(true);
    }
    DestroyCar();
}

void CarDestroy::DestroyCar() {
    ThrowPartsOff(DetachableObjects, transform().position(), kPartsLifetime);
    Invoke("OffCar", kOffDelay);
}

void CarDestroy::OffCar() { gameObject().SetActive(false); }

}  // namespace game
