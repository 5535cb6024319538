#pragma once
// What the traffic AI of a car and of a pedestrian have in common: every update it
// decides a steering value (-1 left .. 1 right), a brake and a throttle (0..1) and whether
// the agent lies upside down, and tells the registered update callbacks. The speed
// callbacks, when any are registered, say how fast the agent moves (the last one to write
// wins); otherwise the AI measures it from the rigid body.
//
// A callback may name the component it belongs to; it is then skipped once
// that component is gone, so a destroyed listener is never called.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "packages/vehicle/CallbackList.h"
#include "packages/vehicle/SiblingCache.h"

namespace engine {
class Body;
}

namespace traffic {

class RoadNetwork;

class AgentAI : public engine::Component {
public:
    using UpdateFn = std::function<void(float steering, float brake, float throttle, bool isUpSideDown)>;
    using SpeedFn = std::function<void(float& speed)>;

    vehicle::CallbackToken AddUpdateCallback(UpdateFn fn, const engine::Component* owner = nullptr);
    vehicle::CallbackToken AddSpeedCallback(SpeedFn fn, const engine::Component* owner = nullptr);
    bool RemoveCallback(vehicle::CallbackToken token);
    std::size_t CallbackCount() const { return update_.Count() + speed_.Count(); }

    // The last decision.
    float steering() const { return steering_; }
    float brake() const { return brake_; }
    float throttle() const { return throttle_; }
    bool isUpSideDown() const { return upsideDown_; }
    // How fast the agent moves along its heading: the speed callbacks' answer, or measured.
    float CurrentSpeed() const;

    engine::Ref<RoadNetwork> network;  // empty: the scene's network

protected:
    RoadNetwork* Network();
    // Registers with the network as an agent once there is one (a network loaded after
    // the agent is found later).
    void EnsureRegistered(int kind, float radius, float halfLength);
    void Unregister();
    void Report(float steering, float brake, float throttle, bool upsideDown);
    bool UpsideDown() const;
    // The agent's own body (looked up once, not every step).
    engine::Body* Body() const;

private:
    vehicle::CallbackList<float, float, float, bool> update_;
    vehicle::CallbackList<float&> speed_;
    float steering_ = 0, brake_ = 0, throttle_ = 0;
    bool upsideDown_ = false;
    double lastLookup_ = -1e9;
    engine::Ref<RoadNetwork> registeredWith_;
    mutable vehicle::SiblingCache<engine::Body> body_;
};

}  // namespace traffic
