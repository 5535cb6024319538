/*
 * Does the part of field loading and reading that needs no templates: error messages with their
 * paths, number lists, colours and references. Loading goes on after a problem, and each one is
 * added to the context with file, path and message. A reference to an id waits in a queue until
 * RunFixups, since its object may come later in the file, while a template reference is resolved
 * at once. Reading reports trouble through the cursor instead.
 */
#include "engine/core/Fields.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Engine.h"

namespace engine {

std::string LoadContext::Path() const {
    std::string p;
    // The segments objects, 2 and name give "/objects/2/name". With nothing pushed the result is
    // "/", which LoadObjectReference counts on when it strips a prefix.
    for (const auto& s : path_) p += "/" + s;
    return p.empty() ? "/" : p;
}

void LoadContext::Error(std::string_view message) { ErrorAt(Path(), message); }

void LoadContext::ErrorAt(const std::string& path, std::string_view message) {
    errors_.push_back(file_ + ": " + path + ": " + std::string(message));
}

void LoadContext::RunFixups() {
    // Fix-ups may add fix-ups (a template loaded on the way); run until none are left.
    for (std::size_t i = 0; i < fixups_.size(); ++i) {
        // Moved out before the call, because a fix-up that calls Later can make the vector
        // reallocate while the function is still running. The loop uses an index for the same
        // reason: iterators would not survive.
        auto fn = std::move(fixups_[i]);
        fn(*this);
    }
    fixups_.clear();
}

std::string JsonKindName(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::string: return "the text " + j.dump();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "the number " + j.dump();
        case nlohmann::json::value_t::array: return "a list";
        case nlohmann::json::value_t::object: return "an object";
        default: return "an unreadable value";
    }
}

bool LoadNumbers(const nlohmann::json& j, float* out, std::size_t n, LoadContext& ctx, const char* what) {
    // All elements are checked before the first write, so on failure out keeps its former values.
    if (!j.is_array() || j.size() != n || !std::all_of(j.begin(), j.end(), [](const auto& e) { return e.is_number(); })) {
        ctx.Error(std::string("expected ") + what + ", got " + JsonKindName(j) + (j.is_array() ? " " + j.dump() : std::string()));
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}

nlohmann::json ReadVector(const float* v, std::size_t n, PathCursor& c) {
    static const char* names[] = {"x", "y", "z", "w"};
    if (c.AtEnd()) {
        nlohmann::json out = nlohmann::json::array();
        for (std::size_t i = 0; i < n; ++i) out.push_back(v[i]);
        return out;
    }
    const std::string& seg = c.Next();
    // Accepts a letter or an index, so "y" and "1" both pick the second number. n may be 4 at
    // most, the length of names.
    for (std::size_t i = 0; i < n; ++i)
        if (seg == names[i] || seg == std::to_string(i)) return c.AtEnd() ? nlohmann::json(v[i]) : c.Fail("nothing below a number");
    return c.Fail("'" + seg + "' is not a component of a vector (x, y, z)");
}

void FieldTraits<Color>::Load(Color& m, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r, g, b, a = 255;
        // The length is checked as well, since sscanf would ignore extra text after the last pair.
        // "#ff8000" gives r = 1, g = 128 / 255 or about 0.5, b = 0 and, from the default of 255, a
        // = 1.
        if ((s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
            (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4)) {
            m = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
            return;
        }
    } else if (j.is_array() && (j.size() == 3 || j.size() == 4) &&
               std::all_of(j.begin(), j.end(), [](const auto& e) { return e.is_number(); })) {
        m = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.f};
        return;
    }
    ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] from 0 to 1, got " + JsonKindName(j));
}

Entity* ResolveTemplateReference(const nlohmann::json& j, LoadContext& ctx) {
    // j must be an object that has this key, because operator[] on a const json cannot add a
    // missing one.
    const std::string path = j["template"].is_string() ? j["template"].get<std::string>() : std::string();
    if (path.empty()) {
        ctx.Error("\"template\" needs a resource path such as \"Menus/MainMenu\"");
        return nullptr;
    }
    Engine* engine = ctx.GetEngine();
    if (!engine) {
        ctx.Error("templates cannot be referenced here");
        return nullptr;
    }
    std::string why;
    Entity* t = engine->LoadTemplate(path, ctx.templateStack, &why);
    if (!t) ctx.Error(why);
    return t;
}

void LoadObjectReference(const nlohmann::json& j, LoadContext& ctx, std::function<void(Entity*, LoadContext&)> assign) {
    if (j.is_null()) return;
    if (j.is_object() && j.size() == 1 && j.contains("template")) {
        if (Entity* t = ResolveTemplateReference(j, ctx)) assign(t, ctx);
        return;
    }
    if (!j.is_string() && !j.is_number_integer()) {
        ctx.Error("expected an object id, {\"template\": \"Path\"} or null, got " + JsonKindName(j));
        return;
    }
    // Ids are compared as text, so the number 12 and the text "12" name the same object.
    const std::string id = j.is_string() ? j.get<std::string>() : std::to_string(j.get<long long>());
    // Taken now, because the context's path will have moved on by the time the fix-up runs.
    const std::string where = ctx.Path();
    ctx.Later([id, where, assign = std::move(assign)](LoadContext& c) {
        auto it = c.Ids().find(id);
        if (it == c.Ids().end()) {
            c.ErrorAt(where, "no object with id '" + id + "' in this file (dangling reference)");
            return;
        }
        // Messages from the assignment belong to the field, not to wherever fix-ups run.
        LoadContext probe(c.GetEngine(), c.File());
        assign(it->second, probe);
        for (const auto& e : probe.Errors()) {
            // probe has an empty path, so its messages start with the file and "/". That part is
            // cut off before ErrorAt puts the file and the real path in front.
            const std::string prefix = probe.File() + ": /: ";
            c.ErrorAt(where, e.rfind(prefix, 0) == 0 ? e.substr(prefix.size()) : e);
        }
    });
}

namespace detail {
void ReportMissingComponent(const Entity* o, LoadContext& ctx) {
    ctx.Error("object '" + o->name + "' has no component of the referenced kind");
}

nlohmann::json ReadScalarEnd(const nlohmann::json& value, PathCursor& cursor) {
    if (!cursor.AtEnd()) return cursor.Fail("'" + cursor.Peek() + "': nothing below a plain value");
    return value;
}
}  // namespace detail

}  // namespace engine
