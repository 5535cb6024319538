/*
 * Registers the pedestrian spawner on its base type, adding no fields.
 */
#include "packages/traffic/PedestrianSpawner.h"

#include "engine/core/TypeRegistry.h"

namespace traffic {

QW_COMPONENT(PedestrianSpawner) { type.Base("TrafficSpawnerBase"); }

}  // namespace traffic
