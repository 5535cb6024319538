#pragma once
// The package's hooks are the engine's typed signals.
#include "engine/core/Hook.h"

namespace character {

using HookToken = engine::HookToken;
template <class... Args>
using Hook = engine::Hook<Args...>;
template <class... Args>
using ScopedHook = engine::ScopedHook<Args...>;

}  // namespace character
