/*
 * Implements the scene tree: placing and reparenting transforms, looking entities up by name, and
 * attaching, finding and switching components. Local position, rotation and scale are the stored
 * truth. The world pose is a cache that changes mark stale downwards and World() rebuilds through
 * the parents on the next read. Changes to the parent, the active flag or a component's enabled
 * flag end in a call to the engine, so links and flags must already be in place by then. Delayed
 * calls and routines go to the engine too, reached through the owning entity.
 */
#include "engine/core/Entity.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// ---- Transform ---------------------------------------------------------------------------

Entity* Transform::Find(std::string_view path) const {
    // Takes one name per pass and steps into the first living child that has it, so "Arm/Hand"
    // finds Arm, then Hand under that Arm. It does not go back to try a second child called Arm.
    // An empty path, or one that ends in '/', gives nullptr.
    const Transform* at = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        Entity* next = nullptr;
        for (Entity* child : at->children_)
            if (!child->IsDestroyed() && child->name == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        at = &next->transform();
        if (slash == std::string_view::npos) return next;
        path.remove_prefix(slash + 1);
    }
    return nullptr;
}

void Transform::RebuildWorld() const {
    const Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
    if (parent_) {
        // World() first rebuilds a stale parent, so the recursion climbs until it meets a fresh
        // pose or the root. The parent is thus fresh before this flag is cleared, which
        // MarkWorldStale relies on when it stops early.
        const WorldPose& up = parent_->transform_.World();
        world_.matrix = up.matrix * local;
        world_.rotation = glm::normalize(up.rotation * localRotation_);
        world_.scale = up.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    worldStale_ = false;
}

void Transform::MarkWorldStale() {
    if (worldStale_) return;  // everything below is stale already
    worldStale_ = true;
    for (Entity* child : children_) child->transform_.MarkWorldStale();
}

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    // Needs only the parent's matrix, so this transform's own cache may stay stale. An unrotated
    // parent at (10, 0, 0) with scale 2 puts a local (1, 0, 0) at (12, 0, 0).
    return Vec3(parent_->transform_.LocalToWorld() * Vec4(localPosition_, 1));
}

Quat Transform::rotation() const { return World().rotation; }

Vec3 Transform::lossyScale() const { return World().scale; }

void Transform::SetPosition(const Vec3& world) {
    SetLocalPosition(parent_ ? parent_->transform().InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->transform().rotation()) * world : world);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (parent_) {
        const Transform& up = parent_->transform();
        localPosition_ = up.InverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(up.rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    Touch();
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
    const Vec3 dir = worldPoint - position();
    // A point at the transform's own position gives no direction to face, so the rotation is kept.
    if (glm::length(dir) > 1e-6f) SetRotation(LookRotation(dir, up));
}

void Transform::SetParent(Entity* parent, bool worldPositionStays) {
    Entity& self = owner_;
    if (parent == parent_) return;
    for (Entity* p = parent; p; p = p->transform().parent_)
        if (p == &self) return;  // would make a cycle
    // The world values depend on the old parent chain, so they are read before parent_ changes.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    Engine& engine = self.GetEngine();
    if (parent_) {
        auto& siblings = parent_->transform().children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &self), siblings.end());
    } else {
        engine.ClearRootScene(&self);
    }
    parent_ = parent;
    // Keeps the rule that a stale parent has only stale transforms below it. Otherwise later
    // marking would stop at the new parent and leave an old pose here.
    MarkWorldStale();
    if (parent) {
        parent->transform().children_.push_back(&self);
    } else {
        engine.SetRootScene(&self, engine.SceneForNewRoots());
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = parent ? parent->transform().lossyScale() : Vec3(1);
        // Solves world = parent * local for each axis. A parent scale of -2 and a world scale of 6
        // give 6 / 2 * -1 = -3. The lower bound avoids a division by zero, and the tiny offset
        // makes the sign of a zero scale 1 instead of 0.
        SetLocalScale(worldScale / glm::max(glm::abs(parentScale), Vec3(1e-6f)) * glm::sign(parentScale + Vec3(1e-12f)));
    }
    // When the local values are kept, no setter has run, yet the version must still grow because
    // the world pose can differ under the new parent.
    Touch();
    engine.UpdateActivity(self);
}

// ---- Entity --------------------------------------------------------------------------

Entity::Entity(Engine& engine, std::string n) : name(std::move(n)), engine_(engine) {}

Entity::~Entity() = default;

Scene* Entity::GetScene() const {
    const Entity* o = this;
    while (o->transform_.parent_) o = o->transform_.parent_;
    return o->scene_;
}

Entity* Entity::Root() {
    Entity* o = this;
    while (o->transform_.parent_) o = o->transform_.parent_;
    return o;
}

bool Entity::ParentActive() const {
    return transform_.parent_ ? transform_.parent_->liveInTree_ : true;
}

void Entity::SetLive(bool active) {
    if (destroyed_ || liveSelf_ == active) return;
    liveSelf_ = active;
    engine_.UpdateActivity(*this);
}

Component* Entity::Attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component* raw = c.get();
    raw->object_ = this;
    // Without a type, the mask that the template Add has set stays in place.
    if (type) {
        raw->type_ = type;
        raw->handlerMask_ = type->handlerMask;
    }
    components_.push_back(std::move(c));
    ++engine_.structureVersion_;
    if (liveInTree_) engine_.Reconcile(*raw);
    return raw;
}

Component* Entity::Add(const TypeInfo& type) {
    if (!type.create) return nullptr;
    return Attach(type.create(), &type);
}

Component* Entity::Get(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->IsDestroyed() && type.isInstance(c.get())) return c.get();
    return nullptr;
}

std::string Entity::Path() const {
    std::string path = name;
    for (const Entity* p = transform_.parent_; p; p = p->transform_.parent_) path = p->name + "/" + path;
    return path;
}

void Entity::UpdateActivity() { engine_.UpdateActivity(*this); }

// ---- Component ---------------------------------------------------------------------------

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::GetEngine() const { return object_->GetEngine(); }

std::string_view Component::TypeName() const { return type_ ? std::string_view(type_->name) : std::string_view("?"); }

bool Component::IsRunning() const { return enabled_ && !destroyed_ && object_ && object_->IsLive(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    // A component that is not attached yet only keeps the flag; Attach calls Reconcile later if
    // the entity is live.
    if (object_) object_->GetEngine().Reconcile(*this);
}

void Component::CallLater(std::string_view operation, float delay) { GetEngine().ScheduleCall(*this, operation, delay); }
void Component::CancelCalls() { GetEngine().CancelCallsOf(*this); }
void Component::CancelCalls(std::string_view operation) {
    // An empty name cancels nothing; cancelling everything is left to the overload without
    // arguments.
    if (!operation.empty()) GetEngine().CancelCallsOf(*this, operation);
}
bool Component::HasCallPending(std::string_view operation) const { return GetEngine().HasPendingCall(*this, operation); }
RoutineId Component::StartRoutine(Routine routine) { return GetEngine().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { GetEngine().StopRoutine(*this, id); }
void Component::StopAllRoutines() { GetEngine().StopRoutines(*this); }

}  // namespace engine
