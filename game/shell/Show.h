#pragma once
// Screens, panels, control sets and markers are shown and hidden only by switching their
// objects active or inactive; an absent reference is skipped and the flow goes on.
#include "engine/core/Entity.h"

namespace game {

inline void SetLive(const engine::Ref<engine::Entity>& o, bool active) {
    if (engine::Entity* g = o.Get()) g->SetLive(active);
}

}  // namespace game
