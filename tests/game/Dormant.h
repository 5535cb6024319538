#pragma once
// A component on an active object that never runs its handlers beyond OnCreate: the tests call
// its operations themselves, one at a time.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"

namespace gametest {

template <class T>
T* Dormant(engine::Engine& engine, const std::string& name) {
    engine::Entity* o = engine.CreateObject(name);
    o->SetLive(false);
    T* c = o->Add<T>();
    c->SetEnabled(false);
    o->SetLive(true);
    return c;
}

}  // namespace gametest
