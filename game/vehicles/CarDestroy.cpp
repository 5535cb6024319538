#include "game/vehicles/CarDestroy.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "packages/character/Explosion.h"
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
    started_ = true;
    BlowUp();
}

void CarDestroy::OnLive() {
    if (blownUp_) {
        // Switched on again after a blow-up (the spawner taking the police car back): it
        // comes back whole, and waits for the next explosion.
        Restore();
        SetEnabled(false);
        return;
    }
    // Enabled by an explosion once more after it came back: a component starts only once,
    // so the blow-up runs from here.
    if (started_) BlowUp();
}

void CarDestroy::BlowUp() {
    blownUp_ = true;
    engine::Entity* f = fire.Get();
    engine::Entity* x = Explosion.Get();
    if (f && x) {
        f->SetLive(true);
        x->SetLive(true);
    }
    DestroyCar();
}

void CarDestroy::DestroyCar() {
    engine::Ref<CarDestroy> self(this);
    KeepSpareParts();
    ThrowPartsOff(DetachableObjects, transform().position(), kPartsLifetime);
    if (!self) return;
    // The car's final blast, as a traffic car's: its own explosion reaches who stands near.
    if (auto* blast = entity().Get<character::Explosion>()) blast->Explode();
    if (!self) return;
    CallLater("OffCar", kOffDelay);
}

// Each part that flies off leaves an unseen copy in its place, so the car can be made whole.
void CarDestroy::KeepSpareParts() {
    spares_.clear();
    for (const engine::Ref<engine::Entity>& ref : DetachableObjects) {
        engine::Entity* part = ref.Get();
        if (!part) {
            spares_.emplace_back();
            continue;
        }
        // Copied while switched off, the spare runs no handlers until it is shown.
        const bool wasActive = part->liveSelf();
        part->SetLive(false);
        engine::Entity* spare = GetEngine().Copy(part, part->transform().Parent());
        part->SetLive(wasActive);
        if (spare) {
            spare->name = part->name;
            spare->transform().SetLocalPosition(part->transform().localPosition());
            spare->transform().SetLocalRotation(part->transform().localRotation());
            spare->transform().SetLocalScale(part->transform().localScale());
        }
        spares_.emplace_back(spare);
        spareShown_.push_back(wasActive);
    }
}

void CarDestroy::Restore() {
    CancelCalls("OffCar");  // a switch-off still pending from the blow-up
    blownUp_ = false;
    if (engine::Entity* f = fire.Get()) f->SetLive(false);
    if (engine::Entity* x = Explosion.Get()) x->SetLive(false);
    for (std::size_t i = 0; i < spares_.size() && i < DetachableObjects.size(); ++i) {
        engine::Entity* spare = spares_[i].Get();
        if (!spare) continue;
        spare->SetLive(i < spareShown_.size() ? spareShown_[i] : true);
        DetachableObjects[i] = spare;
    }
    spares_.clear();
    spareShown_.clear();
}

void CarDestroy::OffCar() { entity().SetLive(false); }

}  // namespace game
