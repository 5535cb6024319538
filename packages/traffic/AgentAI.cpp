/*
 * Shares out the decisions of a traffic agent and keeps it registered with a road network. A
 * derived AI calls EnsureRegistered, reads CurrentSpeed, then passes its decision to Report, which
 * stores it and runs the update callbacks.
 */
#include "packages/traffic/AgentAI.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/traffic/RoadNetwork.h"

namespace traffic {

QW_COMPONENT(AgentAI) { type.Field("network", &AgentAI::network); }

vehicle::CallbackToken AgentAI::AddUpdateCallback(UpdateFn fn, const engine::Component* owner) {
    if (!fn) return 0;
    if (!owner) return update_.Add(std::move(fn));
    // The handle is captured with the function and tested at each call, so the callback falls
    // silent once its owner is gone, though its entry stays until removed.
    engine::Ref<engine::Component> ref(const_cast<engine::Component*>(owner));
    return update_.Add([ref, fn = std::move(fn)](float s, float b, float t, bool u) {
        if (ref) fn(s, b, t, u);
    });
}

vehicle::CallbackToken AgentAI::AddSpeedCallback(SpeedFn fn, const engine::Component* owner) {
    if (!fn) return 0;
    if (!owner) return speed_.Add(std::move(fn));
    engine::Ref<engine::Component> ref(const_cast<engine::Component*>(owner));
    return speed_.Add([ref, fn = std::move(fn)](float& v) {
        if (ref) fn(v);
    });
}

bool AgentAI::RemoveCallback(vehicle::CallbackToken token) { return update_.Remove(token) || speed_.Remove(token); }

RoadNetwork* AgentAI::Network() { return RoadNetwork::Lookup(GetEngine(), network, lastLookup_); }

void AgentAI::EnsureRegistered(int kind, float radius, float halfLength) {
    RoadNetwork* n = Network();
    if (!n || registeredWith_.Get() == n) return;
    // Moving to another network leaves the old one first, so the agent is not listed in both.
    if (RoadNetwork* old = registeredWith_.Get()) old->Unregister(this);
    n->Register(this, entity(), static_cast<AgentKind>(kind), radius, halfLength);
    registeredWith_ = n;
}

void AgentAI::Unregister() {
    if (RoadNetwork* n = registeredWith_.Get()) n->Unregister(this);
    registeredWith_ = nullptr;
}

float AgentAI::CurrentSpeed() const {
    // NaN marks "no answer": if no callback writes a finite number, the body is measured instead.
    // The dot product is signed, so reversing gives a negative speed.
    float v = std::nanf("");
    if (!speed_.Empty()) const_cast<vehicle::CallbackList<float&>&>(speed_).Call(v);
    if (std::isfinite(v)) return v;
    if (auto* rb = Body()) return glm::dot(rb->velocity(), transform().forward());
    return 0;
}

engine::Body* AgentAI::Body() const { return body_.Get(*this); }

// An up.y of 0.2 is a tilt of about 78 degrees, so an agent lying on its side counts too.
bool AgentAI::UpsideDown() const { return transform().up().y < 0.2f; }

void AgentAI::Report(float steering, float brake, float throttle, bool upsideDown) {
    // Stored before the callbacks run, so one that reads the getters sees this decision.
    steering_ = steering;
    brake_ = brake;
    throttle_ = throttle;
    upsideDown_ = upsideDown;
    update_.Call(steering, brake, throttle, upsideDown);
}

}  // namespace traffic
