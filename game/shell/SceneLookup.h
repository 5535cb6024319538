#pragma once
// The menu screens and popups are built once and live for the whole run, while the ad
// components they call belong to the scene on show (the menu scene, the gameplay scene) and
// go with it. A reference taken at a screen's first start is therefore gone after the first
// scene change; these components are looked up again in the current scene when that happens.
#include "engine/core/Engine.h"
#include "engine/core/Handle.h"

namespace game {

template <class T>
T* InCurrentScene(engine::Ref<T>& ref) {
    if (!ref) ref = engine::FindFirst<T>();
    return ref.Get();
}

}  // namespace game
