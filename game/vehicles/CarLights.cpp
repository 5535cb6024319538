/*
 * Exposes the brake and reverse light references through the type registry.
 */
#include "game/vehicles/CarLights.h"

#include "engine/core/TypeRegistry.h"

namespace game {

QW_COMPONENT(CarLights) {
    type.Field("BrakeLights", &CarLights::BrakeLights).Field("ReverseLights", &CarLights::ReverseLights);
}

}  // namespace game
