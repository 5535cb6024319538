// Placeholder definitions, replaced by the implementation.
#include "game/vehicles/CarBlast.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void CarBlast::OnEnable() {  }
void CarBlast::BlastVehicle() {  }

}  // namespace game
