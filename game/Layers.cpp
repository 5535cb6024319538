#include "game/Layers.h"

#include "engine/physics/Physics.h"

namespace game::layers {

void InstallLayerRules() {
    // A car's sensor sweeps over the street and the blocks beside it all the time; asking
    // the narrow phase about those pairs only to drop every report is wasted work.
    engine::Physics::IgnoreLayerCollision(kRideAlongSensor, kCity, true);
}

}  // namespace game::layers
