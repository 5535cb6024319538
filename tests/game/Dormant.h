#pragma once
// A component on an active object that never runs its handlers beyond Awake: the tests call
// its operations themselves, one at a time.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace gametest {

template <class T>
T* Dormant(engine::Engine& engine, const std::string& name) {
    engine::GameObject* o = engine.CreateObject(name);
    o->SetActive(false);
    T* c = o->AddComponent<T>();
    c->SetEnabled(false);
    o->SetActive(true);
    return c;
}

}  // namespace gametest
