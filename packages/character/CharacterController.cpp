#include "packages/character/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/character/Ability.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/JumpAbility.h"
#include "packages/character/MathUtil.h"
#include "packages/character/Queries.h"
#include "packages/character/SpeedChange.h"

namespace character {

using engine::Vec2;
using engine::Vec3;

QW_COMPONENT(CharacterController) {
    type.Field("moveSpeed", &CharacterController::moveSpeed)
        .Field("groundAcceleration", &CharacterController::groundAcceleration)
        .Field("airSpeed", &CharacterController::airSpeed)
        .Field("rotationSpeed", &CharacterController::rotationSpeed)
        .Field("maxSlope", &CharacterController::maxSlope)
        .Field("groundCheckDistance", &CharacterController::groundCheckDistance)
        .Field("groundLayers", &CharacterController::groundLayers)
        .Field("faceMovement", &CharacterController::faceMovement)
        .Field("footstepSound", &CharacterController::footstepSound)
        .Field("stepLength", &CharacterController::stepLength)
        .Field("footstepVolume", &CharacterController::footstepVolume)
        .Field("footsteps", &CharacterController::footsteps)
        .Field("grounded", &CharacterController::grounded)
        .Field("aiming", &CharacterController::aiming)
        .Field("allowGameplayInput", &CharacterController::allowGameplayInput)
        .Field("movementInput", &CharacterController::movementInput)
        .Field("lookYaw", &CharacterController::lookYaw)
        .Op("OnAllowGameplayInput", &CharacterController::OnAllowGameplayInput)
        .Op("StopAllAbilities", &CharacterController::StopAllAbilities)
        .Op("Jump", &CharacterController::Jump)
        .Op("SetAim", &CharacterController::SetAim);
}

void CharacterController::OnCreate() {
    body_ = Get<engine::Body>();
    capsule_ = Get<engine::CapsuleShape>();
    if (engine::Body* rb = body_.Get()) rb->locks = rb->locks | engine::AxisLocks::Rotate;
    if (engine::CapsuleShape* c = capsule_.Get()) c->friction = 0;
    targetYaw_ = YawOf(transform().rotation());
    // Heard while the object is inactive too: input switched off while the character is
    // put away stays off when it comes back.
    inputToken_ = ObjectEvents::Register<bool>(&entity(), kAllowGameplayInput,
                                               [this](bool allow) { OnAllowGameplayInput(allow); });
}

void CharacterController::OnLive() {
    if (!body_) body_ = Get<engine::Body>();
    if (!capsule_) capsule_ = Get<engine::CapsuleShape>();
}

void CharacterController::OnDormant() {
    movementInput = {0, 0};
    effectiveInput_ = {0, 0};
}

void CharacterController::OnDestroyed() {
    ObjectEvents::Unregister(inputToken_);
    inputToken_ = 0;
}

// ---- input -----------------------------------------------------------------------------

void CharacterController::SetMovementInput(Vec2 input) {
    // Blocked input is stored as zero instead of being ignored, so an earlier value cannot keep
    // the character moving.
    if (!allowGameplayInput || dead_) {
        movementInput = {0, 0};
        return;
    }
    // A NaN here would otherwise travel through Move into the body's velocity.
    if (!std::isfinite(input.x) || !std::isfinite(input.y)) input = {0, 0};
    // Each axis is limited by itself, so (1, 1) stays as it is, with a length of about 1.41.
    movementInput = glm::clamp(input, Vec2(-1), Vec2(1));
}

// Only switching on is gated; a request to stop aiming takes effect in every state.
void CharacterController::SetAim(bool aim) { aiming = aim && allowGameplayInput && !dead_; }

bool CharacterController::Jump() {
    if (!allowGameplayInput || dead_) return false;
    if (auto* jump = GetAbility<JumpAbility>()) return jump->StartAbility();
    return false;
}

void CharacterController::OnAllowGameplayInput(bool allow) {
    allowGameplayInput = allow;
    if (allow) return;
    // The player lets go of everything at once: the character comes to a stop, stops
    // aiming and stops running (a jump under way finishes by itself).
    movementInput = {0, 0};
    effectiveInput_ = {0, 0};
    aiming = false;
    if (auto* run = GetAbility<SpeedChange>()) run->StopAbility(false);
}

// ---- placement ---------------------------------------------------------------------------

void CharacterController::SetPosition(const Vec3& position) {
    if (!Finite(position)) return;
    transform().SetPosition(position);
    if (engine::Body* rb = Body()) rb->SetVelocity(Vec3(0));
    grounded = false;
    airTime_ = 0;
    ++placementStamp_;
}

void CharacterController::SetRotation(const engine::Quat& rotation) {
    if (!Finite(rotation)) return;
    // Only the heading: the body stays upright whatever it is given.
    const float yaw = YawOf(rotation);
    transform().SetRotation(YawRotation(yaw));
    targetYaw_ = yaw;
    lookYaw = yaw;
    if (engine::Body* rb = Body()) rb->SetAngularVelocity(Vec3(0));
    ++placementStamp_;
}

// ---- abilities ---------------------------------------------------------------------------

void CharacterController::RefreshAbilities() const {
    const std::size_t count = entity().Components().size();
    bool stale = count != componentCount_;
    for (const auto& r : abilities_) stale = stale || !r;
    if (!stale) return;
    componentCount_ = count;
    abilities_.clear();
    for (Ability* a : entity().GetAll<Ability>()) abilities_.emplace_back(a);
    jump_ = entity().Get<JumpAbility>();
}

std::vector<Ability*> CharacterController::Abilities() const {
    RefreshAbilities();
    std::vector<Ability*> out;
    for (const auto& r : abilities_)
        if (Ability* a = r.Get()) out.push_back(a);
    return out;
}

void CharacterController::StopAllAbilities(bool forced) {
    RefreshAbilities();
    for (const auto& r : std::vector<engine::Ref<Ability>>(abilities_))  // a stop may change the list
        if (Ability* a = r.Get(); a && a->IsActive()) a->StopAbility(forced);
}

bool CharacterController::AnyAbilityActive() const {
    RefreshAbilities();
    for (const auto& r : abilities_)
        if (Ability* a = r.Get(); a && a->IsActive()) return true;
    return false;
}

// ---- queries -------------------------------------------------------------------------------

engine::Body* CharacterController::Body() const { return body_.Get(); }

Vec3 CharacterController::Velocity() const {
    if (engine::Body* rb = body_.Get()) return rb->velocity();
    return Vec3(0);
}

CameraController* CharacterController::Camera() const {
    CameraController* cam = camera_.Get();
    if (!cam || !cam->IsRunning() || cam->character.Get() != &entity()) return nullptr;
    return cam;
}

bool CharacterController::HasCamera() const { return Camera() != nullptr; }

void CharacterController::AttachCamera(CameraController* camera) { camera_ = camera; }

float CharacterController::InputYaw() const {
    if (CameraController* cam = Camera()) return cam->yaw;
    return lookYaw;
}

Vec3 CharacterController::AimPoint() const {
    if (CameraController* cam = Camera()) return cam->AimPoint();
    const engine::Transform& t = transform();
    return t.position() + Vec3(0, 1.4f, 0) + YawRotation(lookYaw) * engine::kForward * 50.f;
}

bool CharacterController::IsDead() const { return dead_; }

void CharacterController::OnDeath() {
    // Set before the abilities are stopped, so a Jump, SetAim or SetMovementInput called in
    // response is already refused.
    dead_ = true;
    StopAllAbilities(true);
    movementInput = {0, 0};
    effectiveInput_ = {0, 0};
    aiming = false;
}

// Clears only the flag; movement and aim stay off until they are given again.
void CharacterController::OnRevive() { dead_ = false; }

// ---- the step ------------------------------------------------------------------------------

void CharacterController::OnPhysicsStep() {
    engine::Body* rb = Body();
    if (!rb || !rb->IsRunning() || rb->isKinematic) return;
    const float dt = GetEngine().FixedDeltaTime();
    if (CameraController* cam = Camera()) lookYaw = cam->yaw;
    RefreshAbilities();
    CheckGround();
    for (const auto& r : std::vector<engine::Ref<Ability>>(abilities_))
        if (Ability* a = r.Get(); a && (a->IsRunning() || a->IsActive())) a->PreUpdate(*this, dt);
    Move(dt);
    Turn(dt);
    Step(dt);
}

void CharacterController::Step(float dt) {
    engine::Body* rb = Body();
    const Vec3 v = rb ? rb->velocity() : Vec3(0);
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    // Standing, shuffling on the spot or in the air: the next step starts half a stride
    // away, so the first footfall comes soon after setting off or landing.
    if (!grounded || dead_ || !(speed > 0.5f) || !(stepLength > 0)) {
        stepTravel_ = stepLength * 0.5f;
        return;
    }
    stepTravel_ += speed * dt;
    if (stepTravel_ < stepLength) return;
    stepTravel_ = std::fmod(stepTravel_, stepLength);
    ++footsteps;
    engine::WorldSound::PlayOnce(footstepSound, transform().position(), footstepVolume);
}

void CharacterController::CheckGround() {
    grounded = false;
    if (JumpAbility* jump = jump_.Get(); jump && jump->IsActive() && jump->ActiveTime() < 0.15f) {
        airTime_ += GetEngine().FixedDeltaTime();
        return;  // just took off: the ground below does not hold it down
    }
    const engine::Transform& t = transform();
    float radius = 0.3f, half = 0.9f;
    Vec3 centre = t.position() + Vec3(0, 0.9f, 0);
    if (engine::CapsuleShape* c = capsule_.Get()) {
        radius = c->radius;
        half = std::max(c->height * 0.5f, c->radius);
        centre = c->transform().TransformPoint(c->center);
    }
    // A ray down from the lower cap's centre; only when it finds nothing to stand on, four
    // more around it, so an edge under part of the capsule still counts as ground.
    const Vec3 bottom = centre - Vec3(0, half - radius, 0);
    const float reach = radius + groundCheckDistance;
    const float minUp = std::cos(glm::radians(maxSlope));
    const float ring = radius * 0.6f;
    const Vec3 offsets[5] = {{0, 0, 0}, {ring, 0, 0}, {-ring, 0, 0}, {0, 0, ring}, {0, 0, -ring}};
    float best = 1e9f;
    for (int i = 0; i < 5 && !(i == 1 && grounded); ++i) {
        engine::RayHit hit;
        if (!RaycastIgnoring(bottom + offsets[i], Vec3(0, -1, 0), reach, groundLayers, &entity(), hit)) continue;
        if (hit.normal.y < minUp) continue;
        if (hit.distance < best) {
            best = hit.distance;
            groundNormal_ = hit.normal;
        }
        grounded = true;
    }
    // Rising fast (thrown by a blast, pushed up by a jetpack) is not standing.
    if (grounded && Velocity().y > 2.5f) grounded = false;
    if (!grounded) groundNormal_ = Vec3(0, 1, 0);
    if (grounded) airTime_ = 0;
    else airTime_ += GetEngine().FixedDeltaTime();
}

void CharacterController::Move(float dt) {
    engine::Body* rb = Body();
    Vec2 in = (allowGameplayInput && !dead_) ? movementInput : Vec2(0);
    for (const auto& r : abilities_)
        if (Ability* a = r.Get(); a && a->IsActive()) in = a->ModifyInput(in);
    effectiveInput_ = in;

    const Vec3 wish = YawRotation(InputYaw()) * Vec3(in.x, 0, in.y) * moveSpeed;
    const Vec3 v = rb->velocity();
    Vec3 delta(0);
    if (grounded) {
        // Along the ground plane: slopes are walked up and down, not flown off.
        const Vec3 n = groundNormal_;
        Vec3 wishPlane = wish - n * glm::dot(wish, n);
        const float wishLen = glm::length(wish);
        if (glm::length(wishPlane) > 1e-5f) wishPlane = glm::normalize(wishPlane) * wishLen;
        const Vec3 vPlane = v - n * glm::dot(v, n);
        delta = ClampLength(wishPlane - vPlane, groundAcceleration * dt);
        // Gravity's pull along a slope would make a standing character slide down it.
        if (rb->useGravity) {
            const Vec3 g = engine::Physics::gravity;
            rb->AddForce(-(g - n * glm::dot(g, n)), engine::ForceMode::Acceleration);
        }
    } else {
        // In the air: the same pull towards the wanted velocity, by the air shares of the
        // character's own axes. The vertical speed is gravity's (and the jetpack's).
        const engine::Quat rot = YawRotation(YawOf(transform().rotation()));
        Vec3 d = glm::inverse(rot) * (wish - Vec3(v.x, 0, v.z));
        const float step = groundAcceleration * dt;
        d.x = std::clamp(d.x, -step * airSpeed.x, step * airSpeed.x);
        d.z = std::clamp(d.z, -step * airSpeed.z, step * airSpeed.z);
        d.y = 0;
        delta = rot * d;
    }
    if (glm::dot(delta, delta) > 1e-10f) {
        rb->WakeUp();
        rb->AddForce(delta, engine::ForceMode::VelocityChange);
    }
}

void CharacterController::Turn(float dt) {
    if (dead_) return;
    // Only while there is something to turn for: with no input the heading is left alone,
    // so game code may turn the character itself (an enemy facing its target).
    const bool allowed = allowGameplayInput;
    if (aiming && allowed) {
        targetYaw_ = InputYaw();
    } else if (faceMovement && allowed && glm::length(effectiveInput_) > 0.1f) {
        const Vec3 dir = YawRotation(InputYaw()) * Vec3(effectiveInput_.x, 0, effectiveInput_.y);
        targetYaw_ = YawOfDirection(dir);
    } else {
        return;
    }
    const float current = YawOf(transform().rotation());
    const float diff = DeltaAngle(current, targetYaw_);
    if (std::abs(diff) < 0.01f) return;
    const float stepDeg = rotationSpeed * dt;
    const float next = current + std::clamp(diff, -stepDeg, stepDeg);
    if (engine::Body* rb = Body()) rb->MoveRotation(YawRotation(next));
    else transform().SetRotation(YawRotation(next));
}

}  // namespace character
