/*
 * Turns pointers to members and methods into type-erased records that can be used by name at run
 * time. QW_COMPONENT runs Add during static initialization; Add fills a TypeInfo with the casts
 * and the factory for the type, then hands a TypeBuilder to the registering block, where each
 * Field or Op call appends one record of closures. The closures cast back to the registering type
 * without a check, so the caller has to pass an object of that type, or for fields the pointer
 * made by that type's own owner cast.
 */
#pragma once
// The type registry: every component type registers its name, the fields that content
// files may fill, and the operations that buttons and delayed calls reach by name. The
// registration sits next to the class, in one block:
//
//   QW_COMPONENT(LoadingMainMenuEventListener) {
//       type.Field("loadingSlider", &LoadingMainMenuEventListener::loadingSlider)
//           .Field("loading_delay", &LoadingMainMenuEventListener::loading_delay);
//   }
//   QW_COMPONENT(MainMenuEventListener) { type.Op("Exit", &MainMenuEventListener::Exit); }
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

template <class T>
class TypeBuilder;

class LoadContext;
class CopyContext;
class PathCursor;

struct FieldInfo {
    std::string name;
    std::string kind;  // for messages: "int", "object reference", ...
    // When set, the builder fills in only `read`. `load` and `copy` stay empty, and calling an
    // empty std::function throws, so test this flag first.
    bool isStatic = false;
    // `owner` is the registering class's `this` (or null for a static field).
    std::function<void(void* owner, const nlohmann::json&, LoadContext&)> load;
    std::function<void(void* dst, const void* src, CopyContext&)> copy;
    std::function<nlohmann::json(const void* owner, PathCursor&)> read;
};

struct OperationInfo {
    std::string name;
    bool takesArgument = false;
    // The component must be an instance of the registering type. Operations without a parameter
    // ignore the text.
    std::function<void(Component&, std::string_view arg)> call;
};

struct TypeInfo {
    std::string name;
    std::string baseName;
    // Stays null until Finalize resolves baseName, and remains null for a type that names no base.
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract bases
    bool (*isInstance)(const Component*) = nullptr;
    // A field closure expects a pointer to the registering class. With multiple inheritance that
    // address can differ from the Component address, so the conversion has to go through this
    // cast.
    void* (*toOwner)(Component*) = nullptr;
    const void* (*toConstOwner)(const Component*) = nullptr;
    std::uint8_t handlerMask = 0;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
    // All fields including inherited ones, base first; with the owner cast for each.
    void ForEachField(const std::function<void(const TypeInfo& declaring, const FieldInfo&)>& fn) const;
    bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
public:
    template <class T>
    static bool Add(const char* name, void (*describe)(TypeBuilder<T>&));
    static const TypeInfo* Find(std::string_view name);
    static const std::vector<TypeInfo*>& All();
    // Links bases; reports duplicate names. Called once the program is up.
    static void Finalize();
    // Suggests the closest registered name, for error messages.
    static std::string Closest(std::string_view name);

    // Holds the TypeInfo that Add stored for T, which gives access by C++ type without a search by
    // name.
    template <class T>
    static const TypeInfo*& Slot() {
        return detail::TypeSlot<T>();
    }

private:
    static TypeInfo& NewType(const char* name);
};


template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M, class C>
    TypeBuilder& Field(const char* name, M C::*member);
    template <class M>
    TypeBuilder& StaticField(const char* name, M* variable);
    template <class C, class R, class... A>
    TypeBuilder& Op(const char* name, R (C::*fn)(A...));
    // Inherit the fields and operations of a registered base type.
    TypeBuilder& Base(const char* baseName) {
        // Only the name is kept, since the base may not be registered yet; Finalize looks it up.
        info_.baseName = baseName;
        return *this;
    }

private:
    TypeInfo& info_;
};


