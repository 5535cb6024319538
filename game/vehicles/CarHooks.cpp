// The car rows of the character package's call-outs: hitscan shots wear traffic cars down,
// explosions blow traffic cars up at once and set police cars' own blow-up going. A car
// the player drives is tagged "PlayerCar", so neither reaches it.
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "game/GameHooks.h"
#include "game/vehicles/CarDamage.h"
#include "packages/character/CharacterHooks.h"
#include "packages/traffic/TrafficCar.h"

namespace game {

namespace {

// A car carried along its lane far from the camera rolls on its wheels again before a shot
// or a blast pushes it, so it takes the push as any car does.
void OnWheels(engine::Entity& object) {
    if (auto* car = object.FindInParents<traffic::TrafficCar>()) car->TakeUpWheels();
}

void OnHitscanHit(const character::HitscanHitEvent& e) {
    engine::Entity* object = e.object;
    if (!object || !object->HasTag("TrafficCar")) return;
    OnWheels(*object);
    engine::Log::Info("Hitting this car " + object->name);
    engine::Ref<CarDamage> damage(object->FindInParents<CarDamage>());
    if (CarDamage* d = damage.Get()) d->DecreaseHealth();
    if (CarDamage* d = damage.Get()) d->ProceedForBlast();
}

void OnExplosionReach(const character::ExplosionReachEvent& e) {
    engine::Entity* object = e.object;
    // A car already switched off (blown up earlier in the same chain) is out of play.
    if (!object || !object->IsLive()) return;
    const bool traffic = object->HasTag("TrafficCar");
    const bool police = object->HasTag("PoliceCar");
    if (!traffic && !police) return;
    OnWheels(*object);
    CarDamage* d = object->Get<CarDamage>();
    if (!d) return;
    if (traffic)
        d->ImmediateBlast();
    else
        d->ImmediateBlastPoliceCars();
}

}  // namespace

void InstallCarHooks() {
    static const bool installed = [] {
        character::Hooks::HitscanHit().Subscribe(&OnHitscanHit);
        character::Hooks::ExplosionReach().Subscribe(&OnExplosionReach);
        return true;
    }();
    (void)installed;
}

}  // namespace game
