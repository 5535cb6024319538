/*
 * Holds no guard of its own: repeat calls rely on each installer being idempotent.
 */
#include "game/GameHooks.h"

namespace game {

void InstallGameHooks() {
    InstallPlayerHooks();
    InstallCarHooks();
    InstallPedestrianHooks();
    InstallEnemyHooks();
}

}  // namespace game
