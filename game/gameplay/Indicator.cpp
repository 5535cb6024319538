#include "game/gameplay/Indicator.h"

#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace game {

void Indicator::OnFrame() {
    // A destroyed target reads as none: the marker keeps the way it last faced.
    if (engine::Entity* t = target.Get()) transform().LookAt(t->transform().position(), engine::kUp);
}

QW_COMPONENT(Indicator) { type.Field("target", &Indicator::target); }

}  // namespace game
