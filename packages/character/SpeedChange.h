#pragma once
// Running: while it runs, the movement input is multiplied by `speedChangeMultiplier` and
// its length held to at most `maxSpeedChangeValue`. With `startOnFullInput` it runs by
// itself while the input is pushed at least `fullInputThreshold` far (a full push of the
// stick or a movement key); after a forced stop it waits until the input is let go once.
#include "engine/core/Math.h"
#include "packages/character/Ability.h"

namespace character {

class SpeedChange : public Ability {
public:
    float speedChangeMultiplier = 4;
    float maxSpeedChangeValue = 4;
    bool startOnFullInput = true;
    float fullInputThreshold = 0.9f;
    bool stopWhileAiming = true;

    bool CanStartAbility() const override;
    void PreUpdate(CharacterController& controller, float dt) override;
    engine::Vec2 ModifyInput(engine::Vec2 input) const override;

protected:
    void AbilityStopped(bool forced) override;

private:
    bool waitForRelease_ = false;
};

}  // namespace character
