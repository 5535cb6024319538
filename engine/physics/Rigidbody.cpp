/*
 * Gives gameplay code a handle on one Bullet body and accepts calls before that body exists.
 * Velocity calls go to the Bullet body when there is one and to pending values otherwise, while
 * continuous forces and move targets wait in members for the coming step. OnEnable and OnDisable
 * register the component with the PhysicsWorld subsystem and remove it again; pose queries fall
 * back to the transform while it is unregistered. Vectors from callers are checked for non-finite
 * values first, because one NaN would spread through later sums.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {
// Floor for the divisor in impulses: a mass of 0 counts as 0.0001, so an impulse of 1 changes the
// velocity by 10000 instead of by infinity.
constexpr float kMinMass = 1e-4f;

// Returns true when the caller must drop the call, so each use reads as an early return.
bool Refuse(const Rigidbody& rb, const char* what, bool finite) {
    if (finite) return false;
    Log::Warning(std::string("Rigidbody on '") + rb.gameObject().Path() + "': " + what + " with a value that is not a number was ignored");
    return true;
}
}  // namespace

// Defined here because the header only forward-declares the Bullet types held by its unique_ptr
// members, and constructing or destroying those needs the complete types.
Rigidbody::Rigidbody() = default;

// Members are destroyed after this block has run, so the world lets go of the body while body_ and
// its shapes still exist.
Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveBody(*this);
}

// Without a PhysicsWorld subsystem the component simply stays unregistered.
void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = GetEngine().GetSubsystem<PhysicsWorld>()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(*this);
}

// Bits 1, 2 and 4 freeze x, y and z. A set bit gives factor 0, which removes that axis when
// multiplied in: a value of 2 gives (1, 0, 1).
Vec3 Rigidbody::LinearFactor() const {
    const int f = static_cast<int>(constraints);
    return Vec3(f & 1 ? 0.f : 1.f, f & 2 ? 0.f : 1.f, f & 4 ? 0.f : 1.f);
}

// Same scheme for spin, with bits 8, 16 and 32 for the x, y and z axes.
Vec3 Rigidbody::AngularFactor() const {
    const int f = static_cast<int>(constraints);
    return Vec3(f & 8 ? 0.f : 1.f, f & 16 ? 0.f : 1.f, f & 32 ? 0.f : 1.f);
}

// Needs just body_, unlike position(): the Bullet body outlives a disable and keeps its velocity.
Vec3 Rigidbody::velocity() const { return body_ ? ToGlm(body_->getLinearVelocity()) : pendingVelocity_; }

void Rigidbody::SetVelocity(const Vec3& v) {
    if (Refuse(*this, "a velocity", Finite(v))) return;
    const Vec3 value = v * LinearFactor();
    if (!body_) {
        pendingVelocity_ = value;
        return;
    }
    body_->setLinearVelocity(ToBt(value));
    // Bullet does not move a sleeping body, so a new velocity has to wake it. The test uses the
    // masked value: zero, or motion along a frozen axis alone, leaves it asleep.
    if (value != Vec3(0)) WakeUp();
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? ToGlm(body_->getAngularVelocity()) : pendingAngular_; }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (Refuse(*this, "an angular velocity", Finite(w))) return;
    const Vec3 value = w * AngularFactor();
    if (!body_) {
        pendingAngular_ = value;
        return;
    }
    body_->setAngularVelocity(ToBt(value));
    if (value != Vec3(0)) WakeUp();
}

// Adds spin cross lever arm. Spinning at (0, 2, 0), a point 3 units along x from the origin gains
// (0, 0, -6).
Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    return velocity() + glm::cross(angularVelocity(), worldPoint - position());
}

Vec3 Rigidbody::position() const {
    // Both are required: after a disable body_ still exists, but its pose no longer follows the
    // transform.
    if (body_ && world_) return ToGlm(body_->getWorldTransform().getOrigin());
    return transform().position();
}

Quat Rigidbody::rotation() const {
    if (body_ && world_) return ToGlm(body_->getWorldTransform().getRotation());
    return transform().rotation();
}

// Takes changes of velocity, not impulses: callers have already divided by mass or inertia. It
// does not wake the body; AddForce and AddTorque do that afterwards.
void Rigidbody::ApplyImpulse(const Vec3& linear, const Vec3& angular) {
    const Vec3 dv = linear * LinearFactor(), dw = angular * AngularFactor();
    if (!body_) {
        pendingVelocity_ += dv;
        pendingAngular_ += dw;
        return;
    }
    body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(dv));
    body_->setAngularVelocity(body_->getAngularVelocity() + ToBt(dw));
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (Refuse(*this, "a force", Finite(force)) || isKinematic) return;
    // Force and Acceleration add up until the coming step, whereas the other two change the
    // velocity at once. An Impulse of 10 on mass 2 adds 5.
    switch (mode) {
        case ForceMode::Force: force_ += force; break;
        case ForceMode::Acceleration: accel_ += force; break;
        case ForceMode::Impulse: ApplyImpulse(force / std::max(mass, kMinMass), Vec3(0)); break;
        case ForceMode::VelocityChange: ApplyImpulse(force, Vec3(0)); break;
    }
    if (force != Vec3(0)) WakeUp();
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    if (Refuse(*this, "a torque", Finite(torque)) || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: torque_ += torque; break;
        case ForceMode::Acceleration: angularAccel_ += torque; break;
        case ForceMode::Impulse:
            // The world-space inverse inertia turns the torque into a change of spin. Before a
            // Bullet body exists, a tenth of the mass stands in for the inertia: torque 1 on mass
            // 2 gives 5.
            ApplyImpulse(Vec3(0), body_ ? ToGlm(body_->getInvInertiaTensorWorld() * ToBt(torque))
                                        : torque / (0.1f * std::max(mass, kMinMass)));
            break;
        case ForceMode::VelocityChange: ApplyImpulse(Vec3(0), torque); break;
    }
    if (torque != Vec3(0)) WakeUp();
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode) {
    // Both inputs are checked together up front, so a bad position cannot let the force through
    // without its torque.
    if (Refuse(*this, "a force", Finite(force) && Finite(worldPosition))) return;
    AddForce(force, mode);
    AddTorque(glm::cross(worldPosition - position(), force), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (Refuse(*this, "an explosion", std::isfinite(explosionForce) && Finite(explosionPosition) &&
                                          std::isfinite(explosionRadius) && std::isfinite(upwardsModifier)))
        return;
    const Vec3 centre = position();
    const float distance = glm::length(centre - explosionPosition);
    if (explosionRadius > 0 && distance > explosionRadius) return;
    // With radius 10, a body 4 away gets 0.6 of the force. The distance is measured from the real
    // explosion point; the upwards shift below affects just the direction.
    const float strength = explosionRadius > 0 ? 1.f - distance / explosionRadius : 1.f;
    Vec3 direction = centre - (explosionPosition - kUp * upwardsModifier);
    const float length = glm::length(direction);
    direction = length > 1e-6f ? direction / length : kUp;
    AddForce(direction * (explosionForce * strength), mode);
}

void Rigidbody::MovePosition(const Vec3& p) {
    if (Refuse(*this, "MovePosition", Finite(p))) return;
    // Only noted here; a second call before the target is used replaces the first.
    movePosition_ = p;
}

void Rigidbody::MoveRotation(const Quat& q) {
    if (Refuse(*this, "MoveRotation", Finite(q))) return;
    moveRotation_ = glm::normalize(q);
}

void Rigidbody::Sleep() {
    if (isKinematic) return;
    if (!body_ || !world_) {
        sleepRequested_ = true;
        return;
    }
    // Velocities are cleared so that the body does not resume its old motion when something wakes
    // it.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
    // Counted as resting long enough, or Bullet would wake it again at the next step.
    body_->setDeactivationTime(2 * gDeactivationTime);
}

void Rigidbody::WakeUp() {
    sleepRequested_ = false;
    // activate(true) also restarts Bullet's resting timer, so the body does not drop straight back
    // to sleep.
    if (body_ && world_ && !isKinematic) body_->activate(true);
}

bool Rigidbody::IsSleeping() const {
    if (!body_ || !world_) return sleepRequested_;
    return !isKinematic && body_->getActivationState() == ISLAND_SLEEPING;
}

// Returns a copy, so a caller can keep iterating while colliders register or leave; the pointers
// do not own the colliders.
std::vector<Collider*> Rigidbody::AttachedColliders() const {
    std::vector<Collider*> out = solids_;
    out.insert(out.end(), triggers_.begin(), triggers_.end());
    return out;
}

// Registers the settings and the two argument-free operations under these names. Run-time state
// such as velocity is not listed.
QW_COMPONENT(Rigidbody) {
    type.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Op("Sleep", &Rigidbody::Sleep)
        .Op("WakeUp", &Rigidbody::WakeUp);
}

}  // namespace engine