template <class T>
bool TypeRegistry::Add(const char* name, void (*describe)(TypeBuilder<T>&)) {
    TypeInfo& info = NewType(name);
    // Types that are abstract or lack a default constructor leave `create` empty, so test it
    // before calling.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    info.toOwner = [](Component* c) { return static_cast<void*>(static_cast<T*>(c)); };
    info.toConstOwner = [](const Component* c) { return static_cast<const void*>(static_cast<const T*>(c)); };
    info.handlerMask = Component::HandlerMaskOf<T>();
    Slot<T>() = &info;
    TypeBuilder<T> builder(info);
    describe(builder);
    return true;
}

template <class T>
template <class M, class C>
TypeBuilder<T>& TypeBuilder<T>::Field(const char* name, M C::*member) {
    // The member may come from a base of T, even one that is not registered. The owner pointer is
    // still one to T, and the member access converts it.
    static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or a base of it");
    using Traits = FieldTraits<M>;
    FieldInfo f;
    f.name = name;
    f.kind = Traits::Kind();
    // The closures capture the member pointer by value and nothing of the builder, which is gone
    // once Add returns.
    f.load = [member](void* owner, const nlohmann::json& j, LoadContext& ctx) {
        Traits::Load(static_cast<T*>(owner)->*member, j, ctx);
    };
    f.copy = [member](void* dst, const void* src, CopyContext& ctx) {
        Traits::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, ctx);
    };
    f.read = [member](const void* owner, PathCursor& cursor) {
        return Traits::Read(static_cast<const T*>(owner)->*member, cursor);
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::StaticField(const char* name, M* variable) {
    using Traits = FieldTraits<M>;
    FieldInfo f;
    f.name = name;
    f.kind = Traits::Kind();
    f.isStatic = true;
    // The variable's address is kept for as long as the registry lives, so it must point to
    // something with static lifetime. The owner argument is ignored.
    f.read = [variable](const void*, PathCursor& cursor) { return Traits::Read(*variable, cursor); };
    info_.fields.push_back(std::move(f));
    return *this;
}

namespace detail {
// A false result makes the operation report the text as a bad argument and skip the call.
template <class A>
bool ParseOperationArgument(std::string_view text, A& out);
}

template <class T>
template <class C, class R, class... A>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, R (C::*fn)(A...)) {
    static_assert(std::is_base_of_v<C, T>, "the operation must belong to the type or a base of it");
    static_assert(sizeof...(A) <= 1, "operations take no argument or one");
    OperationInfo op;
    op.name = name;
    op.takesArgument = sizeof...(A) == 1;
    if constexpr (sizeof...(A) == 0) {
        // The cast is unchecked, and the argument text is dropped.
        op.call = [fn](Component& c, std::string_view) { (static_cast<T&>(c).*fn)(); };
    } else {
        using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
        // The closure owns a copy of the name for its error message. Arg has references and const
        // stripped, so a method taking const std::string& parses into a plain std::string, and the
        // type must be default constructible.
        std::string opName = name;
        op.call = [fn, opName](Component& c, std::string_view text) {
            Arg value{};
            if (!detail::ParseOperationArgument<Arg>(text, value)) {
                detail::ReportBadArgument(opName, text);
                return;
            }
            (static_cast<T&>(c).*fn)(value);
        };
    }
    info_.operations.push_back(std::move(op));
    return *this;
}

}  // namespace engine

// Declares the describing function, registers T from the initializer of a static bool, then opens
// the function's definition, so the braces after the macro become its body and `type` is its
// parameter. T is pasted into identifiers and turned into the registered name, so it has to be a
// single identifier without a namespace prefix.
#define QW_COMPONENT(T)                                                                      \
    static void qw_describe_##T(::engine::TypeBuilder<T>& type);                            \
    [[maybe_unused]] static const bool qw_registered_##T =                                  \
        ::engine::TypeRegistry::Add<T>(#T, &qw_describe_##T);                                \
    static void qw_describe_##T([[maybe_unused]] ::engine::TypeBuilder<T>& type)
