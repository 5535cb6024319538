#pragma once
// A car's entry sensor: the trigger volume around a car that offers it to the player. The
// player's collider walking in shows the car-enter button, walking out hides it again
// (and gives a car still marked as driven back to traffic).
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class CarEventListener;
class GameplayManager;

class PlayerSensor : public engine::Component {
public:
    engine::Ref<CarEventListener> thisVehicle;  // written by the car whenever it becomes active
    engine::Ref<GameplayManager> manager;       // authored, else taken from the player once

    void OnZoneEnter(engine::Collider& other) override;
    void OnZoneExit(engine::Collider& other) override;

private:
    // Takes the mission controller from the player's event handler when none is held yet.
    void TakeManagerFrom(engine::Entity& player);
};

}  // namespace game
