/*
 * Launches the character by setting its body's vertical velocity, then waits for the ground to end
 * the jump. Taking off clears the controller's grounded flag, PreUpdate stops the ability unforced
 * once that flag is back, and each stop stamps the time from which the next start check measures
 * its delay.
 */
#include "packages/character/JumpAbility.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/character/CharacterController.h"

namespace character {

QW_COMPONENT(JumpAbility) {
    type.Base("Ability").Field("jumpSpeed", &JumpAbility::jumpSpeed).Field("repeatDelay", &JumpAbility::repeatDelay);
}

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
    // A fall is cancelled before the launch speed is added, while a rise is kept: with jumpSpeed
    // 5, a v.y of -2 becomes 5 and a v.y of 1 becomes 6.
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
