#include "game/vehicles/CarDamage.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/vehicles/CarDestroy.h"
#include "game/shell/Show.h"
#include "packages/character/Explosion.h"

namespace game {

QW_COMPONENT(CarDamage) {
    type.Field("health", &CarDamage::health)
        .Field("smoke", &CarDamage::smoke)
        .Field("spark", &CarDamage::spark)
        .Field("fire", &CarDamage::fire)
        .Field("DestroyedModel", &CarDamage::DestroyedModel)
        .Op("DecreaseHealth", &CarDamage::DecreaseHealth)
        .Op("ProceedForBlast", &CarDamage::ProceedForBlast)
        .Op("ImmediateBlast", &CarDamage::ImmediateBlast)
        .Op("ImmediateBlastPoliceCars", &CarDamage::ImmediateBlastPoliceCars);
}


void CarDamage::OnFirstRun() {
    health = GetEngine().Rng().Range(kMinHealth, kMaxHealth);
    HealthSaved = health;
    manager = GetEngine().FindFirst<GameplayManager>();
}

void CarDamage::DecreaseHealth() {
    health -= static_cast<float>(GetEngine().Rng().Range(kMinShot, kMaxShotExclusive));
}

void CarDamage::ProceedForBlast() {
    // A car hit before it started has no full health yet: it counts as untouched.
    const float ratio = HealthSaved > 0 ? health / HealthSaved : (health > 0 ? 1.f : 0.f);
    if (ratio < 0.75f) SetLive(smoke, true);
    if (ratio < 0.5f) SetLive(spark, true);
    if (ratio < 0.25f) SetLive(fire, true);
    if (ratio > 0) return;

    health = 0;
    if (GameplayManager* m = manager.Get())
        if (HudMenuEventListener* hud = m->hud.Get()) {
            SetLive(hud->carEnterBtn, false);
            SetLive(hud->carExitBtn, false);
        }
    engine::Ref<CarDamage> self(this);
    engine::Entity& car = entity();
    engine::Ref<engine::Entity> carRef(&car);
    if (engine::Entity* wreck = DestroyedModel.Get())
        GetEngine().Copy(wreck, car.transform().position(), car.transform().rotation());
    if (!self || !carRef) return;  // the wreck's own start-up took the car away
    SetLive(smoke, false);
    SetLive(spark, false);
    SetLive(fire, false);
    Blast();
    if (!self || !carRef) return;
    car.transform().SetPosition({kParkedAway, kParkedAway, kParkedAway});
    health = GetEngine().Rng().Range(kMinHealth, kMaxHealth);
    car.SetLive(false);
}

void CarDamage::ImmediateBlast() {
    // A car already blowing up (a blast of its own chain coming back to it) or already
    // switched off blows up only once.
    if (blowingUp_ || !entity().IsLive()) return;
    health -= health;
    ProceedForBlast();
}

void CarDamage::Blast() {
    auto* blast = entity().Get<character::Explosion>();
    if (!blast) return;
    engine::Ref<CarDamage> self(this);
    blowingUp_ = true;
    blast->Explode();
    if (self) blowingUp_ = false;
}

void CarDamage::ImmediateBlastPoliceCars() {
    if (!entity().IsLive()) return;  // it would blow up as it comes back
    if (auto* d = entity().Get<CarDestroy>()) d->SetEnabled(true);
}

}  // namespace game
