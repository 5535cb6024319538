/*
 * Turns JSON text into entities. The text is parsed into a document, SceneObjects or
 * TemplateObject picks out the part that describes objects, and BuildObject walks it recursively,
 * creating, cloning or reopening an entity and filling it from its keys. Problems in the content
 * are collected in the LoadContext instead of being thrown, and loading goes on past a bad key so
 * that one pass can report several; FormatErrors joins them. The context also tracks where in the
 * document the loader is, so a Push must be matched by a Pop on every way out, and it holds the
 * ids given to objects.
 */
#include "engine/content/ContentLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace engine::content {
namespace {

// Converts a byte offset into a position counted from 1. For "a\nbc" and offset 3 the result is
// "2:2". Columns count bytes, so a character of several UTF-8 bytes moves the column by more than
// one.
std::string LineColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return std::to_string(line) + ":" + std::to_string(col);
}

// BuildObject compares this with the levels already open: starting from 0, 256 nested objects are
// built and the 257th is refused.
constexpr int kMaxObjectDepth = 256;

bool IsObject(const nlohmann::json& j, LoadContext& ctx, const char* what) {
    if (j.is_object()) return true;
    ctx.Error(std::string("expected ") + what + ", got " + JsonKindName(j));
    return false;
}

// Keys that are absent leave that part of the transform alone, so an instance keeps its template's
// rotation when only "position" is given.
void LoadTransform(Entity& o, const nlohmann::json& t, LoadContext& ctx) {
    if (!IsObject(t, ctx, "a transform object")) return;
    for (auto it = t.begin(); it != t.end(); ++it) {
        ctx.Push(it.key());
        if (it.key() == "position") {
            Vec3 p{};
            // LoadNumbers fills three numbers from the address of x, so x, y and z must lie next
            // to each other in Vec3. The setter runs only on success; a bad value leaves the old
            // position.
            if (LoadNumbers(it.value(), &p.x, 3, ctx, "[x, y, z]")) o.transform().SetLocalPosition(p);
        } else if (it.key() == "rotation") {
            Vec3 e{};
            if (LoadNumbers(it.value(), &e.x, 3, ctx, "Euler angles [x, y, z] in degrees")) o.transform().SetLocalEulerAngles(e);
        } else if (it.key() == "scale") {
            Vec3 s{};
            // A single number scales all axes alike: 2 becomes {2, 2, 2}.
            if (it.value().is_number()) {
                const float k = it.value().get<float>();
                o.transform().SetLocalScale({k, k, k});
            } else if (LoadNumbers(it.value(), &s.x, 3, ctx, "[x, y, z] or one number")) {
                o.transform().SetLocalScale(s);
            }
        } else {
            ctx.Error("unknown transform key '" + it.key() + "' (position, rotation, scale)");
        }
        ctx.Pop();
    }
}

// The parts of an instance are named by the instance's id and their object names below it
// ("car/Body/MirrorL"), so the components and children added beside "instance" can point
// into the copy. A name that two siblings share names neither of them (nor anything below),
// and an id the file gives itself keeps its meaning.
void RegisterInstanceParts(const Entity& object, const std::string& prefix, LoadContext& ctx) {
    const auto& children = object.transform().Children();
    for (Entity* child : children) {
        // The count includes the child itself, so 1 means the name is unique among its siblings.
        const auto sameName = std::count_if(children.begin(), children.end(),
                                            [&](const Entity* c) { return c->name == child->name; });
        if (sameName != 1 || child->name.empty()) continue;
        const std::string path = prefix + "/" + child->name;
        // emplace does not replace an entry that exists, which is what lets an id already given by
        // the file win over a part's path.
        ctx.Ids().emplace(path, child);
        RegisterInstanceParts(*child, path, ctx);
    }
}

