/*
 * Starts a routine on the first run that suspends for destroyDelay, then has the engine destroy
 * the entity it sits on.
 */
#include "game/characters/DestroyObject.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace game {

QW_COMPONENT(DestroyObject) { type.Field("destroyDelay", &DestroyObject::destroyDelay); }

void DestroyObject::OnFirstRun() { StartRoutine(DestroyLater()); }

engine::Routine DestroyObject::DestroyLater() {
    co_await engine::Wait(destroyDelay);
    GetEngine().Destroy(&entity());
}

}  // namespace game
