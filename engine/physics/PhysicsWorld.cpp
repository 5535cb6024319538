#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using physics_detail::Link;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace physics_detail {

const Link* LinkOf(const btCollisionObject* object) {
    if (!object || object->getUserIndex() != kLinkMarker) return nullptr;
    return static_cast<const Link*>(object->getUserPointer());
}

int LayerOf(const Link& link) { return link.layer; }

std::uint64_t ChainVersion(const Entity& object, const Entity* exclude) {
    std::uint64_t v = 0;
    for (const Entity* o = &object; o; o = o->transform().Parent())
        if (o != exclude) v = std::max(v, o->transform().Version());
    return v;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}  // namespace physics_detail

using namespace physics_detail;

namespace {

// Two solid colliders this close count as touching (Bullet keeps contact points a little
// before the surfaces meet); trigger overlaps need real penetration.
constexpr btScalar kTouchDistance = 0.01f;
// Smallest mass of a dynamic body (a mass of 0 would make Bullet treat it as static).
constexpr float kMinMass = 1e-4f;

std::uint64_t PairKey(const Collider& a, const Collider& b) {
    const std::uint64_t x = a.PhysicsId(), y = b.PhysicsId();
    return x < y ? (x << 32) | y : (y << 32) | x;
}

// Decides which pairs of Bullet objects are looked at by the narrow phase: the rules for
// triggers and contacts, the body's own parts, and the layer collision matrix.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Link* a = LinkOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Link* b = LinkOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b)  // objects made by code on top of Bullet keep Bullet's own rule
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        if (!a->solid || !b->solid) return false;
        if (!a->body && !b->body) return false;
        if (a->body && a->body == b->body) return false;
        if (!a->trigger && !b->trigger && !a->dynamic && !b->dynamic) return false;
        return Physics::LayersCollide(LayerOf(*a), LayerOf(*b));
    }
};

Vec3 AbsScale(const Entity& o) { return glm::abs(o.transform().lossyScale()); }

void ColliderWorldPose(const Collider& c, Vec3& position, Quat& rotation, const Vec3& center) {
    const Transform& t = c.entity().transform();
    position = t.TransformPoint(center);
    rotation = t.rotation();
}

bool Near(const Vec3& a, const Vec3& b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), Vec3(1e-5f))); }
bool Near(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1.f - 1e-7f; }

}  // namespace

// ---- construction ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    filter_ = std::make_unique<PairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Gravity, forces and drag go into the velocities before each step (see Integrate),
    // so Bullet's own gravity stays off.
    world_->setGravity(btVector3(0, 0, 0));
    // Static colliders are placed by hand and their boxes updated then; refreshing
    // thousands of unmoving boxes every step would be wasted.
    world_->setForceUpdateAllAabbs(false);
    Physics::gravity = Vec3(0, -9.81f, 0);
    std::fill(std::begin(Physics::ignoreMatrix_), std::end(Physics::ignoreMatrix_), 0u);
}

PhysicsWorld::~PhysicsWorld() {
    // Components outliving the world (never in a normal run: objects are torn down first)
    // forget it rather than reach into freed memory later.
    for (Collider* c : std::vector<Collider*>(colliders_)) {
        DropStatic(*c);
        c->world_ = nullptr;
        c->body_ = nullptr;
        c->partners_.clear();
    }
    for (Body* rb : std::vector<Body*>(bodies_)) {
        if (rb->inBulletWorld_) world_->removeRigidBody(rb->body_.get());
        rb->inBulletWorld_ = false;
        if (rb->body_) rb->body_->setCollisionShape(rb->emptyShape_.get());
        rb->compound_.reset();
        rb->world_ = nullptr;
        rb->solids_.clear();
        rb->parts_.clear();
        rb->triggers_.clear();
    }
    colliders_.clear();
    bodies_.clear();
    pairs_.clear();
    exits_.clear();
    events_.clear();
}

PhysicsWorld* PhysicsWorld::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSubsystem<PhysicsWorld>() : nullptr;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    const Link* l = LinkOf(object);
    return l ? ColliderOfPart(*l, childIndex) : nullptr;
}

Collider* PhysicsWorld::CompoundPart(const Link& link, int part) {
    if (link.single) return link.single;
    const Body* rb = link.body;
    if (!rb || rb->parts_.empty()) return nullptr;
    if (rb->compound_ && part >= 0 && static_cast<std::size_t>(part) < rb->parts_.size()) return rb->parts_[part];
    return rb->parts_.front();
}

Body* PhysicsWorld::BodyOf(const btCollisionObject* object) const {
    const Link* l = LinkOf(object);
    return l ? l->body : nullptr;
}

// ---- registration ------------------------------------------------------------------------

void PhysicsWorld::Adopt(Engine& engine) {
    if (adopted_) return;
    adopted_ = true;
    for (Body* rb : engine.FindAll<Body>())
        if (!rb->world_) AddBody(*rb);
    for (Collider* c : engine.FindAll<Collider>())
        if (!c->world_) AddCollider(*c);
}

Body* PhysicsWorld::NearestLiveBody(const Collider& c) const {
    for (const Entity* o = &c.entity(); o; o = o->transform().Parent())
        if (Body* rb = o->Get<Body>(); rb && rb->world_ == this) return rb;
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    c.id_ = ++nextId_;
    c.index_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    c.body_ = NearestLiveBody(c);
    Attach(c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.world_ != this) return;
    Detach(c);
    DropPairs(c, true);
    Collider* last = colliders_.back();
    colliders_[c.index_] = last;
    last->index_ = c.index_;
    colliders_.pop_back();
    c.index_ = -1;
    c.world_ = nullptr;
    c.id_ = 0;
    c.body_ = nullptr;
}

