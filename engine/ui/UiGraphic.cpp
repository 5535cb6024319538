/*
 * Registers the colour and pointer flag that graphics share as fields.
 */
#include "engine/ui/UiGraphic.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

QW_COMPONENT(UiGraphic) { type.Field("color", &UiGraphic::color).Field("takesPointer", &UiGraphic::takesPointer); }

}  // namespace engine
