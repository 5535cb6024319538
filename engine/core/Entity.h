#pragma once
// Scene objects: a name, a tag, a layer, a transform in a parent/children tree, an own
// active flag and an ordered list of components. Activity in the hierarchy (own flag and
// every ancestor's) decides which components are live; changing it runs the lifecycle
// handlers at once, inside the call that changed it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Component;
class Engine;
class Entity;
class Scene;
struct TypeInfo;

class Transform {
public:
    explicit Transform(Entity& owner) : owner_(owner) {}

    Entity& GetObject() const { return owner_; }
    Entity* Parent() const { return parent_; }
    const std::vector<Entity*>& Children() const { return children_; }
    std::size_t ChildCount() const { return children_.size(); }
    Entity* Child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    Entity* Find(std::string_view path) const;  // child names joined by '/'

    // Reparents. With worldPositionStays the world placement is kept (local values are
    // recomputed); otherwise the local values are kept. nullptr makes it a scene root.
    void SetParent(Entity* parent, bool worldPositionStays = true);

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p) { localPosition_ = p; Touch(); }
    void SetLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); Touch(); }
    void SetLocalScale(const Vec3& s) { localScale_ = s; Touch(); }
    void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(QuatFromEuler(deg)); }
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetEulerAngles(const Vec3& deg) { SetRotation(QuatFromEuler(deg)); }
    // Both at once: the same local values as SetPosition then SetRotation, one change.
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vec3& eulerDeg) { SetLocalRotation(localRotation_ * QuatFromEuler(eulerDeg)); }
    void LookAt(const Vec3& worldPoint, const Vec3& up = kUp);

    Mat4 LocalToWorld() const { return World().matrix; }
    Mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    Vec3 TransformPoint(const Vec3& local) const { return Vec3(LocalToWorld() * Vec4(local, 1)); }
    Vec3 InverseTransformPoint(const Vec3& world) const { return Vec3(WorldToLocal() * Vec4(world, 1)); }
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

    // Grows on every change of this transform; systems that mirror placements (physics,
    // rendering) compare it to notice hand-made moves.
    std::uint64_t Version() const { return version_; }

private:
    friend class Entity;
    friend class Engine;
    void Touch() {
        version_ = ++globalVersion_;
        MarkWorldStale();
    }

    // The world placement, derived from the local values up the parent chain. It is read
    // far more often than anything moves, so it is kept and only made again after this
    // transform or one above it changed. A stale transform has only stale ones below it,
    // which lets marking stop at the first one already stale.
    struct WorldPose {
        Mat4 matrix{1};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
    };
    const WorldPose& World() const {
        if (worldStale_) RebuildWorld();
        return world_;
    }
    void RebuildWorld() const;
    void MarkWorldStale();

    Entity& owner_;
    Entity* parent_ = nullptr;
    std::vector<Entity*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    std::uint64_t version_ = 0;
    mutable WorldPose world_;
    mutable bool worldStale_ = true;
    static inline std::uint64_t globalVersion_ = 0;
};

class Entity : public Referable {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    ~Entity();

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& GetEngine() const { return engine_; }
    Scene* GetScene() const;

    bool liveSelf() const { return liveSelf_; }
    bool IsLive() const { return liveInTree_; }
    void SetLive(bool active);
    bool HasTag(std::string_view t) const { return tag == t; }

    bool IsTemplate() const { return isTemplate_; }
    bool IsHidden() const { return hidden_; }
    // Marked for destruction (references already read as absent).
    bool IsDestroyed() const { return destroyed_; }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T, class... Args>
    T* Add(Args&&... args);
    Component* Add(const TypeInfo& type);

    template <class T>
    T* Get() const;
    template <class T>
    std::vector<T*> GetAll() const;
    template <class T>
    T* FindInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
    template <class T>
    T* FindInParents() const;
    Component* Get(const TypeInfo& type) const;

    // Path of names from the scene root down, joined by '/'.
    std::string Path() const;

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    Entity(Engine& engine, std::string name);

    Component* Attach(std::unique_ptr<Component> c, const TypeInfo* type);
    void UpdateActivity();
    bool ParentActive() const;
    Entity* Root();

    Engine& engine_;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;  // only set on roots; children ask their root
    bool liveSelf_ = true;
    bool liveInTree_ = false;
    bool destroyed_ = false;
    bool isTemplate_ = false;
    bool hidden_ = false;
    bool constructing_ = false;  // being built by a load or a copy: activation waits
    std::uint32_t poolIndex_ = 0;
};

}  // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T, class... Args>
T* Entity::Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->handlerMask_ = Component::HandlerMaskOf<T>();  // also for types no content file names
    return static_cast<T*>(Attach(std::move(c), TypeOf<T>()));
}

template <class T>
T* Entity::Get() const {
    for (const auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Entity::GetAll() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Entity::FindInChildren(bool includeInactive) const {
    if (!includeInactive && !liveInTree_) return nullptr;
    if (auto* t = Get<T>()) return t;
    for (Entity* child : transform_.children_)
        if (!child->destroyed_)
            if (auto* t = child->FindInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Entity::FindAllInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !liveInTree_) return out;
    for (T* t : GetAll<T>()) out.push_back(t);
    for (Entity* child : transform_.children_)
        if (!child->destroyed_)
            for (T* t : child->FindAllInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* Entity::FindInParents() const {
    for (const Entity* o = this; o; o = o->transform_.parent_)
        if (auto* t = o->Get<T>()) return t;
    return nullptr;
}

}  // namespace engine

namespace engine {
template <class T>
T* Component::Get() const {
    return object_->Get<T>();
}
template <class T>
T* Component::FindInChildren(bool includeInactive) const {
    return object_->FindInChildren<T>(includeInactive);
}
template <class T>
T* Component::FindInParents() const {
    return object_->FindInParents<T>();
}
}  // namespace engine
