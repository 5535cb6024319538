/*
 * Sends a control's action to a component found by tag and type name. Send resolves the target
 * through a cached handle, then calls the operation by name with the argument.
 */
#include "packages/touch/TouchOutput.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"

namespace touch {

engine::Component* TouchTarget::Resolve(engine::Engine& engine, const std::string& tag, const std::string& type) {
    // Cleared on each call, so Changed() holds only until the next Resolve.
    changed_ = false;
    if (engine::Component* c = cached_.Get(); c && c->entity().HasTag(tag) && c->entity().IsLive())
        return c;
    // Looked for at most a few times a second while there is nothing to find.
    if (engine.Time() < nextLookup_ && !cached_) return nullptr;
    // Set before the search, so a failed one also starts the quarter-second wait; a cached
    // component that merely lost its tag is replaced without waiting.
    nextLookup_ = engine.Time() + 0.25;
    const engine::TypeInfo* info = engine::TypeRegistry::Find(type);
    engine::Component* found = nullptr;
    if (info)
        for (engine::Entity* o : engine.FindAllTagged(tag))
            if (engine::Component* c = o->Get(*info)) {
                found = c;
                break;
            }
    changed_ = found && found != cached_.Get();
    cached_ = found;
    return found;
}

bool TouchTarget::Send(engine::Engine& engine, const TouchOutput& out, std::string_view argument) {
    if (out.Empty()) return false;
    engine::Component* c = Resolve(engine, out.targetTag, out.targetType);
    if (!c) return false;
    return engine::Engine::CallOperation(*c, out.operation, argument);
}

}  // namespace touch