// The type is settled before anything is added, so an unknown type leaves the entity untouched.
// After that the component stays, even if some of its fields are reported as wrong.
void LoadComponent(Engine& engine, Entity& o, const nlohmann::json& c, LoadContext& ctx) {
    (void)engine;
    if (!IsObject(c, ctx, "a component object")) return;
    auto typeIt = c.find("type");
    if (typeIt == c.end() || !typeIt->is_string()) {
        ctx.Error("a component needs \"type\": the name of a component type");
        return;
    }
    const std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || !type->create) {
        ctx.Push("type");
        std::string msg = "unknown component type '" + typeName + "'";
        if (type && !type->create) msg = "component type '" + typeName + "' cannot be created (it is a base type)";
        else if (const std::string near = TypeRegistry::Closest(typeName); !near.empty()) msg += " (did you mean '" + near + "'?)";
        ctx.Error(msg);
        ctx.Pop();
        return;
    }
    Component* component = o.Add(*type);
    for (auto it = c.begin(); it != c.end(); ++it) {
        const std::string& key = it.key();
        // "type" and "enabled" are taken by the loader itself, so a component field with either
        // name could not be set from content.
        if (key == "type") continue;
        ctx.Push(key);
        if (key == "enabled") {
            if (it.value().is_boolean()) component->SetEnabled(it.value().get<bool>());
            else ctx.Error("expected true or false, got " + JsonKindName(it.value()));
        } else {
            bool found = false;
            type->ForEachField([&](const TypeInfo& declaring, const FieldInfo& f) {
                // The walk over the fields has no early exit; `found` makes the first match count
                // and skips the rest.
                if (found || f.name != key) return;
                found = true;
                if (f.isStatic || !f.load) {
                    ctx.Error("field '" + key + "' of " + typeName + " is not set from content");
                    return;
                }
                // The field may be declared by a base type, and its loader expects a pointer to
                // that type, so the component is converted to the declaring type first.
                f.load(declaring.toOwner(component), it.value(), ctx);
            });
            if (!found) ctx.Error("unknown field '" + key + "' of " + typeName);
        }
        ctx.Pop();
    }
}

}  // namespace

// Returns nothing on failure and describes it in `error` if that is given. parse_error derives
// from json::exception, so its handler has to come first or the position would be lost.
std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& label, std::string* error) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1 and LineColumn takes an offset from 0, hence the
        // subtraction; a byte of 0 is kept from wrapping around.
        if (error) {
            std::string what = e.what();
            // Drops the library's bracketed exception id in front of the readable part.
            if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
            *error = label + ":" + LineColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what;
        }
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        // Well-formed text the parser still refuses, such as a number too large for a double.
        if (error) {
            std::string what = e.what();
            if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
            *error = label + ": " + what;
        }
        return std::nullopt;
    }
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string* error) {
    // Binary mode keeps line endings as they are in the file, so the byte offsets in parse errors
    // match it. An empty file gives empty text, which ParseJson reports as an error.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + ": cannot be read (missing or not accessible)";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseJson(ss.str(), file.string(), error);
}

