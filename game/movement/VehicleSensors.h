#pragma once
// Trigger reactions of the vehicles the player can take: BikeSensor on a motorbike's
// mounting zone (mount button, delivery point); CarName on a deliverable car (level 6's
// parking lot).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class GameplayManager;

class BikeSensor : public engine::Component {
public:
    engine::Ref<engine::Entity> bike;
    engine::Ref<GameplayManager> gameplayManager;

    void OnZoneEnter(engine::Collider& other) override;
    void OnZoneExit(engine::Collider& other) override;
};

class CarName : public engine::Component {
public:
    std::string name;  // "black", "blue", "yellow" or "grey"

    void OnZoneEnter(engine::Collider& other) override;
    bool delivered() const { return !trig; }

private:
    bool trig = true;
};

}  // namespace game
