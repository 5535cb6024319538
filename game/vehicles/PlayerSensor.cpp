#include "game/vehicles/PlayerSensor.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/vehicles/CarEventListener.h"

namespace game {

namespace {
constexpr const char* kPlayerTag = "Player";
}

QW_COMPONENT(PlayerSensor) {
    type.Field("thisVehicle", &PlayerSensor::thisVehicle).Field("manager", &PlayerSensor::manager);
}

void PlayerSensor::TakeManagerFrom(engine::Entity& player) {
    if (manager) return;
    if (auto* handler = player.FindInParents<PlayerEventHandler>()) manager = handler->manager;
}

void PlayerSensor::OnZoneEnter(engine::Collider& other) {
    engine::Entity& player = other.entity();
    if (!player.HasTag(kPlayerTag)) return;
    TakeManagerFrom(player);
    GameplayManager* m = manager.Get();
    CarEventListener* car = thisVehicle.Get();
    if (m && car) m->EnableCarEnterButton(true, &car->entity());
}

void PlayerSensor::OnZoneExit(engine::Collider& other) {
    engine::Entity& player = other.entity();
    if (!player.HasTag(kPlayerTag)) return;
    // Only a walk-out counts. The character's collider is switched off while it sits in a
    // car, which also ends the overlap: that is the player getting in, not leaving.
    if (!other.enabled() || !player.IsLive()) return;
    TakeManagerFrom(player);
    engine::Ref<CarEventListener> car = thisVehicle;
    if (GameplayManager* m = manager.Get())
        if (CarEventListener* c = car.Get()) m->EnableCarEnterButton(false, &c->entity());
    if (CarEventListener* c = car.Get())
        if (c->isPlayerDriving) c->EnableTrafficControl(true);
}

}  // namespace game
