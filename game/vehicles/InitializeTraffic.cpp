// Placeholder definition, replaced by the implementation.
#include "game/gameplay/GameplayManager.h"

namespace game {

void GameplayManager::InitializeTraffic() {}

}  // namespace game
