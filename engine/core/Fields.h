/*
 * Picks the handling of a field by its C++ type at compile time; lists and records call the traits
 * of their parts until a plain value or a reference is reached. On the way down, loading pushes
 * each key or index on the LoadContext, and reading takes segments off the PathCursor. Load
 * reports failures as errors in its context, while Read returns null and leaves the reason in the
 * cursor. References by id are filled in only by RunFixups, so loaded fields must keep their
 * addresses until it has run.
 */
#pragma once
// Field kinds for registered fields: how a content file fills them (Load), how a copy of
// a template carries them over with references into the copied tree remapped (Copy), and
// how the script driver reads them by path (Read).
#include <array>
#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Component;
class Engine;
class Entity;

// Field kinds: every type a registered field may have provides Load, Copy and Read. The
// specialisations for the basic kinds are below; engine modules add their own (audio
// clips, meshes, ...).
template <class M, class Enable = void>
struct FieldTraits;

// Collects every problem of one content file, each with the JSON path where it sits.
class LoadContext {
public:
    LoadContext(Engine* engine, std::string file) : engine_(engine), file_(std::move(file)) {}

    Engine* GetEngine() const { return engine_; }
    const std::string& File() const { return file_; }

    // Each Push needs a matching Pop at the same level, because an error message shows the path as
    // it stands at that moment.
    void Push(std::string_view key) { path_.push_back(std::string(key)); }
    void Push(std::size_t index) { path_.push_back(std::to_string(index)); }
    void Pop() { path_.pop_back(); }
    std::string Path() const;

    void Error(std::string_view message);            // at the current path
    void ErrorAt(const std::string& path, std::string_view message);
    const std::vector<std::string>& Errors() const { return errors_; }
    bool Ok() const { return errors_.empty(); }

    // Object ids of the file, and references to resolve once every object exists.
    std::unordered_map<std::string, Entity*>& Ids() { return ids_; }
    // Fix-ups run in the order they were added. Whatever one captures by reference must stay alive
    // and in place until RunFixups.
    void Later(std::function<void(LoadContext&)> fixup) { fixups_.push_back(std::move(fixup)); }
    void RunFixups();

    // Templates being loaded right now, to refuse a template that contains itself.
    std::vector<std::string>* templateStack = nullptr;
    // How deep inside `children` the object being built sits (the loader refuses deeper ones).
    int objectDepth = 0;

private:
    Engine* engine_;
    std::string file_;
    std::vector<std::string> path_;
    std::vector<std::string> errors_;
    std::unordered_map<std::string, Entity*> ids_;
    std::vector<std::function<void(LoadContext&)>> fixups_;
};

