#pragma once
// How enemies learn of the player besides being hit:
//   Alert          passes an attacker on to the listed comrades (they pursue up to 100 units);
//   AssignTarget   gives its enemy the player one second after the level starts;
//   DetectEnemy    a detection volume: the player walking in makes its enemy engage, once;
//   TriggerPlayer  an empty marker component kept for authored scenes.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class EnemyShooter;
class GameplayManager;

class Alert : public engine::Component {
public:
    // Comrades carrying an EnemyShooter; empty entries are skipped.
    std::vector<engine::Ref<engine::Entity>> alertAlly;

    // Every listed comrade takes `target`, pursues it and keeps pursuing up to 100 units.
    void alertOthers(engine::Entity* target);
};

class AssignTarget : public engine::Component {
public:
    engine::Ref<GameplayManager> gameManager;  // empty: the component does nothing

    void OnFirstRun() override;
    void AssigningPlayer();
};

class DetectEnemy : public engine::Component {
public:
    engine::Ref<EnemyShooter> enemy;  // the enemy this detection volume belongs to

    void OnZoneEnter(engine::Collider& other) override;
    bool Fired() const { return fired_; }

private:
    bool fired_ = false;  // the volume's removal waits for the end of the frame
};

class TriggerPlayer : public engine::Component {};

}  // namespace game
