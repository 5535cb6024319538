#pragma once
// Screens, panels, control sets and markers are shown and hidden only by switching their
// objects active or inactive; an absent reference is skipped and the flow goes on.
#include "engine/core/GameObject.h"

namespace game {

inline void SetActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (engine::GameObject* g = o.Get()) g->SetActive(active);
}

}  // namespace game
