// The pedestrians' rows of the character package's call-outs: a hit-scan shot or a melee
// strike on a "Civilian" reaches its PedestrianController, an explosion kills it outright.
#include "engine/core/Entity.h"
#include "game/GameHooks.h"
#include "game/characters/PedestrianBehaviour.h"
#include "game/characters/PedestrianController.h"
#include "packages/character/CharacterHooks.h"

namespace game {

namespace {

bool IsCivilian(const engine::Entity* o) { return o && o->IsLive() && o->HasTag("Civilian"); }

void Hit(engine::Entity* object, engine::Entity* owner) {
    if (!IsCivilian(object)) return;
    if (auto* controller = object->Get<PedestrianController>())
        controller->OnDamage(owner ? &owner->transform() : nullptr);
}

}  // namespace

void InstallPedestrianHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    using character::Hooks;
    Hooks::HitscanHit().Subscribe([](const character::HitscanHitEvent& e) { Hit(e.object, e.owner); });
    Hooks::MeleeHit().Subscribe([](const character::MeleeHitEvent& e) {
        if (e.hit) Hit(&e.hit->GetObject(), e.owner);
    });
    Hooks::ExplosionReach().Subscribe([](const character::ExplosionReachEvent& e) {
        if (!IsCivilian(e.object)) return;
        if (auto* behaviour = e.object->Get<PedestrianBehaviour>()) behaviour->dieInstantly();
    });
}

}  // namespace game
