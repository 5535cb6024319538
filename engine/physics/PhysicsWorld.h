#pragma once
// The physics subsystem: one Bullet discrete dynamics world for everything loaded (the
// scenes and the persistent objects alike, so a body that survives a scene load keeps
// colliding with the next scene), stepped once per fixed step after the OnPhysicsStep pass.
//
// A step, in order:
//   1. hand-made changes are picked up: transforms moved by hand (teleports), changed
//      collider and body fields, destroyed colliders taken out;
//   2. gravity, the step's forces and drag go into the velocities; kinematic moves;
//   3. Bullet steps once by the fixed step;
//   4. frozen coordinates are held, body poses are written to the transforms;
//   5. notifications: trigger exits, then enters and stays, then touch-starts, each group
//      in a fixed order (by the colliders' registration numbers), so two runs with the
//      same inputs send the same calls in the same order.
//
// Notifications go to every component of both objects involved and of the objects owning
// their rigid bodies (when different), as long as that object is active and the component
// is not destroyed; a disabled behaviour hears them too, so it can enable itself in
// response. A pair of a trigger with anything is reported when at least one side has a
// rigid body (kinematic counts); two solid colliders touch only when at least one side is a
// non-kinematic body. Overlaps are those Bullet found at the start of the step's
// simulation.
//
// Exits also come when a side is disabled or deactivated (at the next step) or destroyed
// (at the latest when it is torn down, while it still exists).
//
// Install with engine.AddSubsystem(std::make_unique<PhysicsWorld>()). Components that were
// enabled before the world existed join it at its first step.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Subsystem.h"
#include "engine/physics/PairTable.h"
#include "engine/physics/Physics.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
struct btOverlapFilterCallback;

namespace engine {

class Engine;

class PhysicsWorld : public Subsystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The running engine's physics world, or null.
    static PhysicsWorld* Get();

    void OnFixedStep(Engine& engine, float dt) override;

    // For code built on Bullet directly (the car package's raycast vehicle).
    btDiscreteDynamicsWorld* Bullet() const { return world_.get(); }
    // The rules deciding which pairs of Bullet objects reach the narrow phase (triggers,
    // a body's own parts, the layer matrix). They read the engine's tag on each object, so
    // they also judge copies that carry the same user pointer and index.
    const btOverlapFilterCallback* PairRules() const { return filter_.get(); }
    // The collider behind a Bullet object (`childIndex` picks the part of a compound
    // body, as Bullet reports it in contact points and ray results; -1: the first part).
    Collider* ColliderOf(const btCollisionObject* object, int childIndex = -1) const;
    Body* BodyOf(const btCollisionObject* object) const;
    static Collider* ColliderOfPart(const physics_detail::Link& link, int part) {
        return link.sole ? link.sole : CompoundPart(link, part);
    }

    // Applies hand-made changes now (Physics::SyncTransforms).
    void SyncNow();
    // The same, unless it already happened since the last step in this frame.
    void SyncForQuery();

    std::size_t BodyCount() const { return bodies_.size(); }
    std::size_t ColliderCount() const { return colliders_.size(); }
    std::size_t PairCount() const { return pairs_.size(); }
    std::uint64_t StepCount() const { return steps_; }
    // While a trigger or touch handler runs: the collider on the handler's own side of the
    // pair (a body hears its child triggers too, and this tells them apart); null outside.
    const Collider* NotifiedCollider() const { return notified_; }

private:
    friend class Collider;
    friend class Body;
    friend class Physics;

    struct Pair {
        Collider* a = nullptr;  // lower registration number first
        Collider* b = nullptr;
        std::uint64_t stamp = 0;
        bool trigger = false;
    };
    enum class EventKind { Enter, Stay, Contact };
    enum class Kind { Enter, Stay, Exit, Contact };
    struct Event {
        EventKind kind;
        std::uint64_t key;
        Ref<Collider> a, b;
        Vec3 point{0, 0, 0};
        Vec3 normal{0, 0, 0};  // from b towards a
        Vec3 velocityA{0, 0, 0}, velocityB{0, 0, 0};
    };
    // An exit waiting to be sent. The colliders stay valid: an entry is sent (or blanked)
    // at the latest when either side is torn down.
    struct PendingExit {
        Collider* a;
        Collider* b;
        Ref<Entity> bodyA, bodyB;  // the objects of their bodies, when not their own
    };

    // Registration (from the components' OnLive / OnDormant / OnDestroyed).
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void TornDown(Collider& c);
    void AddBody(Body& rb);
    void RemoveBody(Body& rb);
    void Adopt(Engine& engine);

    // Building Bullet objects.
    Body* NearestLiveBody(const Collider& c) const;
    void Attach(Collider& c);
    void Detach(Collider& c);
    void BuildStatic(Collider& c);
    void DropStatic(Collider& c);
    void RebuildBody(Body& rb);
    void ApplyBodySettings(Body& rb);
    void PlaceStatic(Collider& c);
    void PlaceTriggers(Body& rb);
    void RefreshPairsOf(btCollisionObject* object);
    void PurgeFilteredPairs();

    // Stepping.
    void Sync();
    void SyncBody(Body& rb);
    void SyncCollider(Collider& c);
    void Integrate(float dt);
    Vec3 StopAtFirstContact(btRigidBody& body, const Vec3& v, float dt) const;
    void WriteBack();
    void CollectEvents();
    void Dispatch();
    void FireExit(const PendingExit& e);
    void DropPairs(Collider& c, bool queueExits);
    void FlushExitsOf(Collider& c);
    void Notify(Collider& self, const Ref<Entity>& bodyObject, Collider& other, Kind kind, const Event* event);
    static Ref<Entity> BodyObject(const Collider& c);
    static Collider* CompoundPart(const physics_detail::Link& link, int part);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<Body*> bodies_;
    std::vector<Collider*> colliders_;
    std::uint32_t nextId_ = 0;
    bool adopted_ = false;
    bool syncing_ = false;
    const Collider* notified_ = nullptr;  // only while a handler of it runs

    physics_detail::PairTable<Pair> pairs_;
    std::vector<PendingExit> exits_;
    std::vector<Event> events_;
    std::vector<std::uint64_t> scratchKeys_;
    std::uint64_t steps_ = 0;
    static constexpr std::uint64_t kNoFrame = ~std::uint64_t(0);
    std::uint64_t querySyncFrame_ = kNoFrame;
};

}  // namespace engine
