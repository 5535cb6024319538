/*
 * Loads, checks, copies, reads and runs the bindings that tie a button to component operations,
 * and works out the button's state and tint. Load reports bad names through the load context and
 * puts off the check of the target's component until the objects exist. Call then looks everything
 * up again by name, because the target may have gone since. Pressed and hovered state is only read
 * here; UiSystem is the friend class that can set it.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiGraphic.h"

namespace engine {
namespace {

// Counts the single-letter inserts, removals and swaps that turn one name into the other, ignoring
// ASCII case: "OnClik" to "OnClick" is 1, "onclick" to "OnClick" is 0.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row stands in for the whole table, so the value up and to the left has to be saved
        // before it is overwritten; `up` hands it on to the next column.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// "(did you mean 'X'?)" for a near operation name, or the list of what there is.
std::string OperationHint(const TypeInfo& type, std::string_view wanted) {
    std::string best, all;
    std::size_t bestDistance = SIZE_MAX;
    int count = 0;
    // Operations inherited from base types count too, and the type's own come first, so they win a
    // tie in distance.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const auto& op : t->operations) {
            const std::size_t d = EditDistance(op.name, wanted);
            if (d < bestDistance) {
                bestDistance = d;
                best = op.name;
            }
            // Lists at most 12 names but goes on counting, so the end of the function knows
            // whether to add the dots.
            if (count++ < 12) all += (all.empty() ? "" : ", ") + op.name;
        }
    if (count == 0) return " (it has no operations)";
    // Longer names may be further off: 12 letters allow a distance of 4, while anything up to 8
    // letters allows 2.
    if (bestDistance <= std::max<std::size_t>(2, wanted.size() / 3)) return " (did you mean '" + best + "'?)";
    return " (it has " + all + (count > 12 ? ", ..." : "") + ")";
}

}  // namespace

QW_COMPONENT(Button) {
    type.Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("hoverColor", &Button::hoverColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("onClick", &Button::onClick)
        .Field("onPress", &Button::onPress)
        .Field("onRelease", &Button::onRelease);
}

// ---- bindings ----------------------------------------------------------------------------

bool UiBinding::Matches(std::string_view t, std::string_view op, const std::string* arg) const {
    return (t.empty() || type == t) && operation == op && (!arg || argument == *arg);
}

// False means the target, type or component was not found, or is whatever CallOperation returned.
bool UiBinding::Call() const {
    Entity* o = target.Get();
    if (!o) return false;
    const TypeInfo* t = TypeRegistry::Find(type);
    if (!t) return false;
    Component* c = o->Get(*t);
    if (!c) return false;
    return Engine::CallOperation(*c, operation, argument);
}

void FieldTraits<UiBinding>::Load(UiBinding& m, const nlohmann::json& j, LoadContext& ctx) {
    // Starts from an empty binding, so keys absent from the JSON don't keep values from an earlier
    // load.
    m = UiBinding{};
    if (!j.is_object()) {
        ctx.Error("expected a binding {\"target\": id, \"type\": ..., \"operation\": ..., \"argument\": ...}, got " +
                  JsonKindName(j));
        return;
    }
    bool hasTarget = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        // Push and Pop must stay paired around each key, since the path at the time of an error
        // tells where it is.
        ctx.Push(key);
        if (key == "target") {
            if (v.is_null()) {
                ctx.Error("a binding needs a target object (the id of an object of this file)");
            } else {
                // Set before the reference is loaded, so it means that a target was given, not
                // that it resolved.
                hasTarget = true;
                FieldTraits<Ref<Entity>>::Load(m.target, v, ctx);
            }
        } else if (key == "type" || key == "operation") {
            std::string& field = key == "type" ? m.type : m.operation;
            if (v.is_string()) field = v.get<std::string>();
            else ctx.Error("expected a text, got " + JsonKindName(v));
        } else if (key == "argument") {
            // Numbers and true/false read as their text, as the operation receives them.
            if (v.is_string()) m.argument = v.get<std::string>();
            else if (v.is_number_integer() || v.is_boolean()) m.argument = v.dump();
            else if (!v.is_null()) ctx.Error("expected a text argument, got " + JsonKindName(v));
        } else {
            ctx.Error("unknown key '" + key + "' of a binding (target, type, operation, argument)");
        }
        ctx.Pop();
    }
    if (!hasTarget && !j.contains("target")) ctx.Error("a binding needs \"target\": the id of the object whose component it calls");

    const TypeInfo* type = nullptr;
    if (m.type.empty()) {
        // Reports only an absent or empty name; a value of the wrong kind already had its error in
        // the loop above. The operation check below does the same.
        if (!j.contains("type") || j["type"].is_string())
            ctx.Error("a binding needs \"type\": the component type whose operation it calls");
    } else if (!(type = TypeRegistry::Find(m.type))) {
        ctx.Push("type");
        std::string msg = "unknown component type '" + m.type + "'";
        if (const std::string near = TypeRegistry::Closest(m.type); !near.empty()) msg += " (did you mean '" + near + "'?)";
        ctx.Error(msg);
        ctx.Pop();
    }
    if (type) {
        const OperationInfo* op = nullptr;
        if (m.operation.empty()) {
            if (!j.contains("operation") || j["operation"].is_string())
                ctx.Error("a binding needs \"operation\": the name of an operation of " + m.type);
        } else if (!(op = type->FindOperation(m.operation))) {
            ctx.Push("operation");
            ctx.Error(m.type + " has no operation '" + m.operation + "'" + OperationHint(*type, m.operation));
            ctx.Pop();
        } else if (!op->takesArgument && !m.argument.empty()) {
            ctx.Push("argument");
            ctx.Error(m.type + "." + m.operation + " takes no argument, got '" + m.argument + "'");
            ctx.Pop();
        }
    }
    // Once every object of the file exists: the target must carry the component.
    if (type && hasTarget) {
        const std::string where = ctx.Path() + "/target";
        // The binding is captured by reference, so it must stay at the same address until this
        // check runs. The path is copied beforehand because the context will have moved on by
        // then. A target that doesn't resolve is passed over here.
        ctx.Later([&m, type, where](LoadContext& c) {
            const Entity* o = m.target.Get();
            if (o && !o->Get(*type)) c.ErrorAt(where, "object '" + o->name + "' has no " + type->name + " component");
        });
    }
}

// The target goes through the reference's own Copy with the context, while the names are plain
// text and are simply assigned.
void FieldTraits<UiBinding>::Copy(UiBinding& d, const UiBinding& s, CopyContext& ctx) {
    FieldTraits<Ref<Entity>>::Copy(d.target, s.target, ctx);
    d.type = s.type;
    d.operation = s.operation;
    d.argument = s.argument;
}

// With no path left it returns the whole binding, the target as its object's path or null;
// otherwise the next segment picks one member.
nlohmann::json FieldTraits<UiBinding>::Read(const UiBinding& m, PathCursor& c) {
    if (c.AtEnd()) {
        const Entity* o = m.target.Get();
        return {{"target", o ? nlohmann::json(o->Path()) : nlohmann::json(nullptr)},
                {"type", m.type},
                {"operation", m.operation},
                {"argument", m.argument}};
    }
    const std::string& seg = c.Next();
    if (seg == "target") return FieldTraits<Ref<Entity>>::Read(m.target, c);
    if (seg == "type") return detail::ReadScalarEnd(m.type, c);
    if (seg == "operation") return detail::ReadScalarEnd(m.operation, c);
    if (seg == "argument") return detail::ReadScalarEnd(m.argument, c);
    return c.Fail("a binding has no '" + seg + "' (target, type, operation, argument)");
}

// ---- button ------------------------------------------------------------------------------

UiGraphic* Button::TintTarget() const {
    if (UiGraphic* g = targetGraphic.Get()) return g;
    return entity().Get<UiGraphic>();
}

Color Button::StateColor() const {
    // The order is the priority: disabled beats pressed, and pressed beats hover. StateName must
    // keep the same order, or the name and the tint would disagree.
    if (!interactable) return disabledColor;
    if (IsPressed()) return pressedColor;
    if (hovered_) return hoverColor;
    return normalColor;
}

const char* Button::StateName() const {
    if (!interactable) return "disabled";
    if (IsPressed()) return "pressed";
    if (hovered_) return "hover";
    return "normal";
}

// Results are ignored, so a binding whose target has gone doesn't stop those after it. Bindings
// appended during the run are called in the same run.
void Button::Fire(const std::vector<UiBinding>& bindings) {
    // An operation may change the list it was called from (or hide the button): take each
    // binding by value and re-check the bound on every step.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const UiBinding b = bindings[i];
        b.Call();
    }
}

}  // namespace engine
