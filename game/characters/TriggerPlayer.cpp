/*
 * Registers TriggerPlayer with no fields, as it holds no state.
 */
#include "game/characters/TriggerPlayer.h"

#include "engine/core/TypeRegistry.h"

namespace game {

QW_COMPONENT(TriggerPlayer) {}

}  // namespace game
