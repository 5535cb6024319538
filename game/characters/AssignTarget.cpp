/*
 * Waits one second, then passes the manager's player to the EnemyShooter on the same object.
 */
#include "game/characters/AssignTarget.h"

#include "engine/core/TypeRegistry.h"
#include "game/characters/EnemyShooter.h"
#include "game/gameplay/GameplayManager.h"

namespace game {

QW_COMPONENT(AssignTarget) {
    type.Field("gameManager", &AssignTarget::gameManager).Op("AssigningPlayer", &AssignTarget::AssigningPlayer);
}

void AssignTarget::OnFirstRun() {
    if (gameManager) CallLater("AssigningPlayer", 1.f);
}

void AssignTarget::AssigningPlayer() {
    // Looked up again because the manager may have gone during the delay.
    GameplayManager* gm = gameManager.Get();
    if (!gm) return;
    if (EnemyShooter* e = Get<EnemyShooter>()) e->FollowPlayerOnStart(gm->player.Get());
}

}  // namespace game
