#pragma once
// An enemy's detection volume: the player walking in makes its enemy engage him, once.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class EnemyShooter;

class DetectEnemy : public engine::Component {
public:
    engine::Ref<EnemyShooter> enemy;  // the enemy this detection volume belongs to

    void OnZoneEnter(engine::Collider& other) override;
    bool Fired() const { return fired_; }

private:
    bool fired_ = false;  // the volume's removal waits for the end of the frame
};

}  // namespace game
