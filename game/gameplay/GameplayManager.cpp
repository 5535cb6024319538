#include "game/gameplay/GameplayManager.h"

#include "engine/core/TypeRegistry.h"
#include "game/shell/GameManager.h"

namespace game {

void GameplayManager::Awake() {
    if (GameManager* gm = GameManager::Instance()) gm->gameplaymanager = this;
}

// Forwarded to the player manager once the gameplay scene has a player.
void GameplayManager::EnablePlayerInput(bool /*status*/) {}

QW_COMPONENT(GameplayManager) {
    type.StaticField("mode", &GameplayManager::mode)
        .Op("EnablePlayerInput", &GameplayManager::EnablePlayerInput)
        .Op("UIHome", &GameplayManager::UIHome)
        .Op("UIRestart", &GameplayManager::UIRestart);
}

}  // namespace game
