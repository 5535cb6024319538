#pragma once
// One level's authored record. Data only: the mission controller reads it afresh whenever
// it needs the current level, and overwrites reported targets with "Done" in place (a new
// load of the gameplay scene restores them).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class Level : public engine::Component {
public:
    std::string description;                 // the mission statement
    std::vector<std::string> targets;        // one entry per objective, "Done" once reported
    engine::Ref<engine::Entity> startPosition;  // spawn and respawn pose
    // Only the first entry is used: what the car and bike guidance arrows aim at.
    std::vector<engine::Ref<engine::Entity>> objects;
    engine::Ref<engine::Entity> destination;    // may be empty
    bool enableCarArrows = false;
    bool enableBikeArrows = false;
    bool canUseTraffic = true;
    bool canUsePedestrians = true;
};

}  // namespace game
