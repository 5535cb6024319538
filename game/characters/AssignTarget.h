#pragma once
// Gives its enemy the player as his target one second after the level starts.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class GameplayManager;

class AssignTarget : public engine::Component {
public:
    engine::Ref<GameplayManager> gameManager;  // empty: the component does nothing

    void OnFirstRun() override;
    void AssigningPlayer();
};

}  // namespace game
