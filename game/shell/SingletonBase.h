#pragma once
// Turns a scene component into one process-wide instance: the first one created wins and
// survives scene loads; a copy that comes with a reloaded scene removes its own object.
#include <typeinfo>

#include "engine/core/Engine.h"

namespace game {

template <class T>
class SingletonBase : public engine::Component {
public:
    // The registered instance, found in the loaded scenes or created on demand.
    static T* Instance() {
        // 1. Look for an active one when none is registered (a destroyed one counts as none).
        if (!_instance) _instance = engine::FindFirst<T>();
        // 2. Still none: make one on a hidden object that no scene load unloads.
        if (!_instance) {
            engine::Entity* holder = engine::Engine::Current()->CreateHiddenObject(typeid(T).name());
            _instance = holder->Add<T>();
        }
        return _instance.Get();
    }

    // The creation handler.
    void OnCreate() override {
        engine::KeepAcrossLoads(&entity());
        if (_instance && _instance.Get() != static_cast<T*>(this)) {
            engine::Destroy(&entity());
            return;
        }
        _instance = static_cast<T*>(this);
    }

protected:
    static inline engine::Ref<T> _instance;
};

}  // namespace game
