/*
 * Keeps a single table of listeners for all objects and events, matched by object handle and event
 * name. Add appends an entry and Unregister removes it by token. A raise works on a copy of the
 * matching handlers, so a handler may add or remove listeners while it runs.
 */
#include "packages/character/ObjectEvents.h"


namespace character {

namespace {
struct Listener {
    ObjectEvents::Token token;
    engine::handles::Id object;
    std::string name;
    std::shared_ptr<std::any> fn;  // shared: a raise in progress keeps its listeners alive
};

std::vector<Listener>& Listeners() {
    static std::vector<Listener> listeners;
    return listeners;
}
ObjectEvents::Token& LastToken() {
    static ObjectEvents::Token t = 0;
    return t;
}
bool Same(engine::handles::Id a, engine::handles::Id b) { return a.index == b.index && a.generation == b.generation; }
}  // namespace

ObjectEvents::Token ObjectEvents::Add(engine::Entity* object, std::string name, std::any fn) {
    // Counting up before use makes the first token 1 and keeps 0 free to mean not registered,
    // which Unregister ignores.
    const Token token = ++LastToken();
    Listeners().push_back({token, object->HandleId(), std::move(name), std::make_shared<std::any>(std::move(fn))});
    return token;
}

void ObjectEvents::Unregister(Token token) {
    if (token == 0) return;
    std::erase_if(Listeners(), [token](const Listener& l) { return l.token == token; });
}

// Table order is registration order, and the copy keeps it. A listener removed during a raise can
// still be called by that raise; one added then waits for the next.
std::vector<std::shared_ptr<std::any>> ObjectEvents::Snapshot(const engine::Entity* object, std::string_view name) {
    std::vector<std::shared_ptr<std::any>> out;
    auto& listeners = Listeners();
    // Drop listeners of objects that are gone, so the table never grows with dead entries.
    std::erase_if(listeners, [](const Listener& l) { return engine::handles::Resolve(l.object) == nullptr; });
    const engine::handles::Id id = object->HandleId();
    for (const Listener& l : listeners)
        if (Same(l.object, id) && l.name == name) out.push_back(l.fn);
    return out;
}

std::size_t ObjectEvents::CountFor(const engine::Entity* object, std::string_view name) {
    if (!object) return 0;
    std::size_t n = 0;
    for (const Listener& l : Listeners())
        if (Same(l.object, object->HandleId()) && l.name == name) ++n;
    return n;
}

}  // namespace character
