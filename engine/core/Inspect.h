#pragma once
// Reading the live game by path, for the script driver and for tests:
//   an object:    .active (own flag) .shown (active in the hierarchy) .name .tag .layer
//                 .position .localPosition .rotation .path, a registered property
//                 (UI modules add .text, .fill, .enabled, .interactable), or a component
//                 type name followed by that component's fields;
//   a component:  .enabled, any registered field, else what its object offers.
#include <functional>
#include <string>

#include "engine/core/Fields.h"

namespace engine {

class Entity;

using ObjectProperty = std::function<nlohmann::json(const Entity&, PathCursor&, bool& handled)>;
// An extra property of objects; `handled` false lets the next provider try.
void RegisterObjectProperty(const std::string& name, ObjectProperty property);

nlohmann::json InspectObject(const Entity* object, PathCursor& cursor);
nlohmann::json InspectComponent(const Component* component, PathCursor& cursor);

}  // namespace engine
