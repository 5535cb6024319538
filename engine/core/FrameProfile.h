#pragma once
// Where a frame's time goes. While switched on, Engine::Step stopwatches its phases and
// each module's callbacks; with `perComponent` it also times every OnPhysicsStep, OnFrame and
// OnAfterFrame call by component type (a clock read around each call: for finding out where
// the time goes, not for the headline figure). Off by default: then a frame pays one test
// per phase. The figures add up over frames until Reset; they are process-wide, as the
// engine runs one at a time.
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

class Subsystem;
struct TypeInfo;

enum class FramePhase : int {
    Input,         // modules' OnFrameStart
    FirstRuns,        // OnFirstRun of new components
    PhysicsSteps,   // components' OnPhysicsStep, all fixed steps of the frame
    FixedModules,  // modules' OnFixedStep (physics simulates and notifies here)
    Frames,
    DelayedCalls,       // delayed calls
    Routines,
    AfterFrames,
    Render,        // modules' OnRender
    Destroys,      // deferred destruction
    SceneLoads,    // scene loads advanced and pending switches made
    FrameEnd,      // modules' OnFrameEnd
    Count
};

enum class ModuleCall : int { FrameStart, FixedStep, Render, FrameEnd, Count };

class FrameProfile {
public:
    struct ComponentTime {
        std::string type;  // the registered name, else the C++ name
        int list;          // 0 OnPhysicsStep, 1 OnFrame, 2 OnAfterFrame
        double seconds;
        std::uint64_t calls;
    };
    struct ModuleTime {
        std::string type;  // the module's C++ name
        ModuleCall call;
        double seconds;
    };

    static void Enable(bool on, bool perComponent = false);
    static bool Enabled() { return on_; }
    static bool PerComponent() { return perComponent_; }
    static void Reset();

    static double Seconds(FramePhase phase);
    static double TotalSeconds();  // all phases
    static std::uint64_t Frames();
    static std::uint64_t FixedSteps();
    static std::vector<ComponentTime> Components();
    static std::vector<ModuleTime> Modules();
    static const char* PhaseName(FramePhase phase);

    // Used by the engine.
    static void AddPhase(FramePhase phase, double seconds);
    static void AddModule(const Subsystem& module, ModuleCall call, double seconds);
    static void Add(const std::type_info& type, const TypeInfo* registered, int list, double seconds);
    static void CountFrame(int fixedSteps);
    static double Now();  // seconds on a steady clock

private:
    static inline bool on_ = false;
    static inline bool perComponent_ = false;
};

}  // namespace engine
