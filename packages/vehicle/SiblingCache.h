#pragma once
// A component's lookup of another component on its own object, kept between calls.
//
// Get walks the object's component list with a dynamic_cast per entry; in a
// city of a few hundred cars that walk touches a dozen scattered heap objects per call,
// and the per-step calls of every agent add up to a good part of the frame. The cache
// answers from a handle instead, and looks again only when the answer may have changed:
// the cached component is gone (a destroyed component's handle reads as absent at once),
// or none was found and the object's list of components has since changed size.
// It gives what Get would: the first live component of that type.
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Handle.h"

namespace vehicle {

template <class T>
class SiblingCache {
public:
    T* Get(const engine::Entity& object) {
        if (T* t = ref_.Get()) return t;
        const std::size_t count = object.Components().size();
        if (!found_ && count == seenCount_) return nullptr;
        seenCount_ = count;
        T* t = object.Get<T>();
        ref_ = t;
        found_ = t != nullptr;
        return t;
    }
    T* Get(const engine::Component& self) { return Get(self.entity()); }
    // Forget the answer (the next Get looks again).
    void Reset() {
        ref_ = nullptr;
        found_ = false;
        seenCount_ = kNever;
    }

private:
    static constexpr std::size_t kNever = ~std::size_t(0);
    engine::Ref<T> ref_;
    bool found_ = false;
    std::size_t seenCount_ = kNever;
};

}  // namespace vehicle
