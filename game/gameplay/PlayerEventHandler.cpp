// Placeholder definitions, replaced by the implementation.
#include "game/gameplay/PlayerEventHandler.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void PlayerEventHandler::Start() {  }
void PlayerEventHandler::OnTriggerEnter(engine::Collider&) {  }
void PlayerEventHandler::OnCollisionEnter(const engine::Collision&) {  }
void PlayerEventHandler::LevelComplete() {  }
void PlayerEventHandler::LevelFailed() {  }
void PlayerEventHandler::Respawn() {  }
void PlayerEventHandler::ApplyBrakes() {  }
void PlayerEventHandler::LevelCompleteWithDelay() {  }
void PlayerEventHandler::LevelFailWithDelay() {  }
void PlayerEventHandler::DisablePlayer() {  }
engine::Routine PlayerEventHandler::Respawning() { co_return; }

}  // namespace game
