#pragma once
// The city's population as a level chooses it: traffic together with pedestrians.
#include "packages/traffic/TrafficSpawnerBase.h"

namespace traffic {

class TrafficPedestrianSpawner : public TrafficSpawnerBase {};

}  // namespace traffic
