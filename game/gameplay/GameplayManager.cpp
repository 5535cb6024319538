#include "game/gameplay/GameplayManager.h"

#include "engine/core/TypeRegistry.h"
#include "game/shell/GameManager.h"

namespace game {

void GameplayManager::Awake() {
    if (GameManager* gm = GameManager::Instance()) gm->gameplaymanager = this;
}

// Forwarded to the player manager once the gameplay scene has a player.
void GameplayManager::EnablePlayerInput(bool /*status*/) {}

#include "game/gameplay/Level.h"
void GameplayManager::Start() {  }
void GameplayManager::Update() {  }
void GameplayManager::StartLevel() {  }
void GameplayManager::targetKilled(engine::GameObject*) {  }
void GameplayManager::gotItem(const std::string&) {  }
void GameplayManager::reachedAtPoint(const std::string&) {  }
void GameplayManager::UpdateScore(int) {  }
Level* GameplayManager::missionStatement() { return nullptr; }
void GameplayManager::showTutorial() {  }
void GameplayManager::UIStartOk() {  }
void GameplayManager::enableArrow() {  }
void GameplayManager::disableArrow() {  }
void GameplayManager::EnableCarEnterButton(bool, engine::GameObject*) {  }
void GameplayManager::PutPlayerInCar() {  }
void GameplayManager::PutPlayerOutOfCar() {  }
void GameplayManager::PutPlayerInBike() {  }
void GameplayManager::PutPlayerOutOfBike() {  }
void GameplayManager::JetPackON() {  }
void GameplayManager::JetPackOFF() {  }
Level* GameplayManager::CurrentLevel() const { return nullptr; }
void GameplayManager::ChangeCameraStatus(engine::Transform*, bool, bool) {  }
void GameplayManager::MountArrow(engine::GameObject*, engine::GameObject*) {  }
bool GameplayManager::CountTarget(const std::string&) { return false; }
void GameplayManager::CompleteByObjectives(bool) {  }
engine::Routine GameplayManager::Add1() { co_return; }
engine::Routine GameplayManager::Add2() { co_return; }
engine::Routine GameplayManager::Add3() { co_return; }
engine::Routine GameplayManager::Add4() { co_return; }
engine::Routine GameplayManager::Add5() { co_return; }

QW_COMPONENT(GameplayManager) {
    type.StaticField("mode", &GameplayManager::mode)
        .Op("EnablePlayerInput", &GameplayManager::EnablePlayerInput)
        .Op("UIHome", &GameplayManager::UIHome)
        .Op("UIRestart", &GameplayManager::UIRestart);
}

}  // namespace game
