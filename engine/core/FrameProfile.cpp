/*
 * Accumulates seconds and call counts in one process-wide set of totals and turns them into lists
 * for reporting. The Add functions and CountFrame sum into it without looking at the on/off
 * switch, so callers test Enabled() and PerComponent() themselves. Nothing here locks, so
 * recording and reading must not overlap across threads.
 */
#include "engine/core/FrameProfile.h"

#include <cxxabi.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Subsystem.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {

// Phases are indexed by FramePhase, components by list number 0 to 2 and then by type, modules by
// type and ModuleCall.
struct Totals {
    std::array<double, static_cast<std::size_t>(FramePhase::Count)> phases{};
    std::uint64_t frames = 0, fixedSteps = 0;
    struct PerType {
        double seconds = 0;
        std::uint64_t calls = 0;
    };
    // Keyed by the dynamic type: registered components share a TypeInfo per type, but
    // the C++ type also covers the few that are not registered.
    std::array<std::unordered_map<std::type_index, PerType>, 3> components;
    std::map<std::pair<std::type_index, int>, double> modules;
    std::unordered_map<std::type_index, std::string> names;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
Totals& T() {
    static Totals t;
    return t;
}

// The demangler returns a malloc'd buffer, hence std::free as deleter. If it fails, the raw name
// is used.
std::string Demangle(const std::type_index& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(type.name());
}

}  // namespace

// Component timing cannot be on by itself: Enable(false, true) switches both off. Totals collected
// so far stay.
void FrameProfile::Enable(bool on, bool perComponent) {
    on_ = on;
    perComponent_ = on && perComponent;
}

// The cached type names are kept, as they hold no figures.
void FrameProfile::Reset() {
    Totals& t = T();
    t.phases.fill(0);
    t.frames = t.fixedSteps = 0;
    for (auto& m : t.components) m.clear();
    t.modules.clear();
}

double FrameProfile::Seconds(FramePhase phase) {
    const auto i = static_cast<std::size_t>(phase);
    return i < T().phases.size() ? T().phases[i] : 0.0;
}

// Sums the phases alone; module and component times are kept separately and not added in.
double FrameProfile::TotalSeconds() {
    double s = 0;
    for (double p : T().phases) s += p;
    return s;
}

std::uint64_t FrameProfile::Frames() { return T().frames; }
std::uint64_t FrameProfile::FixedSteps() { return T().fixedSteps; }

// A type timed in several lists gets one entry for each of them. Entries come list by list, in no
// set order within a list.
std::vector<FrameProfile::ComponentTime> FrameProfile::Components() {
    std::vector<ComponentTime> out;
    Totals& t = T();
    for (int list = 0; list < 3; ++list)
        for (const auto& [type, v] : t.components[static_cast<std::size_t>(list)]) {
            auto it = t.names.find(type);
            out.push_back({it != t.names.end() ? it->second : Demangle(type), list, v.seconds, v.calls});
        }
    return out;
}

std::vector<FrameProfile::ModuleTime> FrameProfile::Modules() {
    std::vector<ModuleTime> out;
    for (const auto& [key, seconds] : T().modules) out.push_back({Demangle(key.first), static_cast<ModuleCall>(key.second), seconds});
    return out;
}

const char* FrameProfile::PhaseName(FramePhase phase) {
    // Must stay in the order of FramePhase, whose value is the index; the texts differ from the
    // enumerator names, FirstRuns being "starts". Count and other values outside the table give
    // "?".
    static const char* const names[] = {"input",      "starts",   "fixed_update", "fixed_modules", "update",    "invokes",
                                        "routines",   "late_update", "render",    "destroys",      "scene_loads", "frame_end"};
    const auto i = static_cast<std::size_t>(phase);
    return i < std::size(names) ? names[i] : "?";
}

void FrameProfile::AddPhase(FramePhase phase, double seconds) {
    const auto i = static_cast<std::size_t>(phase);
    if (i < T().phases.size()) T().phases[i] += seconds;
}

// Modules of the same C++ type share one sum per kind of call.
void FrameProfile::AddModule(const Subsystem& module, ModuleCall call, double seconds) {
    T().modules[{std::type_index(typeid(module)), static_cast<int>(call)}] += seconds;
}

void FrameProfile::Add(const std::type_info& cppType, const TypeInfo* registered, int list, double seconds) {
    if (list < 0 || list > 2) return;
    Totals& t = T();
    const std::type_index type(cppType);
    auto& v = t.components[static_cast<std::size_t>(list)][type];
    // The name is looked up only while the type has no calls in this list, which spares later
    // calls the search.
    if (v.calls == 0 && registered && !t.names.contains(type)) t.names.emplace(type, registered->name);
    v.seconds += seconds;
    ++v.calls;
}

// Called with one frame's step count, which may be 0 but not negative: frames with 2, 0 and 1
// steps give 3 frames and 3 steps.
void FrameProfile::CountFrame(int fixedSteps) {
    ++T().frames;
    T().fixedSteps += static_cast<std::uint64_t>(fixedSteps);
}

// The clock's starting point is arbitrary, so only differences between two readings mean anything.
double FrameProfile::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
