#pragma once
// Sits on the player character: reacts to finish lines, destinations and crashes, runs the
// player's side of winning and losing, and holds the parts of the model other components
// switch (briefcase, jetpack, arrow).
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Routine.h"

namespace character {
class SpeedChange;
}

namespace game {

class GameplayManager;

class PlayerEventHandler : public engine::Component {
public:
    bool isLevelFinished = false;
    engine::Ref<GameplayManager> manager;
    engine::Ref<engine::Entity> arrow;      // carries an Indicator
    engine::Ref<engine::Entity> briefcase;
    engine::Ref<engine::Entity> jetpack;
    engine::Ref<character::SpeedChange> speedChange;

    void OnFirstRun() override;
    void OnZoneEnter(engine::Collider& other) override;
    void OnTouchStart(const engine::Collision& collision) override;

    void LevelComplete();
    void LevelFailed();
    void Respawn();
    void ApplyBrakes();
    void LevelCompleteWithDelay();
    void LevelFailWithDelay();
    void DisablePlayer();

private:
    engine::Routine Respawning();
};

}  // namespace game