// Returns null when there is no entity to fill: wrong kind of value, too deep, or an "instance" or
// "part" that did not resolve. Otherwise it returns the entity even if some of its keys were
// reported, so a non-null result does not mean the content was free of errors.
Entity* BuildObject(Engine& engine, const nlohmann::json& j, Entity* parent, LoadContext& ctx) {
    if (!IsObject(j, ctx, "an object")) return nullptr;
    // Each level of children is a level of this recursion (and of every walk over the tree
    // later): a chain far deeper than any scene needs is refused before it runs out of stack.
    if (ctx.objectDepth >= kMaxObjectDepth) {
        ctx.Error("objects are nested more than " + std::to_string(kMaxObjectDepth) +
                  " deep (children inside children); the deeper ones are left out");
        return nullptr;
    }
    // A guard object lowers the depth again on each of the returns below, so siblings do not add
    // to each other's depth.
    struct DepthStep {
        int& depth;
        explicit DepthStep(int& d) : depth(++d) {}
        ~DepthStep() { --depth; }
    } step(ctx.objectDepth);
    Entity* o = nullptr;
    if (auto inst = j.find("instance"); inst != j.end()) {
        // A copy of a template, placed and renamed by the keys beside "instance".
        ctx.Push("instance");
        Entity* tmpl = nullptr;
        // The path is wrapped as {"template": path}, the form of reference handed to
        // ResolveTemplateReference.
        if (inst->is_string()) tmpl = ResolveTemplateReference(nlohmann::json{{"template", *inst}}, ctx);
        else ctx.Error("expected a template path, got " + JsonKindName(*inst));
        ctx.Pop();
        if (!tmpl) return nullptr;
        o = engine.CloneForLoad(tmpl, parent);
    } else if (auto part = j.find("part"); part != j.end()) {
        // An object the parent already has (a part of an instance), given more components and
        // children by the keys beside "part" instead of a new object.
        ctx.Push("part");
        // The tests run in order and only the last one assigns `o`, so a null `o` afterwards means
        // that one of them has reported an error.
        if (!part->is_string() || part->get<std::string>().empty())
            ctx.Error("expected the path of a part such as \"Body/Mirror\", got " + JsonKindName(*part));
        else if (!parent) ctx.Error("only an object inside another names one of its parts");
        else if (!(o = parent->transform().Find(part->get<std::string>())))
            ctx.Error("'" + parent->name + "' has no part '" + part->get<std::string>() + "'");
        ctx.Pop();
        if (!o) return nullptr;
    } else {
        // A "name" of the wrong kind falls back to "Entity" here and is reported in the loop
        // below.
        const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "Entity";
        o = engine.NewObjectForLoad(name, parent);
    }
    // nlohmann::json keeps keys sorted, so they come in alphabetical order whatever the file says:
    // "children" and "components" are handled before "id", and "transform" last. Objects added
    // beside "instance" therefore exist, with their own ids registered, before the parts of the
    // instance are named.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        ctx.Push(key);
        const nlohmann::json& v = it.value();
        if (key == "instance" || key == "part") {
            // With both keys present "instance" was the one used; the clash is reported here,
            // once.
            if (key == "part" && j.contains("instance")) ctx.Error("\"part\" and \"instance\" exclude each other");
            // handled above
        } else if (key == "name") {
            if (v.is_string()) o->name = v.get<std::string>();
            else ctx.Error("expected a text, got " + JsonKindName(v));
        } else if (key == "id") {
            if (!v.is_string() && !v.is_number_integer()) {
                ctx.Error("expected a text or whole number id, got " + JsonKindName(v));
            } else {
                // Ids are compared as text, so 7 and "7" are the same id and clash.
                const std::string id = v.is_string() ? v.get<std::string>() : std::to_string(v.get<long long>());
                // The first holder keeps the id and the later object goes without. Parts are named
                // only if the id was accepted, since their paths would otherwise start with
                // another object's id.
                if (!ctx.Ids().emplace(id, o).second)
                    ctx.Error("duplicate id '" + id + "'" +
                              (id.find('/') != std::string::npos ? " (an id with '/' may name a part of an instance)" : ""));
                else if (j.contains("instance")) RegisterInstanceParts(*o, id, ctx);
            }
        } else if (key == "tag") {
            if (v.is_string()) o->tag = v.get<std::string>();
            else ctx.Error("expected a text, got " + JsonKindName(v));
        } else if (key == "layer") {
            if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 31) o->layer = v.get<int>();
            else ctx.Error("expected a layer number 0 to 31, got " + v.dump());
        } else if (key == "active") {
            if (v.is_boolean()) o->SetLive(v.get<bool>());
            else ctx.Error("expected true or false, got " + JsonKindName(v));
        } else if (key == "transform") {
            LoadTransform(*o, v, ctx);
        } else if (key == "components") {
            if (!v.is_array()) {
                ctx.Error("expected a list of components, got " + JsonKindName(v));
            } else {
                for (std::size_t i = 0; i < v.size(); ++i) {
                    ctx.Push(i);
                    LoadComponent(engine, *o, v[i], ctx);
                    ctx.Pop();
                }
            }
        } else if (key == "children") {
            if (!v.is_array()) {
                ctx.Error("expected a list of objects, got " + JsonKindName(v));
            } else {
                for (std::size_t i = 0; i < v.size(); ++i) {
                    ctx.Push(i);
                    // The result is not needed: a child that cannot be built has no effect on its
                    // siblings, and one that can is attached through the parent passed in.
                    BuildObject(engine, v[i], o, ctx);
                    ctx.Pop();
                }
            }
        } else if (key == "comment") {
            // free text for the people who edit the file
        } else {
            ctx.Error("unknown key '" + key + "' (id, name, tag, layer, active, transform, components, children, instance, part)");
        }
        ctx.Pop();
    }
    return o;
}

// The result points into `doc`, which must outlive it. Unknown keys are reported but do not stop
// the load; only a missing or wrong "objects" returns null.
const nlohmann::json* SceneObjects(const nlohmann::json& doc, LoadContext& ctx) {
    if (!doc.is_object()) {
        ctx.Error("a scene file holds an object with \"objects\": [...], got " + JsonKindName(doc));
        return nullptr;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "comment") {
            ctx.Push(it.key());
            ctx.Error("unknown key '" + it.key() + "' in a scene file (objects)");
            ctx.Pop();
        }
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
        ctx.Error("a scene file needs \"objects\": a list of objects");
        return nullptr;
    }
    return &*it;
}

// Works like SceneObjects, pointing into `doc` in the same way, but a template has exactly one
// root, so "object" must be an object and not a list.
const nlohmann::json* TemplateObject(const nlohmann::json& doc, LoadContext& ctx) {
    if (!doc.is_object()) {
        ctx.Error("a template file holds an object with \"object\": {...}, got " + JsonKindName(doc));
        return nullptr;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "object" && it.key() != "comment") {
            ctx.Push(it.key());
            ctx.Error("unknown key '" + it.key() + "' in a template file (object)");
            ctx.Pop();
        }
    auto it = doc.find("object");
    if (it == doc.end() || !it->is_object()) {
        ctx.Error("a template file needs \"object\": the template's root object");
        return nullptr;
    }
    return &*it;
}

// One error per line without a trailing newline; no errors give an empty text.
std::string FormatErrors(const LoadContext& ctx) {
    std::string out;
    for (const auto& e : ctx.Errors()) {
        if (!out.empty()) out += "\n";
        out += e;
    }
    return out;
}

}  // namespace engine::content
