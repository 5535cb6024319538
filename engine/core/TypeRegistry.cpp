/*
 * Holds the process-wide table of component types and answers lookups in it by name. Registration
 * appends entries through NewType; Finalize then turns each base name into a pointer, and the
 * lookups on TypeInfo follow those pointers from the derived type up. Until Finalize has run, a
 * type looks as if it had no base, so inherited fields and operations are not found.
 */
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct RegistryState {
    std::deque<TypeInfo> storage;  // stable addresses
    std::vector<TypeInfo*> all;
    bool finalized = false;
};
RegistryState& State() {
    // Built on first use, because registrations run during static initialization, where the order
    // between source files is not fixed.
    static RegistryState s;
    return s;
}

// Levenshtein distance without regard to case, keeping only two rows: prev[j] is the cost of
// turning the first i-1 characters of a into the first j of b. "Exti" against "exit" gives 2.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
        }
        // After the swap the finished row is in prev, which is why the result is read from there.
        std::swap(prev, cur);
    }
    return prev[b.size()];
}
}  // namespace

TypeInfo& TypeRegistry::NewType(const char* name) {
    auto& s = State();
    s.storage.emplace_back();
    TypeInfo& info = s.storage.back();
    info.name = name;
    s.all.push_back(&info);
    // A type added later reopens the registry, so the next Finalize links it too.
    s.finalized = false;
    return info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    for (const TypeInfo* t : State().all)
        if (t->name == name) return t;
    return nullptr;
}

const std::vector<TypeInfo*>& TypeRegistry::All() { return State().all; }

void TypeRegistry::Finalize() {
    auto& s = State();
    if (s.finalized) return;
    for (TypeInfo* t : s.all) {
        for (const TypeInfo* u : s.all)
            if (u != t && u->name == t->name) {
                // Two classes under one name would make content files ambiguous.
                std::fprintf(stderr, "quellwick: two component types are registered as '%s'\n", t->name.c_str());
                std::abort();
            }
        if (!t->baseName.empty()) {
            // Find goes by name alone, so a base may be registered after the types that name it.
            t->base = Find(t->baseName);
            if (!t->base) {
                std::fprintf(stderr, "quellwick: component type '%s' names an unknown base '%s'\n", t->name.c_str(),
                             t->baseName.c_str());
                std::abort();
            }
        }
    }
    s.finalized = true;
}

std::string TypeRegistry::Closest(std::string_view name) {
    std::string best;
    std::size_t bestDist = 4;  // suggest only near misses
    for (const TypeInfo* t : State().all) {
        const std::size_t d = EditDistance(name, t->name);
        // Distances 0 to 3 pass. Among equals the type registered first wins, and with no near
        // miss the result is empty.
        if (d < bestDist) {
            bestDist = d;
            best = t->name;
        }
    }
    return best;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // The walk starts at the type itself, so a field hides one of the same name in a base.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& op : t->operations)
            if (op.name == n) return &op;
    return nullptr;
}

void TypeInfo::ForEachField(const std::function<void(const TypeInfo&, const FieldInfo&)>& fn) const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields) fn(**it, f);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

namespace detail {
void ReportBadArgument(const std::string& operation, std::string_view text) {
    Log::Error("operation '" + operation + "' cannot take the argument '" + std::string(text) + "'");
}
}  // namespace detail

}  // namespace engine