// Maps originals to their copies while a tree is copied.
class CopyContext {
public:
    // Should hold the copies before fields are copied: a reference whose target is not entered yet
    // keeps pointing at the original.
    std::unordered_map<const Referable*, Referable*> map;
    template <class T>
    T* Remap(T* original) const {
        if (!original) return nullptr;
        auto it = map.find(static_cast<const Referable*>(original));
        // An object outside the copied tree is not in the map, so the reference stays on it. The
        // downward cast is unchecked and needs each original to be mapped to a copy of the same
        // type.
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

// Walks a dotted path ("LockedSprites.0.active") through fields while reading.
class PathCursor {
public:
    // Keeps a reference to the caller's segments, so that vector must outlive the cursor.
    explicit PathCursor(const std::vector<std::string>& segments, std::size_t start = 0)
        : segments_(segments), index_(start) {}
    bool AtEnd() const { return index_ >= segments_.size(); }
    // Peek and Next index without a check, so callers ask AtEnd first.
    const std::string& Peek() const { return segments_[index_]; }
    const std::string& Next() { return segments_[index_++]; }
    std::size_t Position() const { return index_; }
    // Set when a segment names nothing: the reader returns null and says why here.
    std::string error;
    nlohmann::json Fail(std::string why) {
        // The first reason is kept, so a later failure on the same cursor cannot hide it. The
        // nullptr returned below becomes a JSON null.
        if (error.empty()) error = std::move(why);
        return nullptr;
    }

private:
    const std::vector<std::string>& segments_;
    std::size_t index_;
};

// Reading through an object or component reference continues there; these live with the
// engine's inspection code.
nlohmann::json InspectObject(const Entity* object, PathCursor& cursor);
nlohmann::json InspectComponent(const Component* component, PathCursor& cursor);
// Resolves a loaded reference id to an object (or its component of the given kind).
Entity* ResolveTemplateReference(const nlohmann::json& j, LoadContext& ctx);
std::string JsonKindName(const nlohmann::json& j);

namespace detail {
void ReportBadArgument(const std::string& operation, std::string_view text);
void ReportMissingComponent(const Entity* o, LoadContext& ctx);
// Dependent on O, so the object type need only be complete where a field is registered.
template <class T, class O>
T* ComponentOf(O* o) {
    return o->template Get<T>();
}
nlohmann::json ReadScalarEnd(const nlohmann::json& value, PathCursor& cursor);
}  // namespace detail

// ---- basic kinds ------------------------------------------------------------------------

template <>
struct FieldTraits<bool> {
    static const char* Kind() { return "bool"; }
    static void Load(bool& m, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_boolean()) m = j.get<bool>();
        else ctx.Error("expected true or false, got " + JsonKindName(j));
    }
    static void Copy(bool& d, const bool& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const bool& m, PathCursor& c) { return detail::ReadScalarEnd(m, c); }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static const char* Kind() { return "integer"; }
    static bool InRange(const nlohmann::json& j) {
        // The JSON parser stores non-negative integers as unsigned. Comparing them as such keeps a
        // value above the long long range from turning negative. For an 8-bit unsigned M, 300
        // fails here because 300 > 255.
        if (j.is_number_unsigned()) return j.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<M>::max());
        const long long v = j.get<long long>();
        // A negative value needs only the lower bound. It skips the upper one, where the cast to
        // unsigned would turn -1 into the largest value and refuse it for signed fields too.
        return v >= static_cast<long long>(std::numeric_limits<M>::min()) &&
               (v < 0 || static_cast<unsigned long long>(v) <= static_cast<unsigned long long>(std::numeric_limits<M>::max()));
    }
    static void Load(M& m, const nlohmann::json& j, LoadContext& ctx) {
        // Whole numbers written as floats are accepted further down: 3.0 loads as 3, while 3.5 is
        // an error. The limit of 9e15 there lies below 2^53, up to which a double holds whole
        // numbers exactly, and it keeps the cast to long long in range.
        if (j.is_number_integer() && !InRange(j)) ctx.Error("the number " + j.dump() + " is out of range");
        else if (j.is_number_integer()) m = j.get<M>();
        else if (j.is_number_float() && std::abs(j.get<double>()) < 9e15 &&
                 j.get<double>() == std::floor(j.get<double>()) &&
                 InRange(nlohmann::json(static_cast<long long>(j.get<double>()))))
            m = static_cast<M>(j.get<double>());
        else ctx.Error("expected an integer, got " + JsonKindName(j));
    }
    static void Copy(M& d, const M& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const M& m, PathCursor& c) { return detail::ReadScalarEnd(m, c); }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> {
    static const char* Kind() { return "enumeration value"; }
    static void Load(M& m, const nlohmann::json& j, LoadContext& ctx) {
        // The value passes through int both here and in Read, so a reader sees the same kind of
        // number the file uses.
        if (j.is_number_integer()) m = static_cast<M>(j.get<int>());
        else ctx.Error("expected an integer (enumeration value), got " + JsonKindName(j));
    }
    static void Copy(M& d, const M& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const M& m, PathCursor& c) { return detail::ReadScalarEnd(static_cast<int>(m), c); }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static const char* Kind() { return "number"; }
    static void Load(M& m, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number()) {
            ctx.Error("expected a number, got " + JsonKindName(j));
            return;
        }
        const double v = j.get<double>();
        // Written as a negated <= so that NaN, for which <= is false, is refused as well. A float
        // field refuses 1e39, since its largest value is about 3.4e38; the cast below would be
        // undefined for it.
        if (!(std::abs(v) <= static_cast<double>(std::numeric_limits<M>::max()))) {
            ctx.Error("the number " + j.dump() + " is out of range");
            return;
        }
        m = static_cast<M>(v);
    }
    static void Copy(M& d, const M& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const M& m, PathCursor& c) { return detail::ReadScalarEnd(m, c); }
};

