// Placeholder definitions, replaced by the implementation.
#include "game/vehicles/SetCarsinParking.h"

#include "engine/core/TypeRegistry.h"

namespace game {

engine::Routine SetCarsinParking::SpwanCars(engine::Ref<engine::GameObject>) { co_return; }

}  // namespace game
