/*
 * Runs an ability's start and stop around one flag, active_. A start passes the CanStartAbility
 * gate, stamps the time, calls the AbilityStarted hook and then plays the animator state; a stop
 * passes its own gate unless forced, clears the flag and calls AbilityStopped.
 */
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

CharacterController* Ability::Controller() const { return Get<CharacterController>(); }

bool Ability::CanStartAbility() const {
    const CharacterController* c = Controller();
    return IsRunning() && (!c || !c->IsDead());
}

bool Ability::StartAbility() {
    if (active_ || !CanStartAbility()) return false;
    // Set before the hook, so AbilityStarted already sees IsActive true and a nested start returns
    // false.
    active_ = true;
    startedAt_ = GetEngine().Time();
    AbilityStarted();
    if (!stateName.empty()) Anim::Play(Anim::Of(entity()), stateName);
    return true;
}

bool Ability::StopAbility(bool force) {
    if (!active_) return false;
    if (!force && !CanStopAbility()) return false;
    // Cleared first, so a StopAbility called from the hook returns false instead of recursing.
    active_ = false;
    AbilityStopped(force);
    return true;
}

float Ability::ActiveTime() const { return active_ ? static_cast<float>(GetEngine().Time() - startedAt_) : 0.f; }

void Ability::OnDormant() {
    // A switched-off ability does not keep running unseen.
    if (active_) StopAbility(true);
}

}  // namespace character
