#pragma once
// One wheel of a car or bike: a suspension ray below the wheel's object, a spring and
// damper, a tyre with a grip limit, and the torques that drive, brake and steer it. The
// wheel belongs to the nearest rigid body above it (its own object or a parent) and
// pushes that body through Bullet's raycast vehicle, stepped inside the physics step.
//
// The wheel's object marks the top of the suspension: the wheel centre hangs below it by
// the current suspension length (at most `suspensionDistance`), on the body's down axis.
// Axles and steering follow the body's axes (right = +X, forward = +Z), whatever the
// rotation of the wheel's own object.
//
// Controllers (the car controller, the traffic car, the bike) write driveTorque,
// brakeTorque and steering before each physics step; the wheel keeps them until they
// are written again. A disabled wheel takes no part (no suspension, no grip).
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

class btCollisionObject;

namespace engine {
class Collider;
class Entity;
class Body;
}  // namespace engine

namespace vehicle {

// What the tyre touched in the last physics step.
struct WheelHit {
    engine::Vec3 point{0, 0, 0};
    engine::Vec3 normal{0, 1, 0};
    engine::Vec3 forwardDir{0, 0, 1};   // rolling direction on the ground (steering included)
    engine::Vec3 sidewaysDir{1, 0, 0};  // the axle, on the ground
    float force = 0;         // suspension force, newtons
    float forwardSpeed = 0;  // ground speed of the contact along forwardDir, m/s
    float sidewaysSlip = 0;  // sideways speed of the contact, m/s (0 when the tyre grips)
    float forwardSlip = 0;   // 0 rolling .. 1 the tyre slides along its rolling direction
    engine::Collider* collider = nullptr;  // valid for the rest of the frame at most
};

class SuspensionWheel : public engine::Component {
public:
    float radius = 0.34f;
    float suspensionDistance = 0.25f;  // longest suspension length, metres
    // Spring and dampers per kilogram of the body (the wheel holds the same share of any
    // body): spring in N/m per kg, dampers in N per m/s per kg.
    float suspensionSpring = 35.f;
    float suspensionDamper = 3.0f;   // while extending
    float compressionDamper = 2.6f;  // while compressing
    float grip = 1.4f;               // tyre friction: the largest ground force per unit load
    // How much of the tyre's side force reaches the body at ground height (1) rather than
    // at the height of the centre of mass (0): lower values roll the body less in turns.
    float rollInfluence = 0.15f;
    int layerMask = -1;  // layers the suspension ray stands on (triggers never)
    engine::Ref<engine::Entity> wheelModel;  // the visible wheel, placed at the pose every frame

    float driveTorque = 0;  // N·m, positive drives forward
    float brakeTorque = 0;  // N·m
    float steering = 0;   // degrees, positive turns to the right
    // While every wheel of a body is held, the body is carried by someone else (a traffic car
    // moved along its lane far from every camera): no rays, no pushes, and the wheels keep
    // the state of their last step, so the body settles on them at once when they let go.
    bool held = false;

    SuspensionWheel();
    ~SuspensionWheel() override;

    // State after the last physics step.
    bool isGrounded() const { return grounded_; }
    bool GetGroundHit(WheelHit& hit) const;
    // Wheel centre and orientation (steering and spin included).
    void GetWorldPose(engine::Vec3& position, engine::Quat& rotation) const;
    float rpm() const { return rpm_; }
    float spinAngle() const { return spin_; }  // radians, grows while rolling forward
    // 0 with the suspension fully extended, 1 fully compressed.
    float compression() const;
    float suspensionLength() const { return suspensionLength_; }
    // The tyre is sliding (across or along) beyond its grip this step.
    bool isSkidding() const { return grounded_ && skid_ < 0.999f; }
    // The brake holds the wheel still while the car still moves: the tyre slides.
    bool isLocked() const { return locked_; }
    engine::Body* attachedBody() const;
    // Steps since the wheel was last part of a physics step (0: in the last one).
    bool IsSimulating() const;

    void OnLive() override;
    void OnDormant() override;
    void OnDestroyed() override;
    void OnPhysicsStep() override;
    void OnAfterFrame() override;

    // Places `wheelModel` now (OnAfterFrame does it every frame).
    void UpdateModel();

    struct Rig;  // the raycast vehicle of one body, shared by its wheels

private:
    friend struct Rig;
    void Build();
    void Drop();
    void ReadBack(const void* wheelInfo, float dt, const btCollisionObject* ground);

    Rig* rig_ = nullptr;
    std::uint64_t wheelVersion_ = 0;
    engine::Ref<engine::Body> body_;
    bool grounded_ = false;
    bool locked_ = false;
    float skid_ = 1;
    float rpm_ = 0;
    float spin_ = 0;
    float suspensionLength_ = 0;
    float suspensionForce_ = 0;
    WheelHit hit_;
    engine::Ref<engine::Collider> hitCollider_;
    engine::Vec3 localConnection_{0, 0, 0};  // suspension top in the body's space
    std::uint64_t lastStep_ = ~std::uint64_t(0);
    std::uint64_t placedStep_ = ~std::uint64_t(0) - 1;
    float placedSteer_ = 0;
};

}  // namespace vehicle
