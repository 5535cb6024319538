#pragma once
// Abilities change how the character moves while they run (a run, a jump). Each is a
// component on the character's object; the character controller finds them, updates the
// running ones every physics step and can stop them all at once.
//
// StartAbility and StopAbility ask the ability first (CanStartAbility / CanStopAbility); a
// forced stop does not ask, and ends it at once whatever its state.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace character {

class CharacterController;

class Ability : public engine::Component {
public:
    std::string stateName;  // animator state played when it starts ("" none)

    bool IsActive() const { return active_; }
    bool StartAbility();
    bool StopAbility(bool force = false);
    void StartAbilityOp() { StartAbility(); }
    void StopAbilityOp() { StopAbility(false); }

    virtual bool CanStartAbility() const;
    virtual bool CanStopAbility() const { return true; }
    // Every physics step, before the controller moves (also while inactive, so an ability
    // can start itself).
    virtual void PreUpdate(CharacterController& /*controller*/, float /*dt*/) {}
    // Movement input after this ability (running scales it, say). Only while active.
    virtual engine::Vec2 ModifyInput(engine::Vec2 input) const { return input; }

    CharacterController* Controller() const;
    float ActiveTime() const;  // seconds of game time since it started

    void OnDormant() override;

protected:
    virtual void AbilityStarted() {}
    virtual void AbilityStopped(bool /*forced*/) {}

private:
    bool active_ = false;
    double startedAt_ = 0;
};

}  // namespace character
