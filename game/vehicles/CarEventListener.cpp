// Placeholder definitions, replaced by the implementation.
#include "game/vehicles/CarEventListener.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void CarEventListener::PlayerEnteredCar() {  }
void CarEventListener::PlayerLeftCar() {  }

}  // namespace game
