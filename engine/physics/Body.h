#pragma once
// A rigid body: the object (with the colliders on it and below it) moves under forces,
// gravity and contacts. After each step the body's pose is written to the transform;
// moving the transform by hand moves the body there (a teleport, velocity kept).
//
// Fields are plain members and may change at any time (mass from 1 to 0.1 and back,
// drag, gravity, kinematic, axis locks); the world applies them before the next step.
//
// Drag: each step the velocity is multiplied by 1 / (1 + drag * step), after gravity and
// the step's forces were added (Bullet's own damping is off). angularDrag does the same
// to the angular velocity.
//
// The centre of mass is the object's origin. A body comes to rest (sleeps) only while it
// touches something: in the air it keeps moving however slowly it sinks or coasts.
// Kinematic bodies feel no gravity or forces; they go where MovePosition or their transform
// puts them, and push dynamic bodies on the way.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"

class btRigidBody;
class btCollisionShape;
class btCompoundShape;

namespace engine {

// Axis locks are written as a list of names in content files.
template <>
struct FieldTraits<AxisLocks> {
    static const char* Kind() { return "list of axis locks"; }
    static void Load(AxisLocks& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(AxisLocks& d, const AxisLocks& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const AxisLocks& m, PathCursor& c);
};

class PhysicsWorld;

class Body : public Component {
public:
    float mass = 1.f;
    float drag = 0.f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    AxisLocks locks = AxisLocks::None;

    Body();
    ~Body() override;

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vec3& w);
    // Velocity of the body at a world point (linear plus the spin's share).
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;
    // The body's pose in the simulation (equal to the transform after each step).
    Vec3 position() const;
    Quat rotation() const;

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode = ForceMode::Force);
    // A push away from `explosionPosition` on the body's centre: full strength at the
    // centre, falling off linearly to zero at `explosionRadius` (nothing beyond; a radius
    // of 0 means no fall-off). The push direction starts from a point
    // `upwardsModifier` below the explosion, which lifts what it throws; a body exactly
    // at that point is pushed straight up.
    void PushFromBlast(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.f, ForceMode mode = ForceMode::Impulse);

    // Kinematic bodies travel to the target over the next step (pushing what is in the
    // way); dynamic bodies are placed there before it.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Colliders that make up the body (solid ones, then triggers), registration order.
    std::vector<Collider*> AttachedColliders() const;
    bool IsRegistered() const { return world_ != nullptr; }
    std::uint32_t PhysicsId() const { return id_; }

    // The Bullet body, for code that builds on Bullet directly (the car's raycast
    // vehicle). Exists from the first time the body takes part until the component goes,
    // across disable and enable; in the Bullet world only while registered.
    btRigidBody* Bullet() const { return body_.get(); }

    void OnLive() override;
    void OnDormant() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    void ApplyImpulse(const Vec3& linear, const Vec3& angular);
    Vec3 LinearFactor() const;
    Vec3 AngularFactor() const;

    PhysicsWorld* world_ = nullptr;
    std::uint32_t id_ = 0;
    int index_ = -1;
    physics_detail::Link link_;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionShape> emptyShape_;
    std::vector<Collider*> solids_;    // solid colliders of the body, registration order
    std::vector<Collider*> parts_;     // those with a usable shape, in child-index order
    std::vector<Collider*> triggers_;  // trigger volumes moving with the body
    bool inBulletWorld_ = false;

    // Values the Bullet body was set up with.
    float builtMass_ = -1.f;
    bool builtKinematic_ = false;
    AxisLocks builtLocks_ = AxisLocks::None;
    std::uint64_t chainVersion_ = 0;
    Vec3 builtScale_{1, 1, 1};
    int builtLayer_ = 0;
    // Frozen coordinates are held at these values.
    Vec3 heldPosition_{0, 0, 0};
    Quat heldRotation_{1, 0, 0, 0};

    // Forces of the coming step (world space), and what the body did in the last one.
    Vec3 force_{0, 0, 0};
    Vec3 torque_{0, 0, 0};
    Vec3 accel_{0, 0, 0};
    Vec3 angularAccel_{0, 0, 0};
    std::optional<Vec3> movePosition_;
    std::optional<Quat> moveRotation_;
    Vec3 stepStartVelocity_{0, 0, 0};
    Vec3 stepStartAngular_{0, 0, 0};
    bool activeThisStep_ = false;
    // Velocities while no Bullet body exists.
    Vec3 pendingVelocity_{0, 0, 0};
    Vec3 pendingAngular_{0, 0, 0};
    bool sleepRequested_ = false;
};

}  // namespace engine
