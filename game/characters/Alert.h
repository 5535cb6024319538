#pragma once
// How an enemy warns his comrades: once attacked, he passes the attacker on to the listed
// comrades, who pursue him up to 100 units.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class Alert : public engine::Component {
public:
    // Comrades carrying an EnemyShooter; empty entries are skipped.
    std::vector<engine::Ref<engine::Entity>> alertAlly;

    // Every listed comrade takes `target`, pursues it and keeps pursuing up to 100 units.
    void alertOthers(engine::Entity* target);
};

}  // namespace game
