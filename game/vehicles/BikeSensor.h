#pragma once
// The trigger reaction of a motorbike's mounting zone: the hero walking in shows the mount
// button and names the bike as the one he stands at; the bike ridden onto a delivery point
// ends the ride and is delivered.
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

}  // namespace game
