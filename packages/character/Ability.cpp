#include "packages/character/Ability.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"

namespace character {

QW_COMPONENT(Ability) {
    type.Field("stateName", &Ability::stateName)
        .Op("StartAbility", &Ability::StartAbilityOp)
        .Op("StopAbility", &Ability::StopAbilityOp);
}

QW_COMPONENT(SpeedChange) {
    type.Base("Ability")
        .Field("speedChangeMultiplier", &SpeedChange::speedChangeMultiplier)
        .Field("maxSpeedChangeValue", &SpeedChange::maxSpeedChangeValue)
        .Field("startOnFullInput", &SpeedChange::startOnFullInput)
        .Field("fullInputThreshold", &SpeedChange::fullInputThreshold)
        .Field("stopWhileAiming", &SpeedChange::stopWhileAiming);
}

QW_COMPONENT(JumpAbility) {
    type.Base("Ability").Field("jumpSpeed", &JumpAbility::jumpSpeed).Field("repeatDelay", &JumpAbility::repeatDelay);
}

// ---- Ability -------------------------------------------------------------------------------

CharacterController* Ability::Controller() const { return Get<CharacterController>(); }

bool Ability::CanStartAbility() const {
    const CharacterController* c = Controller();
    return IsRunning() && (!c || !c->IsDead());
}

bool Ability::StartAbility() {
    if (active_ || !CanStartAbility()) return false;
    active_ = true;
    startedAt_ = GetEngine().Time();
    AbilityStarted();
    if (!stateName.empty()) Anim::Play(Anim::Of(entity()), stateName);
    return true;
}

bool Ability::StopAbility(bool force) {
    if (!active_) return false;
    if (!force && !CanStopAbility()) return false;
    active_ = false;
    AbilityStopped(force);
    return true;
}

float Ability::ActiveTime() const { return active_ ? static_cast<float>(GetEngine().Time() - startedAt_) : 0.f; }

void Ability::OnDormant() {
    // A switched-off ability does not keep running unseen.
    if (active_) StopAbility(true);
}

// ---- SpeedChange -----------------------------------------------------------------------------

bool SpeedChange::CanStartAbility() const {
    if (!Ability::CanStartAbility()) return false;
    const CharacterController* c = Controller();
    return !(stopWhileAiming && c && c->aiming);
}

void SpeedChange::PreUpdate(CharacterController& controller, float) {
    const float push = glm::length(controller.movementInput);
    const bool full = controller.allowGameplayInput && push >= fullInputThreshold;
    if (!full) waitForRelease_ = false;
    if (IsActive()) {
        if (stopWhileAiming && controller.aiming) StopAbility(false);
        else if (startOnFullInput && !full) StopAbility(false);
    } else if (startOnFullInput && full && !waitForRelease_) {
        StartAbility();
    }
}

engine::Vec2 SpeedChange::ModifyInput(engine::Vec2 input) const {
    engine::Vec2 v = input * speedChangeMultiplier;
    const float len = glm::length(v);
    const float cap = std::max(maxSpeedChangeValue, 0.f);
    if (len > cap && len > 0) v *= cap / len;
    return v;
}

void SpeedChange::AbilityStopped(bool forced) {
    if (forced) waitForRelease_ = true;
}

// ---- JumpAbility -------------------------------------------------------------------------------

bool JumpAbility::CanStartAbility() const {
    if (!Ability::CanStartAbility()) return false;
    const CharacterController* c = Controller();
    if (!c || !c->grounded || !c->Body()) return false;
    return GetEngine().Time() - landedAt_ >= repeatDelay;
}

void JumpAbility::AbilityStarted() {
    CharacterController* c = Controller();
    engine::Body* rb = c ? c->Body() : nullptr;
    if (!rb) return;
    engine::Vec3 v = rb->velocity();
    v.y = std::max(v.y, 0.f) + jumpSpeed;
    rb->WakeUp();
    rb->SetVelocity(v);
    c->grounded = false;
}

void JumpAbility::PreUpdate(CharacterController& controller, float) {
    // Over when it lands (the controller ignores the ground for the first moments).
    if (IsActive() && ActiveTime() >= 0.15f && controller.grounded) StopAbility(false);
}

void JumpAbility::AbilityStopped(bool forced) {
    landedAt_ = GetEngine().Time();
    if (!forced) return;
    CharacterController* c = Controller();
    if (engine::Body* rb = c ? c->Body() : nullptr) {
        engine::Vec3 v = rb->velocity();
        if (v.y > 0) {
            v.y = 0;
            rb->SetVelocity(v);
        }
    }
}

}  // namespace character
