/*
 * Couples a component to a Bullet rigid body that may not exist yet. Velocity calls go straight to
 * the Bullet body once there is one and into pending values before that. Continuous forces and
 * move targets are only stored here for the coming step, while impulses change the velocity at
 * once. The public setters that take vectors or rotations turn away non-finite numbers before any
 * state changes. The last part converts axis locks between a bit mask and a JSON list of names,
 * and registers the fields and operations.
 */
#include "engine/physics/Body.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::Finite;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {
// Floor for the mass used as a divisor, so a mass of 0 gives a large but finite velocity change.
constexpr float kMinMass = 1e-4f;

// True means the caller must return without touching the body. The caller has already done the
// test; `finite` is its result.
bool Refuse(const Body& rb, const char* what, bool finite) {
    if (finite) return false;
    Log::Warning(std::string("Body on '") + rb.entity().Path() + "': " + what + " with a value that is not a number was ignored");
    return true;
}
}  // namespace

Body::Body() = default;

Body::~Body() {
    if (world_) world_->RemoveBody(*this);
}

void Body::OnLive() {
    if (PhysicsWorld* w = GetEngine().GetSubsystem<PhysicsWorld>()) w->AddBody(*this);
}

void Body::OnDormant() {
    if (world_) world_->RemoveBody(*this);
}

// Factor 0 on a locked axis, 1 on a free one. Bits 1, 2 and 4 are x, y and z: locks of 5 gives (0,
// 1, 0).
Vec3 Body::LinearFactor() const {
    const int f = static_cast<int>(locks);
    return Vec3(f & 1 ? 0.f : 1.f, f & 2 ? 0.f : 1.f, f & 4 ? 0.f : 1.f);
}

Vec3 Body::AngularFactor() const {
    const int f = static_cast<int>(locks);
    return Vec3(f & 8 ? 0.f : 1.f, f & 16 ? 0.f : 1.f, f & 32 ? 0.f : 1.f);
}

Vec3 Body::velocity() const { return body_ ? ToGlm(body_->getLinearVelocity()) : pendingVelocity_; }

void Body::SetVelocity(const Vec3& v) {
    if (Refuse(*this, "a velocity", Finite(v))) return;
    const Vec3 value = v * LinearFactor();
    if (!body_) {
        pendingVelocity_ = value;
        return;
    }
    body_->setLinearVelocity(ToBt(value));
    // Compared after the locks are applied, so a velocity lying wholly on locked axes does not
    // wake a sleeping body.
    if (value != Vec3(0)) WakeUp();
}

Vec3 Body::angularVelocity() const { return body_ ? ToGlm(body_->getAngularVelocity()) : pendingAngular_; }

void Body::SetAngularVelocity(const Vec3& w) {
    if (Refuse(*this, "an angular velocity", Finite(w))) return;
    const Vec3 value = w * AngularFactor();
    if (!body_) {
        pendingAngular_ = value;
        return;
    }
    body_->setAngularVelocity(ToBt(value));
    if (value != Vec3(0)) WakeUp();
}

Vec3 Body::GetPointVelocity(const Vec3& worldPoint) const {
    // With a spin of (0, 0, 2) and a point 3 along x from the centre, the spin's share is (0, 6,
    // 0).
    return velocity() + glm::cross(angularVelocity(), worldPoint - position());
}

Vec3 Body::position() const {
    // The Bullet body outlives a disable, so its pose counts only while registered; otherwise the
    // transform is the authority.
    if (body_ && world_) return ToGlm(body_->getWorldTransform().getOrigin());
    return transform().position();
}

Quat Body::rotation() const {
    if (body_ && world_) return ToGlm(body_->getWorldTransform().getRotation());
    return transform().rotation();
}

// Takes velocity changes, not impulses: callers have already divided by mass or inertia. It does
// not wake the body, so they must do that too.
void Body::ApplyImpulse(const Vec3& linear, const Vec3& angular) {
    const Vec3 dv = linear * LinearFactor(), dw = angular * AngularFactor();
    if (!body_) {
        pendingVelocity_ += dv;
        pendingAngular_ += dw;
        return;
    }
    body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(dv));
    body_->setAngularVelocity(body_->getAngularVelocity() + ToBt(dw));
}

void Body::AddForce(const Vec3& force, ForceMode mode) {
    if (Refuse(*this, "a force", Finite(force)) || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: force_ += force; break;
        case ForceMode::Acceleration: accel_ += force; break;
        // Uses the `mass` field as it is now: an impulse of 10 on mass 2 adds 5 to the velocity.
        case ForceMode::Impulse: ApplyImpulse(force / std::max(mass, kMinMass), Vec3(0)); break;
        case ForceMode::VelocityChange: ApplyImpulse(force, Vec3(0)); break;
    }
    if (force != Vec3(0)) WakeUp();
}