template <>
struct FieldTraits<std::string> {
    static const char* Kind() { return "text"; }
    static void Load(std::string& m, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_string()) m = j.get<std::string>();
        else ctx.Error("expected a text, got " + JsonKindName(j));
    }
    static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const std::string& m, PathCursor& c) { return detail::ReadScalarEnd(m, c); }
};

bool LoadNumbers(const nlohmann::json& j, float* out, std::size_t n, LoadContext& ctx, const char* what);
nlohmann::json ReadVector(const float* v, std::size_t n, PathCursor& c);

template <>
struct FieldTraits<Vec2> {
    static const char* Kind() { return "2D vector"; }
    // Passes the address of x and counts on the components lying next to each other as floats, as
    // do the other vector kinds and the colour.
    static void Load(Vec2& m, const nlohmann::json& j, LoadContext& ctx) { LoadNumbers(j, &m.x, 2, ctx, "[x, y]"); }
    static void Copy(Vec2& d, const Vec2& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const Vec2& m, PathCursor& c) { return ReadVector(&m.x, 2, c); }
};

template <>
struct FieldTraits<Vec3> {
    static const char* Kind() { return "3D vector"; }
    static void Load(Vec3& m, const nlohmann::json& j, LoadContext& ctx) { LoadNumbers(j, &m.x, 3, ctx, "[x, y, z]"); }
    static void Copy(Vec3& d, const Vec3& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const Vec3& m, PathCursor& c) { return ReadVector(&m.x, 3, c); }
};

// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldTraits<Quat> {
    static const char* Kind() { return "rotation"; }
    static void Load(Quat& m, const nlohmann::json& j, LoadContext& ctx) {
        Vec3 e{};
        // Loaded into a temporary first, so a bad list leaves the rotation unchanged.
        if (LoadNumbers(j, &e.x, 3, ctx, "Euler angles [x, y, z] in degrees")) m = QuatFromEuler(e);
    }
    static void Copy(Quat& d, const Quat& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const Quat& m, PathCursor& c) {
        // The angles are worked out from the quaternion, so they can differ from those in the file
        // and still describe the same rotation.
        const Vec3 e = EulerFromQuat(m);
        return ReadVector(&e.x, 3, c);
    }
};

