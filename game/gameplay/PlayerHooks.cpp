// Placeholder definition, replaced by the implementation.
#include "game/GameHooks.h"

namespace game {

void InstallPlayerHooks() {}

}  // namespace game
