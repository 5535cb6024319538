#pragma once
// The touch controls' notifications are the engine's typed signals.
#include "engine/core/Hook.h"

namespace touch {

using SignalToken = engine::HookToken;
template <class... Args>
using Signal = engine::Hook<Args...>;
template <class... Args>
using ScopedSignal = engine::ScopedHook<Args...>;

}  // namespace touch
