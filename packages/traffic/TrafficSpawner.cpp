/*
 * Registers TrafficSpawner as a component type on top of TrafficSpawnerBase.
 */
#include "packages/traffic/TrafficSpawner.h"

#include "engine/core/TypeRegistry.h"

namespace traffic {

QW_COMPONENT(TrafficSpawner) { type.Base("TrafficSpawnerBase"); }

}  // namespace traffic