template <>
struct FieldTraits<Color> {
    static const char* Kind() { return "colour"; }
    static void Load(Color& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
    // ReadVector names the four numbers x, y, z and w, so a path reaches the alpha as "w" or "3",
    // not as "a".
    static nlohmann::json Read(const Color& m, PathCursor& c) { return ReadVector(&m.r, 4, c); }
};

// ---- references -------------------------------------------------------------------------
// In a content file a reference is the `id` of an object of the same file (a component
// reference takes the object's component of that kind), {"template": "Path/Name"} for a
// template, or null.
void LoadObjectReference(const nlohmann::json& j, LoadContext& ctx,
                         std::function<void(Entity*, LoadContext&)> assign);

template <class T>
struct FieldTraits<Ref<T>> {
    static const char* Kind() { return std::is_same_v<T, Entity> ? "object reference" : "component reference"; }
    static void Load(Ref<T>& m, const nlohmann::json& j, LoadContext& ctx) {
        // Cleared first, so null, a value of the wrong kind and an unknown id all leave the
        // reference empty.
        m.Reset();
        // The lambda holds the address of m and, for an id, runs only in RunFixups. The object
        // that owns the field must not move or be destroyed before then.
        LoadObjectReference(j, ctx, [&m](Entity* o, LoadContext& c) {
            if constexpr (std::is_same_v<T, Entity>) {
                m = o;
            } else {
                T* component = detail::ComponentOf<T>(o);
                if (!component) detail::ReportMissingComponent(o, c);
                m = component;
            }
        });
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& ctx) { d = ctx.Remap(s.Get()); }
    static nlohmann::json Read(const Ref<T>& m, PathCursor& c) {
        T* target = m.Get();
        if (!target) return c.AtEnd() ? nlohmann::json(nullptr) : c.Fail("reference is empty");
        // Any path that is left goes on inside the target, so one dotted path can cross several
        // objects.
        if constexpr (std::is_same_v<T, Entity>) return InspectObject(target, c);
        else return InspectComponent(target, c);
    }
};

// ---- arrays -----------------------------------------------------------------------------

template <class E>
struct FieldTraits<std::vector<E>> {
    static const char* Kind() { return "list"; }
    static void Load(std::vector<E>& m, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error(std::string("expected a list, got ") + JsonKindName(j));
            return;
        }
        // Drops the default contents, so no element keeps a value from before the load. An element
        // that fails to load stays as resize made it.
        m.clear();
        m.resize(j.size());  // sized once, so references to elements stay put for later fix-ups
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.Push(i);
            FieldTraits<E>::Load(m[i], j[i], ctx);
            ctx.Pop();
        }
    }
    static void Copy(std::vector<E>& d, const std::vector<E>& s, CopyContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) FieldTraits<E>::Copy(d[i], s[i], ctx);
    }
    static nlohmann::json Read(const std::vector<E>& m, PathCursor& c) { return ReadSequence(m.data(), m.size(), c); }
    // Takes a pointer and a count so that std::array can use it too. On a list of vectors, the
    // path "1.x" has "1" taken here, and the Read of element 1 then takes "x".
    static nlohmann::json ReadSequence(const E* data, std::size_t n, PathCursor& c) {
        if (c.AtEnd()) {
            nlohmann::json out = nlohmann::json::array();
            for (std::size_t i = 0; i < n; ++i) {
                // A fresh cursor without segments makes the element read as a whole. A reason set
                // in that cursor stays there and does not reach c.
                std::vector<std::string> none;
                PathCursor end(none);
                out.push_back(FieldTraits<E>::Read(data[i], end));
            }
            return out;
        }
        const std::string& seg = c.Next();
        char* endp = nullptr;
        const long index = std::strtol(seg.c_str(), &endp, 10);
        // strtol stops at the first character it cannot use, so *endp tells "2x" from "2". Empty
        // text is tested separately, because endp then points at the terminator as well.
        if (seg.empty() || *endp != '\0' || index < 0) return c.Fail("'" + seg + "' is not an index");
        if (static_cast<std::size_t>(index) >= n)
            return c.Fail("index " + seg + " is past the end (" + std::to_string(n) + " elements)");
        return FieldTraits<E>::Read(data[index], c);
    }
};

template <class E, std::size_t N>
struct FieldTraits<std::array<E, N>> {
    static const char* Kind() { return "fixed-length list"; }
    static void Load(std::array<E, N>& m, const nlohmann::json& j, LoadContext& ctx) {
        // An array cannot change its size, so a list of another length is refused before any
        // element is touched.
        if (!j.is_array() || j.size() != N) {
            ctx.Error("expected a list of " + std::to_string(N) + " elements, got " + JsonKindName(j) +
                      (j.is_array() ? " of " + std::to_string(j.size()) : std::string()));
            return;
        }
        for (std::size_t i = 0; i < N; ++i) {
            ctx.Push(i);
            FieldTraits<E>::Load(m[i], j[i], ctx);
            ctx.Pop();
        }
    }
    static void Copy(std::array<E, N>& d, const std::array<E, N>& s, CopyContext& ctx) {
        for (std::size_t i = 0; i < N; ++i) FieldTraits<E>::Copy(d[i], s[i], ctx);
    }
    static nlohmann::json Read(const std::array<E, N>& m, PathCursor& c) {
        return FieldTraits<std::vector<E>>::ReadSequence(m.data(), N, c);
    }
};

