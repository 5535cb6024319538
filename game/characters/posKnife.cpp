/*
 * Runs a countdown after each frame and copies a position when it expires.
 */
#include "game/characters/posKnife.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace game {

void posKnife::Register(engine::TypeBuilder<posKnife>& type) {
    type.Field("items", &posKnife::items).Field("delay", &posKnife::delay);
}

QW_COMPONENT(posKnife) { posKnife::Register(type); }

void posKnife::OnAfterFrame() {
    delay -= GetEngine().DeltaTime();
    if (delay > 0) return;
    if (engine::Entity* source = items.Get()) transform().SetPosition(source->transform().position());
    // Restarts even when items is empty, so the reference is tried again later.
    delay = 3;
}

}  // namespace game
