// Placeholder definitions, replaced by the implementation.
#include "game/movement/VehicleSensors.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void BikeSensor::OnTriggerEnter(engine::Collider&) {  }
void BikeSensor::OnTriggerExit(engine::Collider&) {  }
void CarName::OnTriggerEnter(engine::Collider&) {  }

}  // namespace game
