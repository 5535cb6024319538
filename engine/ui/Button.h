#pragma once
// A button: reacts to the pointer when a graphic on its object (or below it) is hit, tints
// its target graphic by state (normal, hover, pressed, disabled: hover while the mouse
// rests over it, brighter; pressed, darker), and on press, release and click
// calls the operations its layout binds to it. A binding names a target object of the same
// file, a component type on it and one of that type's operations, with an optional text
// argument; it is checked when the layout loads, so a misspelt name is a load error with
// the file and the place in it, never a button that silently does nothing.
//   {"type": "Button", "onClick": [{"target": "menu", "type": "LevelSelectionMenuListener",
//                                   "operation": "OnClickLevel", "argument": "3"}]}
// Buttons make no sound of their own.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class Entity;
class UiGraphic;

struct UiBinding {
    Ref<Entity> target;
    std::string type;
    std::string operation;
    std::string argument;

    // Empty `type` matches any type; a null `argument` matches any argument.
    bool Matches(std::string_view type, std::string_view operation, const std::string* argument) const;
    // Calls the operation on the target's component of the type; an absent target or
    // component is skipped (false).
    bool Call() const;
};

template <>
struct FieldTraits<UiBinding> {
    static const char* Kind() { return "button binding"; }
    static void Load(UiBinding& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(UiBinding& d, const UiBinding& s, CopyContext& ctx);
    static nlohmann::json Read(const UiBinding& m, PathCursor& c);
};

class Button : public Component {
public:
    bool interactable = true;
    Ref<UiGraphic> targetGraphic;  // tinted by state; empty: the first graphic on this object
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color hoverColor{1.18f, 1.18f, 1.18f, 1};  // brightens (tinted colours are held to 1)
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::vector<UiBinding> onClick;
    std::vector<UiBinding> onPress;
    std::vector<UiBinding> onRelease;

    // Held by at least one pointer right now.
    bool IsPressed() const { return pressCount_ > 0; }
    // The mouse rests over it (and nothing covers it there).
    bool IsHovered() const { return hovered_; }
    // The graphic the state tint applies to.
    UiGraphic* TintTarget() const;
    Color StateColor() const;
    const char* StateName() const;  // "normal", "hover", "pressed" or "disabled"

    // Calls every binding of a list in order (the pointer routing does this; tools may too).
    static void Fire(const std::vector<UiBinding>& bindings);

private:
    friend class UiSystem;
    int pressCount_ = 0;
    bool hovered_ = false;
};

}  // namespace engine