void Body::AddRelativeForce(const Vec3& localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Body::AddTorque(const Vec3& torque, ForceMode mode) {
    if (Refuse(*this, "a torque", Finite(torque)) || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: torque_ += torque; break;
        case ForceMode::Acceleration: angularAccel_ += torque; break;
        case ForceMode::Impulse:
            // Without a Bullet body there is no inertia tensor, so a tenth of the mass stands in
            // for it: torque 1 on mass 2 adds 5 radians per second.
            ApplyImpulse(Vec3(0), body_ ? ToGlm(body_->getInvInertiaTensorWorld() * ToBt(torque))
                                        : torque / (0.1f * std::max(mass, kMinMass)));
            break;
        case ForceMode::VelocityChange: ApplyImpulse(Vec3(0), torque); break;
    }
    if (torque != Vec3(0)) WakeUp();
}

void Body::AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode) {
    // Both vectors are checked up front, or a bad position would let the push through and lose
    // only its torque.
    if (Refuse(*this, "a force", Finite(force) && Finite(worldPosition))) return;
    AddForce(force, mode);
    AddTorque(glm::cross(worldPosition - position(), force), mode);
}

void Body::PushFromBlast(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (Refuse(*this, "an explosion", std::isfinite(explosionForce) && Finite(explosionPosition) &&
                                          std::isfinite(explosionRadius) && std::isfinite(upwardsModifier)))
        return;
    const Vec3 centre = position();
    const float distance = glm::length(centre - explosionPosition);
    if (explosionRadius > 0 && distance > explosionRadius) return;
    // At distance 4 of radius 10 the strength is 0.6, so a force of 50 pushes with 30. Distance is
    // measured from the real explosion point, not the lowered one.
    const float strength = explosionRadius > 0 ? 1.f - distance / explosionRadius : 1.f;
    Vec3 direction = centre - (explosionPosition - kUp * upwardsModifier);
    const float length = glm::length(direction);
    // Dividing by a length near zero would yield no usable direction.
    direction = length > 1e-6f ? direction / length : kUp;
    AddForce(direction * (explosionForce * strength), mode);
}

void Body::MovePosition(const Vec3& p) {
    if (Refuse(*this, "MovePosition", Finite(p))) return;
    movePosition_ = p;
}

void Body::MoveRotation(const Quat& q) {
    if (Refuse(*this, "MoveRotation", Finite(q))) return;
    // Finite does not mean unit length, so the target is normalized before it is kept.
    moveRotation_ = glm::normalize(q);
}

void Body::Sleep() {
    if (isKinematic) return;
    if (!body_ || !world_) {
        // Remembered until the body is registered; WakeUp cancels it.
        sleepRequested_ = true;
        return;
    }
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
    // Counted as resting long enough, or Bullet would wake it again at the next step.
    body_->setDeactivationTime(2 * gDeactivationTime);
}

void Body::WakeUp() {
    sleepRequested_ = false;
    // Forced activation also resets the deactivation time that Sleep had raised.
    if (body_ && world_ && !isKinematic) body_->activate(true);
}

bool Body::IsSleeping() const {
    if (!body_ || !world_) return sleepRequested_;
    return !isKinematic && body_->getActivationState() == ISLAND_SLEEPING;
}

std::vector<Collider*> Body::AttachedColliders() const {
    std::vector<Collider*> out = solids_;
    out.insert(out.end(), triggers_.begin(), triggers_.end());
    return out;
}

namespace {
// The index of a name is its bit number, which LinearFactor and AngularFactor rely on: rotateX at
// index 3 is bit 8.
constexpr const char* kLockNames[6] = {"moveX", "moveY", "moveZ", "rotateX", "rotateY", "rotateZ"};
}

void FieldTraits<AxisLocks>::Load(AxisLocks& m, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) {
        ctx.Error("expected a list of axis locks (moveX, moveY, moveZ, rotateX, rotateY, rotateZ), got " + JsonKindName(j));
        return;
    }
    int bits = 0;
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Puts the element's index on the error path; each pass must reach the matching Pop.
        ctx.Push(i);
        int bit = -1;
        if (j[i].is_string())
            for (int k = 0; k < 6; ++k)
                if (j[i].get<std::string>() == kLockNames[k]) bit = k;
        // A bad entry is reported and skipped while the others still count. Duplicates are
        // harmless: moveX, rotateZ, moveX gives 1 | 32 = 33.
        if (bit < 0) ctx.Error("unknown axis lock " + j[i].dump() + " (expected moveX, moveY, moveZ, rotateX, rotateY or rotateZ)");
        else bits |= 1 << bit;
        ctx.Pop();
    }
    m = static_cast<AxisLocks>(bits);
}

// Names come out in bit order, whatever order the content file listed them in.
nlohmann::json FieldTraits<AxisLocks>::Read(const AxisLocks& m, PathCursor& c) {
    nlohmann::json names = nlohmann::json::array();
    for (int k = 0; k < 6; ++k)
        if (static_cast<int>(m) & (1 << k)) names.push_back(kLockNames[k]);
    return detail::ReadScalarEnd(names, c);
}

QW_COMPONENT(Body) {
    type.Field("mass", &Body::mass)
        .Field("drag", &Body::drag)
        .Field("angularDrag", &Body::angularDrag)
        .Field("useGravity", &Body::useGravity)
        .Field("isKinematic", &Body::isKinematic)
        .Field("locks", &Body::locks)
        .Op("Sleep", &Body::Sleep)
        .Op("WakeUp", &Body::WakeUp);
}

}  // namespace engine
