#pragma once
// The behaviour base. A component is live while it is enabled and its entity is live (its
// own flag and every ancestor's set); the engine calls its handlers in this order:
//   OnCreate       once, the first time its entity is live (even if the component itself
//                  is disabled);
//   OnLive         each time it becomes live;
//   OnFirstRun     once, before its first OnFrame, only when live;
//   OnPhysicsStep / OnFrame / OnAfterFrame while live;
//   OnDormant      each time it stops being live;
//   OnDestroyed    when destroyed, after OnDormant.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class Engine;
class Entity;
class Transform;
struct Collision;
struct TypeInfo;

namespace detail {
template <class T>
const TypeInfo*& TypeSlot() {
    static const TypeInfo* info = nullptr;
    return info;
}
}  // namespace detail

// The registered type of T, or null for a type no content file can name.
template <class T>
const TypeInfo* TypeOf() {
    return detail::TypeSlot<T>();
}

namespace detail {
enum HandlerBits : std::uint8_t { kPhysicsStep = 1, kFrame = 2, kAfterFrame = 4 };
}

class Component : public Referable {
public:
    Component() = default;
    virtual ~Component();

    Entity& entity() const { return *object_; }
    Transform& transform() const;
    Engine& GetEngine() const;
    const TypeInfo* Type() const { return type_; }
    std::string_view TypeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled on an object active in the hierarchy (true from the moment an activation
    // starts, before the handlers of that activation have all run).
    bool IsRunning() const;
    bool IsDestroyed() const { return destroyed_; }

    template <class T>
    T* Get() const;
    template <class T>
    T* FindInChildren(bool includeInactive = false) const;
    template <class T>
    T* FindInParents() const;

    // Delayed call of a registered operation of this component, in game time. Fires even
    // while the object is inactive; dropped if the component is destroyed.
    void CallLater(std::string_view operation, float delay);
    void CancelCalls();
    void CancelCalls(std::string_view operation);
    bool HasCallPending(std::string_view operation) const;

    // Timed routines: the first step runs inside the call.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    virtual void OnCreate() {}
    virtual void OnLive() {}
    virtual void OnFirstRun() {}
    virtual void OnPhysicsStep() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnDormant() {}
    virtual void OnDestroyed() {}

    virtual void OnZoneEnter(Collider& /*other*/) {}
    virtual void OnZoneStay(Collider& /*other*/) {}
    virtual void OnZoneExit(Collider& /*other*/) {}
    virtual void OnTouchStart(const Collision& /*collision*/) {}

    // Which per-step handlers a component type overrides, so the frame loop only visits
    // components that have work to do.
    template <class T>
    static constexpr std::uint8_t HandlerMaskOf() {
        std::uint8_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) m |= detail::kPhysicsStep;
        if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) m |= detail::kFrame;
        if constexpr (!std::is_same_v<decltype(&T::OnAfterFrame), void (Component::*)()>) m |= detail::kAfterFrame;
        return m;
    }

private:
    friend class Engine;
    friend class Entity;

    Entity* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;
    bool destroyed_ = false;
    bool queuedForStart_ = false;
    std::uint8_t handlerMask_ = 0;
    int listIndex_[3] = {-1, -1, -1};  // slot in the fixed/update/late lists
    int routineCount_ = 0;
    int pendingCallCount_ = 0;
};

}  // namespace engine
