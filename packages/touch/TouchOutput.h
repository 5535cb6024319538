#pragma once
// Where a touch control sends what it does: an operation, called by name, of a component
// type on the object with a tag (the player's character, spawned long after the HUD was
// laid out, so it cannot be a reference in the layout file). The object is looked up
// again whenever the one found before is gone or no longer carries the tag.
//   {"targetTag": "Player", "targetType": "CharacterInput", "operation": "OnFireDown"}
#include <string>
#include <string_view>

#include "engine/core/Fields.h"
#include "engine/core/Handle.h"

namespace engine {
class Component;
class Engine;
}  // namespace engine

namespace touch {

struct TouchOutput {
    std::string targetTag = "Player";
    std::string targetType;
    std::string operation;

    static void Describe(engine::RecordBuilder<TouchOutput>& r) {
        r.Field("targetTag", &TouchOutput::targetTag)
            .Field("targetType", &TouchOutput::targetType)
            .Field("operation", &TouchOutput::operation);
    }
    bool Empty() const { return targetType.empty() || operation.empty(); }
};

// Resolves and caches the target component of outputs that share a tag and a type.
class TouchTarget {
public:
    engine::Component* Resolve(engine::Engine& engine, const std::string& tag, const std::string& type);
    // Calls the output's operation with the argument; false when there is no target now.
    bool Send(engine::Engine& engine, const TouchOutput& out, std::string_view argument = {});
    // The target changed since the last Send (a new character): controls re-send state.
    bool Changed() const { return changed_; }

private:
    engine::Ref<engine::Component> cached_;
    bool changed_ = false;
    double nextLookup_ = -1;
};

}  // namespace touch