// ---- records ----------------------------------------------------------------------------
// A plain struct used inside a component (a level's target entries, say) declares
//   static void Describe(engine::RecordBuilder<Target>& r) { r.Field("name", &Target::name); }
template <class R>
class RecordBuilder {
public:
    // The functions hide the type of the field, so fields of different kinds fit in one list. They
    // hold only a member pointer and get the record as an argument, which lets one list serve all
    // records of type R.
    struct Entry {
        std::string name;
        std::function<void(R&, const nlohmann::json&, LoadContext&)> load;
        std::function<void(R&, const R&, CopyContext&)> copy;
        std::function<nlohmann::json(const R&, PathCursor&)> read;
    };
    template <class M>
    RecordBuilder& Field(const char* name, M R::*member) {
        entries.push_back({name,
                           [member](R& r, const nlohmann::json& j, LoadContext& ctx) { FieldTraits<M>::Load(r.*member, j, ctx); },
                           [member](R& d, const R& s, CopyContext& ctx) { FieldTraits<M>::Copy(d.*member, s.*member, ctx); },
                           [member](const R& r, PathCursor& c) { return FieldTraits<M>::Read(r.*member, c); }});
        return *this;
    }
    std::vector<Entry> entries;
};

// Holds for a type whose static Describe accepts the builder. That alone selects the record
// specialisation below; the struct needs no other registration.
template <class R>
concept Describable = requires(RecordBuilder<R>& b) { R::Describe(b); };

template <Describable R>
struct FieldTraits<R> {
    static const std::vector<typename RecordBuilder<R>::Entry>& Entries() {
        // Built on first use and kept from then on, so Describe runs once for each record type.
        static const auto entries = [] {
            RecordBuilder<R> b;
            R::Describe(b);
            return b.entries;
        }();
        return entries;
    }
    static const char* Kind() { return "record"; }
    static void Load(R& m, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected an object, got " + JsonKindName(j));
            return;
        }
        // Driven by the keys in the file: a field it leaves out keeps its current value, and a key
        // without an entry is an error at its own path, which brings misspelt names to light.
        for (auto it = j.begin(); it != j.end(); ++it) {
            ctx.Push(it.key());
            bool found = false;
            for (const auto& e : Entries())
                if (e.name == it.key()) {
                    e.load(m, it.value(), ctx);
                    found = true;
                }
            if (!found) ctx.Error("unknown field '" + it.key() + "'");
            ctx.Pop();
        }
    }
    static void Copy(R& d, const R& s, CopyContext& ctx) {
        // Only described fields are copied; a member left out of Describe keeps the value d
        // already has.
        for (const auto& e : Entries()) e.copy(d, s, ctx);
    }
    static nlohmann::json Read(const R& m, PathCursor& c) {
        if (c.AtEnd()) {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& e : Entries()) {
                std::vector<std::string> none;
                PathCursor end(none);
                out[e.name] = e.read(m, end);
            }
            return out;
        }
        const std::string& seg = c.Next();
        // Next has used up the field's name, so the field's own kind sees only the rest of the
        // path.
        for (const auto& e : Entries())
            if (e.name == seg) return e.read(m, c);
        return c.Fail("no field '" + seg + "'");
    }
};

namespace detail {
// Turns the text given to an operation into a value of type A. It returns false, with out
// untouched, if the text cannot be read as that type. The branch is chosen at compile time.
template <class A>
bool ParseOperationArgument(std::string_view text, A& out) {
    if constexpr (std::is_same_v<A, std::string>) {
        out = std::string(text);
        return true;
    } else if constexpr (std::is_same_v<A, bool>) {
        if (text == "true" || text == "1") out = true;
        else if (text == "false" || text == "0") out = false;
        else return false;
        return true;
    } else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>) {
        // strtol needs terminated text, which a string_view does not promise, so a copy is made.
        // The number must fill the whole text: "12" is taken, "12a" and empty text are refused.
        std::string s(text);
        char* end = nullptr;
        const long v = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || *end != '\0') return false;
        out = static_cast<A>(v);
        return true;
    } else if constexpr (std::is_floating_point_v<A>) {
        std::string s(text);
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (s.empty() || *end != '\0') return false;
        out = static_cast<A>(v);
        return true;
    } else {
        // The condition depends on A, so it fails only when this branch is compiled for an
        // unsupported type; a plain false could stop the build for supported ones too.
        static_assert(sizeof(A) == 0, "unsupported operation argument type");
        return false;
    }
}
}  // namespace detail

}  // namespace engine
