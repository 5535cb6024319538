#pragma once
// Engine modules (input, physics, audio, rendering) hook into fixed points of the frame.
namespace engine {

class Engine;
class Scene;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void OnFrameStart(Engine&) {}            // step 1: poll input
    virtual void OnFixedStep(Engine&, float) {}       // step 3: after OnPhysicsStep: simulate, notify
    virtual void OnRender(Engine&) {}                 // step 7 (skipped headless unless asked)
    virtual void OnFrameEnd(Engine&, double /*unscaledDt*/) {}  // after step 8
    virtual void OnSceneUnloaded(Engine&) {}
};

}  // namespace engine
