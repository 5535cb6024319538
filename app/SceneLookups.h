#pragma once
// The script driver asks for the same few things every frame (the player, the mission
// controller, the camera rig, the level's end): a walk over every object of the city each
// time. The answers are kept between frames and asked again only once the engine reports
// a change in which objects and components exist or are live.
#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Subsystem.h"

namespace app {

class SceneLookups : public engine::Subsystem {
public:
    // Every component of type T (the live ones, or all with includeInactive), in the order
    // the engine's own lookup gives.
    template <class T>
    std::vector<T*> All(engine::Engine& e, bool includeInactive = false) {
        Entry& entry = entries_[Key{std::type_index(typeid(T)), includeInactive}];
        if (!entry.filled || entry.version != e.StructureVersion() || !AllAlive(entry)) {
            entry.found.clear();
            for (T* c : e.FindAll<T>(includeInactive)) entry.found.emplace_back(c);
            entry.version = e.StructureVersion();
            entry.filled = true;
        }
        std::vector<T*> out;
        out.reserve(entry.found.size());
        for (const engine::Ref<engine::Component>& r : entry.found) out.push_back(static_cast<T*>(r.Get()));
        return out;
    }
    // The first of them, or null.
    template <class T>
    T* First(engine::Engine& e, bool includeInactive = false) {
        const std::vector<T*> all = All<T>(e, includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    // The engine's own kept answers (made on first use).
    static SceneLookups& Of(engine::Engine& e) {
        if (auto* s = e.GetSubsystem<SceneLookups>()) return *s;
        return *e.AddSubsystem(std::make_unique<SceneLookups>());
    }

private:
    struct Key {
        std::type_index type;
        bool includeInactive;
        bool operator<(const Key& o) const { return type != o.type ? type < o.type : includeInactive < o.includeInactive; }
    };
    struct Entry {
        std::uint64_t version = 0;
        bool filled = false;
        std::vector<engine::Ref<engine::Component>> found;
    };
    static bool AllAlive(const Entry& entry) {
        for (const auto& r : entry.found)
            if (!r) return false;
        return true;
    }
    std::map<Key, Entry> entries_;
};

}  // namespace app