void PhysicsWorld::TornDown(Collider& c) { FlushExitsOf(c); }

void PhysicsWorld::AddBody(Body& rb) {
    if (rb.world_) return;
    rb.world_ = this;
    rb.id_ = ++nextId_;
    rb.index_ = static_cast<int>(bodies_.size());
    bodies_.push_back(&rb);
    if (!rb.emptyShape_) rb.emptyShape_ = std::make_unique<btEmptyShape>();
    if (!rb.body_) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, rb.emptyShape_.get());
        rb.body_ = std::make_unique<btRigidBody>(info);
        rb.body_->setLinearVelocity(ToBt(rb.pendingVelocity_));
        rb.body_->setAngularVelocity(ToBt(rb.pendingAngular_));
    }
    rb.link_ = Link{nullptr, &rb, nullptr, false, !rb.isKinematic, true};
    rb.body_->setUserPointer(&rb.link_);
    rb.body_->setUserIndex(kLinkMarker);
    const Transform& t = rb.entity().transform();
    rb.heldPosition_ = t.position();
    rb.heldRotation_ = t.rotation();

    // Colliders of this object and of the children that have no body of their own move
    // over to this body (a part that gets its own body leaves the parent's compound).
    std::vector<Collider*> claimed;
    std::vector<Entity*> stack{&rb.entity()};
    while (!stack.empty()) {
        Entity* o = stack.back();
        stack.pop_back();
        if (o != &rb.entity())
            if (Body* other = o->Get<Body>(); other && other->world_ == this) continue;
        for (const auto& comp : o->Components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->world_ == this && c->body_ != &rb) claimed.push_back(c);
        const auto& children = o->transform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    std::sort(claimed.begin(), claimed.end(), [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
    for (Collider* c : claimed) Detach(*c);
    for (Collider* c : claimed) {
        c->body_ = &rb;
        if (c->isTrigger) rb.triggers_.push_back(c);
        else rb.solids_.push_back(c);
    }
    RebuildBody(rb);
    for (Collider* c : rb.triggers_) BuildStatic(*c);
}

void PhysicsWorld::RemoveBody(Body& rb) {
    if (rb.world_ != this) return;
    if (rb.inBulletWorld_) world_->removeRigidBody(rb.body_.get());
    rb.inBulletWorld_ = false;
    rb.body_->setCollisionShape(rb.emptyShape_.get());
    rb.compound_.reset();
    std::vector<Collider*> members = rb.solids_;
    members.insert(members.end(), rb.triggers_.begin(), rb.triggers_.end());
    std::sort(members.begin(), members.end(), [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
    for (Collider* c : rb.triggers_) DropStatic(*c);
    rb.solids_.clear();
    rb.parts_.clear();
    rb.triggers_.clear();
    Body* last = bodies_.back();
    bodies_[rb.index_] = last;
    last->index_ = rb.index_;
    bodies_.pop_back();
    rb.index_ = -1;
    rb.world_ = nullptr;
    rb.id_ = 0;
    rb.force_ = rb.torque_ = rb.accel_ = rb.angularAccel_ = Vec3(0);
    // The colliders join the next body up, or become static. Colliders on their way out
    // (their object is deactivating or destroyed) are only forgotten: their own
    // OnDormant follows.
    for (Collider* c : members) {
        c->body_ = nullptr;
        if (!c->IsRunning()) continue;
        c->body_ = NearestLiveBody(*c);
        Attach(*c);
    }
}

// Gives a registered collider (with body_ decided) its Bullet presence.
void PhysicsWorld::Attach(Collider& c) {
    c.builtLayer_ = c.entity().layer;
    if (Body* rb = c.body_) {
        c.chainVersion_ = ChainVersion(c.entity(), &rb->entity());
        auto& list = c.isTrigger ? rb->triggers_ : rb->solids_;
        list.insert(std::upper_bound(list.begin(), list.end(), &c,
                                     [](const Collider* a, const Collider* b) { return a->id_ < b->id_; }),
                    &c);
        if (c.isTrigger) BuildStatic(c);
        else RebuildBody(*rb);
    } else {
        c.chainVersion_ = ChainVersion(c.entity(), nullptr);
        BuildStatic(c);
    }
}

void PhysicsWorld::Detach(Collider& c) {
    if (Body* rb = c.body_) {
        auto drop = [&c](std::vector<Collider*>& v) { v.erase(std::remove(v.begin(), v.end(), &c), v.end()); };
        drop(rb->triggers_);
        const bool wasSolid = std::find(rb->solids_.begin(), rb->solids_.end(), &c) != rb->solids_.end();
        drop(rb->solids_);
        DropStatic(c);
        if (wasSolid) RebuildBody(*rb);
    } else {
        DropStatic(c);
    }
}

// The collider's own Bullet object: a static collider, or a trigger volume (static or
// moving with a body).
void PhysicsWorld::BuildStatic(Collider& c) {
    DropStatic(c);
    c.shape_.reset();
    const Vec3 scale = AbsScale(c.entity());
    c.shape_ = c.BuildShape(scale, false);
    c.RememberGeometry();
    c.builtScale_ = scale;
    c.builtForDynamic_ = false;
    c.builtTrigger_ = c.isTrigger;
    c.builtFriction_ = c.friction;
    c.builtBounciness_ = c.bounciness;
    if (!c.shape_) return;  // nothing usable: takes no part until the fields change
    c.link_ = Link{&c, c.body_, &c, c.isTrigger, false, true};
    c.link_.layer = c.entity().layer;
    c.object_ = std::make_unique<btCollisionObject>();
    btCollisionObject* o = c.object_.get();
    o->setCollisionShape(c.shape_.get());
    o->setUserPointer(&c.link_);
    o->setUserIndex(kLinkMarker);
    o->setFriction(c.friction);
    o->setRestitution(c.bounciness);
    if (c.body_) {
        o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o->forceActivationState(DISABLE_DEACTIVATION);
        Vec3 p;
        Quat q;
        ColliderWorldPose(c, p, q, c.LocalCenter());
        const Transform& bt = c.body_->entity().transform();
        const Quat inv = glm::inverse(bt.rotation());
        c.localPosition_ = inv * (p - bt.position());
        c.localRotation_ = glm::normalize(inv * q);
        o->setWorldTransform(c.body_->body_->getWorldTransform() * ToBt(c.localPosition_, c.localRotation_));
    } else {
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        // Trigger volumes stay awake so that a body sleeping inside keeps being seen;
        // plain static geometry sleeps and is skipped by the per-step box refresh.
        o->forceActivationState(c.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        Vec3 p;
        Quat q;
        ColliderWorldPose(c, p, q, c.LocalCenter());
        o->setWorldTransform(ToBt(p, q));
    }
    world_->addCollisionObject(o, 1, -1);
    c.inBulletWorld_ = true;
}

void PhysicsWorld::DropStatic(Collider& c) {
    if (c.object_) {
        if (c.inBulletWorld_) world_->removeCollisionObject(c.object_.get());
        c.object_.reset();
    }
    c.inBulletWorld_ = false;
}

void PhysicsWorld::PlaceStatic(Collider& c) {
    if (!c.object_ || c.body_) return;
    Vec3 p;
    Quat q;
    ColliderWorldPose(c, p, q, c.LocalCenter());
    if (!Finite(p) || !Finite(q)) return;
    c.object_->setWorldTransform(ToBt(p, q));
    world_->updateSingleAabb(c.object_.get());
}

void PhysicsWorld::PlaceTriggers(Body& rb) {
    if (rb.triggers_.empty() || !rb.body_) return;
    const btTransform& bodyPose = rb.body_->getWorldTransform();
    for (Collider* c : rb.triggers_) {
        if (!c->object_) continue;
        c->object_->setWorldTransform(bodyPose * ToBt(c->localPosition_, c->localRotation_));
        world_->updateSingleAabb(c->object_.get());
    }
}

// Builds the body's shape from its solid colliders (one shape used directly when it sits
// at the body's origin, else a compound), its mass and flags, and puts it in the world.
void PhysicsWorld::RebuildBody(Body& rb) {
    btRigidBody* body = rb.body_.get();
    if (rb.inBulletWorld_) world_->removeRigidBody(body);
    rb.inBulletWorld_ = false;
    body->setCollisionShape(rb.emptyShape_.get());
    rb.compound_.reset();
    rb.parts_.clear();

    const Transform& bt = rb.entity().transform();
    const Vec3 bodyPos = bt.position();
    const Quat bodyRot = bt.rotation();
    const Quat invRot = glm::inverse(bodyRot);
    const bool dynamic = !rb.isKinematic;
    for (Collider* c : rb.solids_) {
        const Vec3 scale = AbsScale(c->entity());
        if (!c->shape_ || scale != c->builtScale_ || c->GeometryChanged() || c->builtForDynamic_ != dynamic ||
            c->builtTrigger_) {
            c->shape_.reset();
            c->shape_ = c->BuildShape(scale, dynamic);
            c->RememberGeometry();
            c->builtScale_ = scale;
            c->builtForDynamic_ = dynamic;
        }
        c->builtTrigger_ = false;
        c->builtFriction_ = c->friction;
        c->builtBounciness_ = c->bounciness;
        c->chainVersion_ = ChainVersion(c->entity(), &rb.entity());
        Vec3 p;
        Quat q;
        ColliderWorldPose(*c, p, q, c->LocalCenter());
        c->localPosition_ = invRot * (p - bodyPos);
        c->localRotation_ = glm::normalize(invRot * q);
        if (c->shape_) rb.parts_.push_back(c);
    }
    btCollisionShape* shape = rb.emptyShape_.get();
    if (rb.parts_.size() == 1 && Near(rb.parts_[0]->localPosition_, Vec3(0)) &&
        Near(rb.parts_[0]->localRotation_, Quat(1, 0, 0, 0))) {
        shape = rb.parts_[0]->shape_.get();
    } else if (!rb.parts_.empty()) {
        rb.compound_ = std::make_unique<btCompoundShape>(rb.parts_.size() > 8, static_cast<int>(rb.parts_.size()));
        for (Collider* c : rb.parts_) rb.compound_->addChildShape(ToBt(c->localPosition_, c->localRotation_), c->shape_.get());
        shape = rb.compound_.get();
    }
    body->setCollisionShape(shape);
    rb.link_ = Link{nullptr, &rb, rb.compound_ || rb.parts_.empty() ? nullptr : rb.parts_[0], false, dynamic,
                     !rb.parts_.empty()};
    if (!rb.parts_.empty()) {
        body->setFriction(rb.parts_[0]->friction);
        body->setRestitution(rb.parts_[0]->bounciness);
    }
    if (Finite(bodyPos) && Finite(bodyRot)) {
        body->setCenterOfMassTransform(ToBt(bodyPos, bodyRot));
        rb.heldPosition_ = bodyPos;  // the transform is where the body is (frozen or not)
        rb.heldRotation_ = bodyRot;
    }
    rb.builtKinematic_ = !dynamic;
    rb.builtMass_ = -1;  // forces ApplyBodySettings to set the mass properties for the new shape
    rb.builtLocks_ = rb.locks;
    ApplyBodySettings(rb);
    rb.builtScale_ = AbsScale(rb.entity());
    rb.builtLayer_ = rb.entity().layer;
    rb.link_.layer = rb.builtLayer_;
    rb.chainVersion_ = ChainVersion(rb.entity(), nullptr);
    world_->addRigidBody(body, 1, -1);
    rb.inBulletWorld_ = true;
    for (Collider* c : rb.triggers_) {
        Vec3 p;
        Quat q;
        ColliderWorldPose(*c, p, q, c->LocalCenter());
        c->localPosition_ = invRot * (p - bodyPos);
        c->localRotation_ = glm::normalize(invRot * q);
        c->chainVersion_ = ChainVersion(c->entity(), &rb.entity());
    }
    PlaceTriggers(rb);
    if (!rb.isKinematic) {
        if (rb.sleepRequested_) {
            rb.sleepRequested_ = false;
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->setActivationState(ISLAND_SLEEPING);
            body->setDeactivationTime(2 * gDeactivationTime);
        } else {
            body->activate(true);
        }
    }
}

// Mass, kinematic flag and freeze factors of a built body.
void PhysicsWorld::ApplyBodySettings(Body& rb) {
    btRigidBody* body = rb.body_.get();
    body->setDamping(0, 0);
    body->setFlags(BT_DISABLE_WORLD_GRAVITY);  // no gyroscopic term either: frozen axes stay frozen
    body->setGravity(btVector3(0, 0, 0));
    if (rb.isKinematic) {
        body->setMassProps(0, btVector3(0, 0, 0));
        body->setCollisionFlags((body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                ~btCollisionObject::CF_STATIC_OBJECT);
        body->forceActivationState(DISABLE_DEACTIVATION);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        const float m = std::max(rb.mass, kMinMass);
        btVector3 inertia(0.1f * m, 0.1f * m, 0.1f * m);  // a 0.5 m ball for a body without a solid shape
        if (btCollisionShape* s = body->getCollisionShape(); s && s != rb.emptyShape_.get()) s->calculateLocalInertia(m, inertia);
        body->setCollisionFlags(body->getCollisionFlags() &
                                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        body->setMassProps(m, inertia);
        if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    }
    body->updateInertiaTensor();
    body->setLinearFactor(ToBt(rb.LinearFactor()));
    body->setAngularFactor(ToBt(rb.AngularFactor()));
    rb.builtMass_ = rb.mass;
    rb.builtKinematic_ = rb.isKinematic;
    rb.builtLocks_ = rb.locks;
}

void PhysicsWorld::RefreshPairsOf(btCollisionObject* object) {
    // Taking the object out and back in drops its pairs and lets the filter decide anew.
    if (!object) return;
    if (auto* body = btRigidBody::upcast(object)) {
        world_->removeRigidBody(body);
        world_->addRigidBody(body, 1, -1);
    } else {
        world_->removeCollisionObject(object);
        world_->addCollisionObject(object, 1, -1);
    }
}

void PhysicsWorld::PurgeFilteredPairs() {
    for (Body* rb : bodies_)
        if (rb->inBulletWorld_) RefreshPairsOf(rb->body_.get());
    for (Collider* c : colliders_)
        if (c->object_ && c->inBulletWorld_) RefreshPairsOf(c->object_.get());
}

// ---- picking up hand-made changes ---------------------------------------------------------

void PhysicsWorld::SyncNow() {
    Engine* e = Engine::Current();
    if (e) Adopt(*e);
    Sync();
    querySyncFrame_ = e ? e->FrameCount() : kNoFrame;
}

void PhysicsWorld::SyncForQuery() {
    Engine* e = Engine::Current();
    if (!e || querySyncFrame_ != e->FrameCount()) SyncNow();
}

void PhysicsWorld::Sync() {
    if (syncing_) return;
    syncing_ = true;
    // One pass over each list (this runs every step and before every query). Destroyed
    // things leave at once; their exits wait for the next step or for their teardown,
    // whichever comes first. Removal swaps the last entry into the slot, so the slot is
    // looked at again.
    // (Destroying an object marks its components destroyed too.)
    for (std::size_t i = 0; i < bodies_.size();) {
        Body* rb = bodies_[i];
        if (rb->IsDestroyed()) {
            RemoveBody(*rb);
            continue;
        }
        SyncBody(*rb);
        ++i;
    }
    for (std::size_t i = 0; i < colliders_.size();) {
        // The list is long and its entries scattered: fetch ahead, the collider first and
        // its transform once the collider is in.
        if (i + 8 < colliders_.size()) {
            const char* ahead = reinterpret_cast<const char*>(colliders_[i + 8]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
            __builtin_prefetch(ahead + 192);  // a subclass's own fields
        }
        if (i + 4 < colliders_.size()) {
            const char* object = reinterpret_cast<const char*>(&colliders_[i + 4]->entity());
            __builtin_prefetch(object + 64);   // layer, parent
            __builtin_prefetch(object + 128);  // transform version
        }
        Collider* c = colliders_[i];
        if (c->IsDestroyed()) {
            RemoveCollider(*c);
            continue;
        }
        SyncCollider(*c);
        ++i;
    }
    syncing_ = false;
}

void PhysicsWorld::SyncBody(Body& rb) {
    btRigidBody* body = rb.body_.get();
    if (rb.isKinematic != rb.builtKinematic_) {
        RebuildBody(rb);
        return;
    }
    if (rb.mass != rb.builtMass_ || rb.locks != rb.builtLocks_) {
        const bool locksChanged = rb.locks != rb.builtLocks_;
        ApplyBodySettings(rb);
        if (locksChanged) {
            rb.heldPosition_ = ToGlm(body->getWorldTransform().getOrigin());
            rb.heldRotation_ = ToGlm(body->getWorldTransform().getRotation());
            const Vec3 lf = rb.LinearFactor(), af = rb.AngularFactor();
            body->setLinearVelocity(ToBt(ToGlm(body->getLinearVelocity()) * lf));
            body->setAngularVelocity(ToBt(ToGlm(body->getAngularVelocity()) * af));
        }
        if (!rb.isKinematic) body->activate(true);
    }
    const Entity& o = rb.entity();
    const std::uint64_t chain = ChainVersion(o, nullptr);
    if (chain != rb.chainVersion_) {
        rb.chainVersion_ = chain;
        const Transform& t = o.transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (!Finite(p) || !Finite(q)) {
            Log::Warning("physics: '" + o.Path() + "' was moved to a position that is not a number; its body stays put");
        } else if (AbsScale(o) != rb.builtScale_) {
            RebuildBody(rb);  // the new scale reshapes every part; the pose comes along
            for (Collider* c : std::vector<Collider*>(rb.triggers_)) BuildStatic(*c);
            PlaceTriggers(rb);
        } else {
            // Moved by hand: a teleport (the velocity stays).
            body->setCenterOfMassTransform(ToBt(p, q));
            if (rb.inBulletWorld_) world_->updateSingleAabb(body);
            PlaceTriggers(rb);
            if (!rb.isKinematic) body->activate(true);
        }
        rb.heldPosition_ = p;
        rb.heldRotation_ = q;
    }
    if (o.layer != rb.builtLayer_) {
        rb.builtLayer_ = o.layer;
        rb.link_.layer = o.layer;
        if (rb.inBulletWorld_) RefreshPairsOf(body);
    }
}

void PhysicsWorld::SyncCollider(Collider& c) {
    const Entity& o = c.entity();
    if (c.isTrigger != c.builtTrigger_ && (c.inBulletWorld_ || c.body_)) {
        // A solid collider turning into a trigger (or back) changes the kind of its pairs.
        Detach(c);
        DropPairs(c, true);
        c.body_ = NearestLiveBody(c);
        Attach(c);
        return;
    }
    const bool fieldsChanged = c.GeometryChanged() || c.friction != c.builtFriction_ || c.bounciness != c.builtBounciness_;
    if (Body* rb = c.body_) {
        const std::uint64_t chain = ChainVersion(o, &rb->entity());
        bool rebuild = fieldsChanged;
        if (chain != c.chainVersion_) {
            c.chainVersion_ = chain;
            if (NearestLiveBody(c) != rb) {  // moved to another body, or out of this one
                Detach(c);
                c.body_ = NearestLiveBody(c);
                Attach(c);
                return;
            }
            Vec3 p;
            Quat q;
            ColliderWorldPose(c, p, q, c.LocalCenter());
            const Transform& bt = rb->entity().transform();
            const Quat inv = glm::inverse(bt.rotation());
            const Vec3 lp = inv * (p - bt.position());
            const Quat lq = glm::normalize(inv * q);
            if (!Near(lp, c.localPosition_) || !Near(lq, c.localRotation_) || AbsScale(o) != c.builtScale_) rebuild = true;
        }
        if (rebuild) {
            if (c.isTrigger) {
                BuildStatic(c);
            } else {
                RebuildBody(*rb);
            }
        }
        if (o.layer != c.builtLayer_) {
            c.builtLayer_ = o.layer;
            c.link_.layer = o.layer;
            if (c.object_ && c.inBulletWorld_) RefreshPairsOf(c.object_.get());
        }
        return;
    }
    const std::uint64_t chain = ChainVersion(o, nullptr);
    bool rebuild = fieldsChanged;
    if (chain != c.chainVersion_) {
        c.chainVersion_ = chain;
        if (NearestLiveBody(c)) {  // now below a body
            Detach(c);
            c.body_ = NearestLiveBody(c);
            Attach(c);
            return;
        }
        if (AbsScale(o) != c.builtScale_) rebuild = true;
        else PlaceStatic(c);
    }
    if (rebuild) BuildStatic(c);
    if (o.layer != c.builtLayer_) {
        c.builtLayer_ = o.layer;
        c.link_.layer = o.layer;
        if (c.object_ && c.inBulletWorld_) RefreshPairsOf(c.object_.get());
    }
}

// ---- the step ----------------------------------------------------------------------------

void PhysicsWorld::OnFixedStep(Engine& engine, float dt) {
    Adopt(engine);
    Sync();
    Integrate(dt);
    world_->stepSimulation(dt, 0, dt);
    WriteBack();
    ++steps_;
    CollectEvents();
    Dispatch();
    querySyncFrame_ = kNoFrame;  // handlers may have moved things: the next query looks again
}

namespace {
// The nearest fixed solid a body's step would run into: what its pairs would collide with
// (the layers, not its own parts, not triggers), met from the front.
struct StepSweep : btCollisionWorld::ClosestConvexResultCallback {
    StepSweep(btRigidBody& me, const btVector3& from, const btVector3& to, const btOverlapFilterCallback& filter,
              btDispatcher& dispatcher)
        : ClosestConvexResultCallback(from, to), me_(me), filter_(filter), dispatcher_(dispatcher) {
        if (const btBroadphaseProxy* p = me.getBroadphaseHandle()) {
            m_collisionFilterGroup = p->m_collisionFilterGroup;
            m_collisionFilterMask = p->m_collisionFilterMask;
        }
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == &me_ || !ClosestConvexResultCallback::needsCollision(proxy)) return false;
        // Only the world's fixed parts: a moving body met at speed (a car hitting a
        // passer-by) is left to the contact, which pushes it instead of stopping dead.
        if (!other->isStaticOrKinematicObject()) return false;
        btBroadphaseProxy* mine = me_.getBroadphaseHandle();
        if (!mine || !filter_.needBroadphaseCollision(proxy, mine)) return false;
        return dispatcher_.needsCollision(&me_, other);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (!r.m_hitCollisionObject || !r.m_hitCollisionObject->hasContactResponse()) return 1;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;  // moving away from it
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    btRigidBody& me_;
    const btOverlapFilterCallback& filter_;
    btDispatcher& dispatcher_;
};
}  // namespace

// A body that moves further in one step than its own thickness could pass through a thin
// or hollow collider (a hero dropping onto a roof, whose merged mesh is only a shell), and
// Bullet's own sweep leaves out bodies made of several parts. So the step of such a body is
// swept here: a sphere of its thickness from the middle of its box along the step's
// motion; when it meets something, the motion towards it is cut to end where the body's
// box reaches it, and the contact takes over on the next step. Motion along the surface
// stays.
Vec3 PhysicsWorld::StopAtFirstContact(btRigidBody& body, const Vec3& v, float dt) const {
    const btCollisionShape* shape = body.getCollisionShape();
    if (!shape || shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE || !(dt > 0)) return v;
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * btScalar(0.5);
    const float radius = std::min({half.x(), half.y(), half.z()});
    const Vec3 motion = v * dt;
    const float length = glm::length(motion);
    if (!(radius > 0.01f) || !(length > radius) || !std::isfinite(length)) return v;
    const btTransform& pose = body.getWorldTransform();
    const btVector3 from = pose * ((lo + hi) * btScalar(0.5));
    const btVector3 to = from + ToBt(motion);
    btSphereShape sphere(radius);
    StepSweep hit(body, from, to, *filter_, *world_->getDispatcher());
    world_->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), hit);
    if (!hit.hasHit() || !(hit.m_closestHitFraction < 1)) return v;
    const Vec3 n = glm::normalize(ToGlm(hit.m_hitNormalWorld));
    const float towards = -glm::dot(motion, n);  // motion into the surface this step
    if (!(towards > 0) || !std::isfinite(n.x)) return v;
    // How far the body's box reaches beyond the sphere towards the surface.
    const btVector3 axis = pose.getBasis().transpose() * ToBt(-n);
    const float reach = std::abs(axis.x()) * half.x() + std::abs(axis.y()) * half.y() + std::abs(axis.z()) * half.z();
    const float allowed = std::max(0.f, towards * hit.m_closestHitFraction - (reach - radius));
    return v + n * ((towards - allowed) / dt);
}

// Gravity, the step's forces and drag go into the velocities (drag after the rest, so
// the factor 1 / (1 + drag * dt) applies to everything the body would have had).
void PhysicsWorld::Integrate(float dt) {
    const Vec3 g = Physics::gravity;
    for (Body* rb : bodies_) {
        btRigidBody* body = rb->body_.get();
        rb->activeThisStep_ = false;
        if (!rb->inBulletWorld_) continue;
        const bool moved = rb->movePosition_ || rb->moveRotation_;
        if (moved) {
            btTransform pose = body->getWorldTransform();
            if (rb->movePosition_) pose.setOrigin(ToBt(*rb->movePosition_));
            if (rb->moveRotation_) pose.setRotation(ToBt(*rb->moveRotation_));
            rb->movePosition_.reset();
            rb->moveRotation_.reset();
            if (rb->isKinematic) {
                body->setWorldTransform(pose);  // Bullet turns the move into a velocity for the step
            } else {
                body->setCenterOfMassTransform(pose);
                rb->heldPosition_ = ToGlm(pose.getOrigin());
                rb->heldRotation_ = ToGlm(pose.getRotation());
                body->activate(true);
            }
            PlaceTriggers(*rb);
        }
        if (rb->isKinematic) {
            rb->force_ = rb->torque_ = rb->accel_ = rb->angularAccel_ = Vec3(0);
            rb->stepStartVelocity_ = ToGlm(body->getLinearVelocity());
            rb->stepStartAngular_ = ToGlm(body->getAngularVelocity());
            rb->activeThisStep_ = moved;
            continue;
        }
        if (!body->isActive()) {
            rb->force_ = rb->torque_ = rb->accel_ = rb->angularAccel_ = Vec3(0);
            rb->stepStartVelocity_ = Vec3(0);
            rb->stepStartAngular_ = Vec3(0);
            rb->activeThisStep_ = moved;
            continue;
        }
        const Vec3 lf = rb->LinearFactor(), af = rb->AngularFactor();
        Vec3 v = ToGlm(body->getLinearVelocity());
        // Only a supported body may fall asleep: one in the air keeps moving however slowly
        // it sinks (a drag of 26 under gravity settles at 0.38 m/s) or coasts.
        if (!rb->link_.touching && (rb->useGravity || v != Vec3(0) || body->getAngularVelocity() != btVector3(0, 0, 0)))
            body->setDeactivationTime(0);
        const Vec3 accel = (rb->useGravity ? g : Vec3(0)) + rb->accel_ + rb->force_ * body->getInvMass();
        v += accel * dt * lf;
        if (rb->drag > 0) v *= 1.f / (1.f + rb->drag * dt);
        Vec3 w = ToGlm(body->getAngularVelocity());
        if (rb->torque_ != Vec3(0) || rb->angularAccel_ != Vec3(0)) {
            const Vec3 angular = ToGlm(body->getInvInertiaTensorWorld() * ToBt(rb->torque_)) + rb->angularAccel_;
            w += angular * dt * af;
        }
        if (rb->angularDrag > 0) w *= 1.f / (1.f + rb->angularDrag * dt);
        body->setLinearVelocity(ToBt(StopAtFirstContact(*body, v, dt)));
        body->setAngularVelocity(ToBt(w));
        rb->force_ = rb->torque_ = rb->accel_ = rb->angularAccel_ = Vec3(0);
        rb->stepStartVelocity_ = v;
        rb->stepStartAngular_ = w;
        rb->activeThisStep_ = true;
    }
}

// Holds frozen coordinates and writes the bodies' poses to their transforms.
void PhysicsWorld::WriteBack() {
    bool carriedChildren = false;
    for (Body* rb : bodies_) {
        if (!rb->activeThisStep_) continue;
        btRigidBody* body = rb->body_.get();
        btTransform pose = body->getWorldTransform();
        Vec3 p = ToGlm(pose.getOrigin());
        Quat q = ToGlm(pose.getRotation());
        if (!rb->isKinematic && rb->locks != AxisLocks::None) {
            const int flags = static_cast<int>(rb->locks);
            Vec3 v = ToGlm(body->getLinearVelocity());
            Vec3 w = ToGlm(body->getAngularVelocity());
            for (int axis = 0; axis < 3; ++axis) {
                if (flags & (1 << axis)) {
                    p[axis] = rb->heldPosition_[axis];
                    v[axis] = 0;
                }
                if (flags & (8 << axis)) w[axis] = 0;
            }
            if (HasAll(rb->locks, AxisLocks::Rotate)) q = rb->heldRotation_;
            pose.setOrigin(ToBt(p));
            pose.setRotation(ToBt(q));
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
            body->setLinearVelocity(ToBt(v));
            body->setAngularVelocity(ToBt(w));
        }
        Transform& t = rb->entity().transform();
        t.SetPositionAndRotation(p, q);
        // Just changed, the transform holds the newest version of all, so the largest up
        // its chain is its own: no walk to the root.
        rb->chainVersion_ = t.Version();
        carriedChildren |= t.ChildCount() > 0;
        PlaceTriggers(*rb);
    }
    if (!carriedChildren) return;
    // A resting body below a body that just moved keeps its place in the world rather
    // than being carried along by the transform hierarchy (kinematic ones do follow, at
    // the next step, like any transform moved by hand).
    for (Body* rb : bodies_) {
        if (rb->activeThisStep_ || rb->isKinematic || !rb->inBulletWorld_) continue;
        const std::uint64_t chain = ChainVersion(rb->entity(), nullptr);
        if (chain == rb->chainVersion_) continue;
        const btTransform& pose = rb->body_->getWorldTransform();
        rb->entity().transform().SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
        rb->chainVersion_ = rb->entity().transform().Version();
    }
}

// ---- notifications -----------------------------------------------------------------------

void PhysicsWorld::CollectEvents() {
    const std::uint64_t stamp = steps_;
    events_.clear();
    for (Body* rb : bodies_) rb->link_.touching = false;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const Link* la = LinkOf(m->getBody0());
        const Link* lb = LinkOf(m->getBody1());
        if (!la || !lb) continue;
        const bool trigger = la->trigger || lb->trigger;
        const btScalar limit = trigger ? btScalar(0) : kTouchDistance;
        if (!trigger) {
            la->touching = true;
            lb->touching = true;
        }
        // Both sides single shapes: every point names the same pair, so one will do.
        const bool onePair = la->sole && lb->sole;
        Collider* lastA = nullptr;
        Collider* lastB = nullptr;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > limit) continue;
            Collider* ca = ColliderOfPart(*la, pt.m_index0);
            Collider* cb = ColliderOfPart(*lb, pt.m_index1);
            if (!ca || !cb || ca == cb || (ca == lastA && cb == lastB)) continue;
            lastA = ca;
            lastB = cb;
            const std::uint64_t key = PairKey(*ca, *cb);
            auto [slot, inserted] = pairs_.Insert(key);
            Pair& pair = *slot;
            if (inserted) {
                const bool aFirst = ca->id_ < cb->id_;
                pair.a = aFirst ? ca : cb;
                pair.b = aFirst ? cb : ca;
                pair.trigger = trigger;
                pair.stamp = stamp;
                ca->partners_.push_back(cb);
                cb->partners_.push_back(ca);
                Event e{trigger ? EventKind::Enter : EventKind::Contact, key, ca, cb};
                if (!trigger) {
                    e.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    e.normal = ToGlm(pt.m_normalWorldOnB);
                    auto pointVelocity = [&e](const Collider* c) {
                        const Body* rb = c->body_;
                        if (!rb || !rb->body_) return Vec3(0);
                        const Vec3 r = e.point - ToGlm(rb->body_->getCenterOfMassPosition());
                        return rb->stepStartVelocity_ + glm::cross(rb->stepStartAngular_, r);
                    };
                    e.velocityA = pointVelocity(ca);
                    e.velocityB = pointVelocity(cb);
                }
                if (ca != pair.a) {  // every event names the earlier-registered collider first
                    std::swap(e.a, e.b);
                    std::swap(e.velocityA, e.velocityB);
                    e.normal = -e.normal;
                }
                events_.push_back(std::move(e));
            } else if (pair.stamp != stamp) {
                pair.stamp = stamp;
                if (pair.trigger) events_.push_back(Event{EventKind::Stay, key, pair.a, pair.b});
            }
            if (onePair) break;
        }
    }
    // Pairs not seen this step have ended.
    std::vector<std::uint64_t>& ended = scratchKeys_;
    ended.clear();
    for (const auto& entry : pairs_.Entries())
        if (entry.value.stamp != stamp) ended.push_back(entry.key);
    std::sort(ended.begin(), ended.end());
    for (std::uint64_t key : ended) {
        const Pair pair = *pairs_.Find(key);
        pairs_.Erase(key);
        auto drop = [](std::vector<Collider*>& v, Collider* x) {
            auto found = std::find(v.begin(), v.end(), x);
            if (found != v.end()) {
                *found = v.back();
                v.pop_back();
            }
        };
        drop(pair.a->partners_, pair.b);
        drop(pair.b->partners_, pair.a);
        if (pair.trigger) exits_.push_back(PendingExit{pair.a, pair.b, BodyObject(*pair.a), BodyObject(*pair.b)});
    }
    std::sort(events_.begin(), events_.end(), [](const Event& x, const Event& y) {
        const bool cx = x.kind == EventKind::Contact, cy = y.kind == EventKind::Contact;
        if (cx != cy) return cy;  // trigger events before touch-starts
        return x.key < y.key;
    });
}

Ref<Entity> PhysicsWorld::BodyObject(const Collider& c) {
    if (c.body_ && &c.body_->entity() != &c.entity()) return Ref<Entity>(&c.body_->entity());
    return {};
}

void PhysicsWorld::DropPairs(Collider& c, bool queueExits) {
    for (Collider* p : c.partners_) {
        const std::uint64_t key = PairKey(c, *p);
        if (const Pair* pair = pairs_.Find(key)) {
            if (queueExits && pair->trigger) exits_.push_back(PendingExit{pair->a, pair->b, BodyObject(*pair->a), BodyObject(*pair->b)});
            pairs_.Erase(key);
        }
        auto& back = p->partners_;
        auto found = std::find(back.begin(), back.end(), &c);
        if (found != back.end()) {
            *found = back.back();
            back.pop_back();
        }
    }
    c.partners_.clear();
}

void PhysicsWorld::FlushExitsOf(Collider& c) {
    for (std::size_t i = 0; i < exits_.size(); ++i) {
        if (exits_[i].a != &c && exits_[i].b != &c) continue;
        PendingExit e = exits_[i];
        exits_[i].a = exits_[i].b = nullptr;
        FireExit(e);
    }
}

void PhysicsWorld::FireExit(const PendingExit& e) {
    Notify(*e.a, e.bodyA, *e.b, Kind::Exit, nullptr);
    Notify(*e.b, e.bodyB, *e.a, Kind::Exit, nullptr);
}

void PhysicsWorld::Dispatch() {
    // Exits first: those of colliders that left (disabled, deactivated, destroyed) and of
    // pairs that ended in this step. Entries fired early by a teardown are blanked.
    for (std::size_t i = 0; i < exits_.size(); ++i) {
        if (!exits_[i].a) continue;
        PendingExit e = exits_[i];
        exits_[i].a = exits_[i].b = nullptr;
        FireExit(e);
    }
    exits_.clear();
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b || a->world_ != this || b->world_ != this) continue;
        if (!pairs_.Contains(e.key)) continue;  // ended meanwhile (a side left during an earlier handler)
        const Kind kind = e.kind == EventKind::Enter ? Kind::Enter : e.kind == EventKind::Stay ? Kind::Stay : Kind::Contact;
        Notify(*a, BodyObject(*a), *b, kind, &e);
        a = e.a.Get();
        b = e.b.Get();
        if (!a || !b || a->world_ != this || b->world_ != this || !pairs_.Contains(e.key)) continue;
        Notify(*b, BodyObject(*b), *a, kind, &e);
    }
    events_.clear();
}

// Calls the handler on every component of the collider's object, then of the object of its
// rigid body. Objects and components are looked up afresh before every call, as handlers
// may deactivate, destroy or add things.
void PhysicsWorld::Notify(Collider& self, const Ref<Entity>& bodyObject, Collider& other, Kind kind, const Event* event) {
    Collision collision;
    if (kind == Kind::Contact && event) {
        const bool selfIsA = event->a.Get() == &self;
        collision.collider = &other;
        collision.entity = &other.entity();
        collision.body = other.body_;
        collision.thisCollider = &self;
        collision.point = event->point;
        collision.normal = selfIsA ? event->normal : -event->normal;
        collision.relativeVelocity = selfIsA ? event->velocityB - event->velocityA : event->velocityA - event->velocityB;
    }
    const Ref<Collider> otherRef(&other);
    // Restored on the way out: a handler may step or query in ways that notify again.
    struct Scope {
        const Collider*& slot;
        const Collider* saved;
        ~Scope() { slot = saved; }
    } scope{notified_, notified_};
    notified_ = &self;
    const bool exit = kind == Kind::Exit;  // exits may name a collider already on its way out
    const Ref<Entity> targets[2] = {Ref<Entity>(&self.entity()), bodyObject};
    for (const Ref<Entity>& target : targets) {
        Entity* o = target.Get();
        if (!o) continue;
        const std::size_t count = o->Components().size();
        for (std::size_t i = 0; i < count; ++i) {
            o = target.Get();
            if (!o || !o->IsLive() || i >= o->Components().size()) break;
            if (!exit && !otherRef) return;
            Component* comp = o->Components()[i].get();
            if (comp->IsDestroyed()) continue;
            switch (kind) {
                case Kind::Enter: comp->OnZoneEnter(other); break;
                case Kind::Stay: comp->OnZoneStay(other); break;
                case Kind::Exit: comp->OnZoneExit(other); break;
                case Kind::Contact: comp->OnTouchStart(collision); break;
            }
        }
    }
}

}  // namespace engine
