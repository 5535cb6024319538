#pragma once
// The city's population as a level chooses it: traffic only, no pedestrians.
#include "packages/traffic/TrafficSpawnerBase.h"

namespace traffic {

class TrafficSpawner : public TrafficSpawnerBase {
public:
    TrafficSpawner() { spawnPedestrians = false; }
};

}  // namespace traffic
