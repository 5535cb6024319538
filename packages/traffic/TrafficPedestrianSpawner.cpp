/*
 * Registers TrafficPedestrianSpawner as a component type on top of TrafficSpawnerBase.
 */
#include "packages/traffic/TrafficPedestrianSpawner.h"

#include "engine/core/TypeRegistry.h"

namespace traffic {

QW_COMPONENT(TrafficPedestrianSpawner) { type.Base("TrafficSpawnerBase"); }

}  // namespace traffic
