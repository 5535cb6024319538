#pragma once
// The city's population as a level chooses it: pedestrians only, no traffic.
#include "packages/traffic/TrafficSpawnerBase.h"

namespace traffic {

class PedestrianSpawner : public TrafficSpawnerBase {
public:
    PedestrianSpawner() { spawnCars = false; }
};

}  // namespace traffic
