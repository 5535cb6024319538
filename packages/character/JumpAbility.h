#pragma once
// Jumping: starts on the ground with an upward speed and runs until the character lands.
// A forced stop takes back what is left of the upward speed, so the character drops.
#include "packages/character/Ability.h"

namespace character {

class JumpAbility : public Ability {
public:
    float jumpSpeed = 5.f;     // upward speed at take-off, m/s
    float repeatDelay = 0.25f; // seconds on the ground before the next jump

    JumpAbility() { stateName = "Jump"; }
    bool CanStartAbility() const override;
    void PreUpdate(CharacterController& controller, float dt) override;

protected:
    void AbilityStarted() override;
    void AbilityStopped(bool forced) override;

private:
    double landedAt_ = -1e9;
};

}  // namespace character
