/*
 * Turns a path into JSON read from live objects, taking one segment at a time from a shared
 * cursor. InspectObject tries its own names and the registered properties first, then component
 * types and child objects, and hands the rest of the path on. InspectComponent falls back to the
 * owning object for a name it does not know, so the two can call each other until the path ends or
 * fails.
 */
#include "engine/core/Inspect.h"

#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
// Built on the first call, so a property can be registered while static objects are still being
// set up, in whatever order the sources start.
std::map<std::string, std::vector<ObjectProperty>>& Properties() {
    static std::map<std::string, std::vector<ObjectProperty>> props;
    return props;
}
// How many whole components are being listed around this read. A whole component lists its
// own fields; a component it refers to shows only its kind and object, so references that
// form a loop (a HUD and its mission controller) end.
int g_wholeComponentDepth = 0;

nlohmann::json End(nlohmann::json value, PathCursor& c) { return detail::ReadScalarEnd(value, c); }
nlohmann::json VecAt(const Vec3& v, PathCursor& c) { return ReadVector(&v.x, 3, c); }
}  // namespace

void RegisterObjectProperty(const std::string& name, ObjectProperty property) {
    Properties()[name].push_back(std::move(property));
}

nlohmann::json InspectObject(const Entity* o, PathCursor& c) {
    if (!o || !o->Alive()) return c.AtEnd() ? nlohmann::json(nullptr) : c.Fail("the object is gone");
    if (c.AtEnd())
        return {{"name", o->name}, {"active", o->liveSelf()}, {"shown", o->IsLive()}, {"tag", o->tag}};
    const std::string seg = c.Next();
    if (seg == "active") return End(o->liveSelf(), c);
    if (seg == "shown") {
        // Providers of "shown" go ahead of the plain hierarchy flag, which answers only when none
        // of them handles the read.
        if (auto it = Properties().find("shown"); it != Properties().end())
            for (auto& p : it->second) {
                bool handled = false;
                nlohmann::json v = p(*o, c, handled);
                if (handled) return v;
            }
        return End(o->IsLive(), c);
    }
    if (seg == "name") return End(o->name, c);
    if (seg == "tag") return End(o->tag, c);
    if (seg == "layer") return End(o->layer, c);
    if (seg == "path") return End(o->Path(), c);
    if (seg == "position") return VecAt(o->transform().position(), c);
    if (seg == "localPosition") return VecAt(o->transform().localPosition(), c);
    if (seg == "rotation") return VecAt(o->transform().eulerAngles(), c);
    if (seg == "childCount") return End(o->transform().ChildCount(), c);
    if (auto it = Properties().find(seg); it != Properties().end())
        for (auto& p : it->second) {
            // The flag starts false for each provider. The first to set it ends the search; the
            // values of those before it are dropped.
            bool handled = false;
            nlohmann::json v = p(*o, c, handled);
            if (handled) return v;
        }
    if (const TypeInfo* type = TypeRegistry::Find(seg)) {
        const Component* comp = o->Get(*type);
        if (!comp) return c.Fail("object '" + o->name + "' has no " + seg);
        return InspectComponent(comp, c);
    }
    // Children come last, so a child that shares its name with a property or a component type
    // cannot be reached by that name here.
    if (Entity* child = o->transform().Find(seg)) return InspectObject(child, c);
    return c.Fail("object '" + o->name + "' has no property, component or child '" + seg + "'");
}

nlohmann::json InspectComponent(const Component* comp, PathCursor& c) {
    if (!comp || !comp->Alive()) return c.AtEnd() ? nlohmann::json(nullptr) : c.Fail("the component is gone");
    const TypeInfo* type = comp->Type();
    if (c.AtEnd()) {
        if (g_wholeComponentDepth > 0)
            return {{"type", type ? type->name : std::string("?")}, {"object", comp->entity().Path()}};
        // Counting down in a destructor means an exception from a field's read cannot leave later
        // reads stuck in the short form.
        struct Nest {
            Nest() { ++g_wholeComponentDepth; }
            ~Nest() { --g_wholeComponentDepth; }
        } nest;
        nlohmann::json out = nlohmann::json::object();
        out["enabled"] = comp->enabled();
        if (type)
            type->ForEachField([&](const TypeInfo& declaring, const FieldInfo& f) {
                std::vector<std::string> none;
                PathCursor end(none);
                // The declaring type converts the pointer, since an inherited field belongs to a
                // base part of the component. A static field has no owner to pass.
                out[f.name] = f.read(f.isStatic ? nullptr : declaring.toConstOwner(comp), end);
            });
        return out;
    }
    // Only peeked at: a name that is no field stays in the cursor, so that InspectObject can take
    // it at the end.
    const std::string& seg = c.Peek();
    if (seg == "enabled") {
        c.Next();
        return End(comp->enabled(), c);
    }
    if (type) {
        const TypeInfo* declaringType = nullptr;
        const FieldInfo* field = nullptr;
        type->ForEachField([&](const TypeInfo& declaring, const FieldInfo& f) {
            if (!field && f.name == seg) {
                field = &f;
                declaringType = &declaring;
            }
        });
        if (field) {
            c.Next();
            return field->read(field->isStatic ? nullptr : declaringType->toConstOwner(comp), c);
        }
    }
    return InspectObject(&comp->entity(), c);
}

}  // namespace engine
