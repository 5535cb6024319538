/*
 * Two input notifications, also registered as named ops, each queue the same call by name on the
 * HUD component; with no HUD set they do nothing, and repeated notifications are not filtered
 * here.
 */
#include "game/gameplay/MobileControlListener.h"

#include "engine/core/TypeRegistry.h"
#include "game/gameplay/HudMenuEventListener.h"

namespace game {

void MobileControlListener::detectedJoystick() {
    if (HudMenuEventListener* h = hud.Get()) h->CallLater("OnClickNextTutorial", 2.f);
}

void MobileControlListener::detectButton() {
    if (HudMenuEventListener* h = hud.Get()) h->CallLater("OnClickNextTutorial", 2.f);
}

QW_COMPONENT(MobileControlListener) {
    type.Field("hud", &MobileControlListener::hud)
        .Op("detectedJoystick", &MobileControlListener::detectedJoystick)
        .Op("detectButton", &MobileControlListener::detectButton);
}

}  // namespace game
