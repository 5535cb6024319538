/*
 * Scales the movement input while the ability is active, and can start and stop itself from how
 * far the input is pushed. PreUpdate makes that decision, ModifyInput does the scaling, and a
 * forced stop sets a latch that holds back the automatic start.
 */
#include "packages/character/SpeedChange.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "packages/character/CharacterController.h"

namespace character {

QW_COMPONENT(SpeedChange) {
    type.Base("Ability")
        .Field("speedChangeMultiplier", &SpeedChange::speedChangeMultiplier)
        .Field("maxSpeedChangeValue", &SpeedChange::maxSpeedChangeValue)
        .Field("startOnFullInput", &SpeedChange::startOnFullInput)
        .Field("fullInputThreshold", &SpeedChange::fullInputThreshold)
        .Field("stopWhileAiming", &SpeedChange::stopWhileAiming);
}

bool SpeedChange::CanStartAbility() const {
    if (!Ability::CanStartAbility()) return false;
    const CharacterController* c = Controller();
    return !(stopWhileAiming && c && c->aiming);
}

void SpeedChange::PreUpdate(CharacterController& controller, float) {
    const float push = glm::length(controller.movementInput);
    const bool full = controller.allowGameplayInput && push >= fullInputThreshold;
    // Input that is not allowed counts as let go, so it clears the latch too.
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
    // Shortens the vector but keeps its direction: with multiplier and cap both 4, an input of (1,
    // 1) grows to length 5.66 and is cut back to 4.
    if (len > cap && len > 0) v *= cap / len;
    return v;
}

void SpeedChange::AbilityStopped(bool forced) {
    // Unforced stops, such as the one for aiming, leave the latch clear, so a push still held
    // starts the ability again afterwards.
    if (forced) waitForRelease_ = true;
}

}  // namespace character
