/*
 * Registers the level record's nine fields with the type registry, each under the same name as its
 * member, so renaming a member means deciding whether its string changes as well.
 */
#include "game/gameplay/Level.h"

#include "engine/core/TypeRegistry.h"

namespace game {

QW_COMPONENT(Level) {
    type.Field("description", &Level::description)
        .Field("targets", &Level::targets)
        .Field("startPosition", &Level::startPosition)
        .Field("objects", &Level::objects)
        .Field("destination", &Level::destination)
        .Field("enableCarArrows", &Level::enableCarArrows)
        .Field("enableBikeArrows", &Level::enableBikeArrows)
        .Field("canUseTraffic", &Level::canUseTraffic)
        .Field("canUsePedestrians", &Level::canUsePedestrians);
}

}  // namespace game
