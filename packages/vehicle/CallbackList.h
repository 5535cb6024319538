#pragma once
// Callbacks the packages call back into, in registration order: the engine's typed signal
// under the names the traffic code uses. A callback may remove itself (or others) while
// the list is being called; one added then waits for the next call.
#include <cstdint>
#include <utility>

#include "engine/core/Hook.h"

namespace vehicle {

using CallbackToken = engine::HookToken;

template <class... Args>
class CallbackList : public engine::Hook<Args...> {
public:
    using Fn = typename engine::Hook<Args...>::Fn;

    // Never 0; an empty function is refused (token 0).
    CallbackToken Add(Fn fn) { return fn ? this->Subscribe(std::move(fn)) : 0; }
    bool Remove(CallbackToken token) { return this->Unsubscribe(token); }
    void Call(Args... args) { this->Raise(args...); }
};

}  // namespace vehicle
