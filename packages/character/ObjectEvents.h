#pragma once
// Named events raised on one object: the character's parts listen on their own object and
// whoever drives the character raises the event there, without knowing which components
// listen. The event the game uses is "OnAllowGameplayInput" (bool): with false the
// character ignores the player's movement and action input, with true it takes it again.
//
//   auto token = ObjectEvents::Register<bool>(&entity(), "OnAllowGameplayInput",
//                                             [this](bool allow) { ... });
//   ObjectEvents::Execute(player, "OnAllowGameplayInput", false);
//   ObjectEvents::Unregister(token);
//
// Listeners run in registration order. A listener registered with other argument types
// than the raise uses is skipped with a logged error (a programming mistake, not a crash).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"

namespace character {

inline constexpr const char* kAllowGameplayInput = "OnAllowGameplayInput";

class ObjectEvents {
public:
    using Token = std::uint64_t;

    template <class... A>
    static Token Register(engine::Entity* object, std::string name, std::type_identity_t<std::function<void(A...)>> fn) {
        if (!object || !fn) return 0;
        return Add(object, std::move(name), std::any(std::move(fn)));
    }
    static void Unregister(Token token);

    template <class... A>
    static void Execute(engine::Entity* object, std::string_view name, A... args) {
        if (!object) return;
        // The listeners as they are now; each stays alive while it runs, even if it
        // unregisters itself.
        for (const std::shared_ptr<std::any>& handler : Snapshot(object, name)) {
            if (auto* fn = std::any_cast<std::function<void(A...)>>(handler.get())) (*fn)(args...);
            else engine::Log::Error("event " + std::string(name) + " raised on " + object->name +
                                    " with other arguments than a listener takes");
        }
    }

    // Listeners on an object for an event (tests and diagnostics).
    static std::size_t CountFor(const engine::Entity* object, std::string_view name);

private:
    static Token Add(engine::Entity* object, std::string name, std::any fn);
    static std::vector<std::shared_ptr<std::any>> Snapshot(const engine::Entity* object, std::string_view name);
};

// Raises "OnAllowGameplayInput" on the character object.
inline void AllowGameplayInput(engine::Entity* character, bool allow) {
    ObjectEvents::Execute(character, kAllowGameplayInput, allow);
}

}  // namespace character
