#pragma once
// The behaviour base. A component is live while it is enabled and its object is active
// in the hierarchy; the engine calls its handlers in this order:
//   Awake       once, the first time its object is active in the hierarchy (even if the
//               component itself is disabled);
//   OnEnable    each time it becomes live;
//   Start       once, before its first Update, only when live;
//   FixedUpdate / Update / LateUpdate while live;
//   OnDisable   each time it stops being live;
//   OnDestroy   when destroyed, after OnDisable.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class Engine;
class GameObject;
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
enum HandlerBits : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
}

class Component : public Entity {
public:
    Component() = default;
    virtual ~Component();

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& GetEngine() const;
    const TypeInfo* Type() const { return type_; }
    std::string_view TypeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled on an object active in the hierarchy (true from the moment an activation
    // starts, before the handlers of that activation have all run).
    bool isActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Delayed call of a registered operation of this component, in game time. Fires even
    // while the object is inactive; dropped if the component is destroyed.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke();
    void CancelInvoke(std::string_view operation);
    bool IsInvoking(std::string_view operation) const;

    // Timed routines: the first step runs inside the call.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // Which per-step handlers a component type overrides, so the frame loop only visits
    // components that have work to do.
    template <class T>
    static constexpr std::uint8_t HandlerMaskOf() {
        std::uint8_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= detail::kFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= detail::kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= detail::kLateUpdate;
        return m;
    }

private:
    friend class Engine;
    friend class GameObject;

    GameObject* object_ = nullptr;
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
    int invokeCount_ = 0;
};

}  // namespace engine
