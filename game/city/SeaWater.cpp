#include "game/city/SeaWater.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/GameplayManager.h"
#include "packages/character/CharacterHealth.h"

namespace game {

QW_COMPONENT(SeaWater) { type.Field("manager", &SeaWater::manager); }

namespace {

bool IsOrIsUnder(const engine::Entity* o, const engine::Entity* root) {
    for (; o; o = o->transform().Parent())
        if (o == root) return true;
    return false;
}

}  // namespace

const GameplayManager* SeaWater::Manager() const {
    if (const GameplayManager* gm = manager.Get()) return gm;
    return GetEngine().FindFirst<GameplayManager>();
}

bool SeaWater::CarriesHero(const engine::Entity& o) const {
    const GameplayManager* gm = Manager();
    if (!gm) return false;
    if (IsOrIsUnder(&o, gm->player.Get())) return true;
    // Hidden in a vehicle, the hero goes where it goes.
    const engine::Entity* ride = GameplayManager::mode == 2   ? gm->playerVehicle.Get()
                                 : GameplayManager::mode == 1 ? gm->playerBike.Get()
                                                              : nullptr;
    return ride && IsOrIsUnder(&o, ride);
}

void SeaWater::OnZoneEnter(engine::Collider& other) {
    // Only what is solid goes into the water: the sensors around a car or a character
    // reach out of them, and may brush the sea from the quay.
    if (other.isTrigger || !CarriesHero(other.entity())) return;
    const GameplayManager* gm = Manager();
    engine::Entity* hero = gm ? gm->player.Get() : nullptr;
    auto* health = hero ? hero->Get<character::CharacterHealth>() : nullptr;
    if (!health || !health->IsAlive()) return;
    ++drowned_;
    health->Kill(nullptr);
}

}  // namespace game
