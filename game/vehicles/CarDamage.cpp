/*
 * Tracks a car's health and swaps the car for a wreck when it runs out. Callers pair
 * DecreaseHealth with ProceedForBlast: the first only subtracts, the second compares the result
 * with the full health saved in Start and acts on it. ImmediateBlast goes through the same path,
 * while police cars are handed to CarDestroy.
 */
#include "game/vehicles/CarDamage.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/vehicles/CarDestroy.h"
#include "game/shell/Show.h"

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


void CarDamage::Start() {
    health = GetEngine().Rng().Range(kMinHealth, kMaxHealth);
    HealthSaved = health;
    manager = GetEngine().FindObjectOfType<GameplayManager>();
}

void CarDamage::DecreaseHealth() {
    health -= static_cast<float>(GetEngine().Rng().Range(kMinShot, kMaxShotExclusive));
}

void CarDamage::ProceedForBlast() {
    // A car hit before it started has no full health yet: it counts as untouched.
    const float ratio = HealthSaved > 0 ? health / HealthSaved : (health > 0 ? 1.f : 0.f);
    // The thresholds add up: with a full health of 20 and 9 left the ratio is 0.45, so smoke and
    // sparks show but no fire. Effects are only switched on here, not off.
    if (ratio < 0.75f) SetActive(smoke, true);
    if (ratio < 0.5f) SetActive(spark, true);
    if (ratio < 0.25f) SetActive(fire, true);
    if (ratio > 0) return;

    health = 0;
    if (GameplayManager* m = manager.Get())
        if (HudMenuEventListener* hud = m->hud.Get()) {
            SetActive(hud->carEnterBtn, false);
            SetActive(hud->carExitBtn, false);
        }
    // Instantiating the wreck can run start-up code, so both the component and its object are
    // watched across that call.
    engine::Ref<CarDamage> self(this);
    engine::GameObject& car = gameObject();
    engine::Ref<engine::GameObject> carRef(&car);
    if (engine::GameObject* wreck = DestroyedModel.Get())
        GetEngine().Instantiate(wreck, car.transform().position(), car.transform().rotation());
    if (!self || !carRef) return;  // the wreck's own start-up took the car away
    SetActive(smoke, false);
    SetActive(spark, false);
    SetActive(fire, false);
    car.transform().SetPosition({kParkedAway, kParkedAway, kParkedAway});
    health = GetEngine().Rng().Range(kMinHealth, kMaxHealth);
    car.SetActive(false);
}

void CarDamage::ImmediateBlast() {
    // Leaves exactly 0, which gives a ratio of 0 even when no full health has been saved, so the
    // blast goes ahead.
    health -= health;
    ProceedForBlast();
}

void CarDamage::ImmediateBlastPoliceCars() {
    if (auto* d = gameObject().GetComponent<CarDestroy>()) d->SetEnabled(true);
}

}  // namespace game
