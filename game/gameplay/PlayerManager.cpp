// Placeholder definitions, replaced by the implementation.
#include "game/gameplay/PlayerManager.h"

#include "engine/core/TypeRegistry.h"

namespace game {

engine::GameObject* PlayerManager::SpawnPlayer(engine::GameObject*, const engine::Vec3&, const engine::Quat&) { return nullptr; }
void PlayerManager::SpawnPlayer(const engine::Vec3&, const engine::Quat&) {  }
void PlayerManager::RepositionPlayer(const engine::Vec3&, const engine::Quat&) {  }
void PlayerManager::RespawnPlayer(const engine::Vec3&, const engine::Quat&) {  }
void PlayerManager::EnablePlayerInput(bool) {  }
void PlayerManager::PutPlayerInCar() {  }
void PlayerManager::PutPlayerOutOfCar(const engine::Vec3&, const engine::Quat&) {  }
void PlayerManager::HookUpCharacter() {  }

}  // namespace game
