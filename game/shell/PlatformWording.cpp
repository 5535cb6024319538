/*
 * Replaces the text of the entity's own label at creation with one of two registered wordings;
 * without a label nothing happens.
 */
#include "game/shell/PlatformWording.h"

#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Text.h"

namespace game {

void PlatformWording::OnCreate() {
    if (auto* label = Get<engine::Text>()) label->text = engine::Platform::IsPhone() ? phone : other;
}

QW_COMPONENT(PlatformWording) {
    type.Field("phone", &PlatformWording::phone).Field("other", &PlatformWording::other);
}

}  // namespace game
