#pragma once
// Weak references. Every object and component owns a slot in one process-wide table; a
// reference is a slot index plus a generation. Destroying bumps the generation, so every
// reference to the destroyed thing reads as absent at once, while the memory itself is
// only released at the end of the frame. No reference can ever follow a dangling pointer,
// even across a whole engine being torn down in tests.
#include <cstdint>
#include <type_traits>

namespace engine {

class Referable;

namespace handles {
struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};
Id Allocate(Referable* entity);
// Bumps the generation: every existing reference reads as absent from now on.
void Invalidate(Id& id);
// Returns the slot to the free list; the id must have been invalidated or be current.
void Release(Id id);

// The table's slots as Allocate last left them. References are resolved all over every
// frame, so the lookup is inlined here rather than a call into the table's own source;
// plain pointer and count (zero before the first object) need no start-up order.
struct Slot {
    Referable* entity = nullptr;
    std::uint32_t generation = 1;
};
inline Slot* g_slots = nullptr;
inline std::uint32_t g_slotCount = 0;

inline Referable* Resolve(Id id) {
    if (id.index == 0 || id.index >= g_slotCount) return nullptr;
    const Slot& s = g_slots[id.index];
    return s.generation == id.generation ? s.entity : nullptr;
}
}  // namespace handles

// Base of everything a reference can point at (objects and components).
class Referable {
public:
    Referable() : id_(handles::Allocate(this)) {}
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    ~Referable() { handles::Release(id_); }

    handles::Id HandleId() const { return id_; }
    // False once destroyed (also while the memory still waits for the end of the frame).
    bool Alive() const { return handles::Resolve(id_) == this; }

protected:
    void InvalidateHandle() { handles::Invalidate(id_); }

private:
    handles::Id id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT(google-explicit-constructor): refs are assigned from pointers everywhere
        if (target && static_cast<const Referable*>(target)->Alive()) id_ = target->HandleId();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        Referable* e = handles::Resolve(id_);
        return e ? static_cast<T*>(e) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { id_ = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    handles::Id id_{};
};

}  // namespace engine
