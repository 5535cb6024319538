/*
 * Turns a pointer hold on one button into the HUD's held-input flags: pointer-down latches the
 * press, each frame rewrites the matching flag, and pointer-up clears the latch and calls the
 * HUD's release operation.
 */
#include "game/gameplay/HudMenuButtonHandler.h"

#include "engine/core/TypeRegistry.h"
#include "game/gameplay/HudMenuEventListener.h"

namespace game {

// The first role flag set wins, in the same order as in OnPointerUp: with isAccel and isBrake both
// ticked, only isForward is set and only OnReleaseAccel runs.
void HudMenuButtonHandler::OnFrame() {
    if (!isPressed) return;
    HudMenuEventListener* hud = hudListener.Get();
    if (!hud) return;
    // Set again every frame, so the hold survives anything that cleared the flag meanwhile.
    if (isAccel) hud->isForward = true;
    else if (isBrake) hud->isBrake = true;
    else if (isTurnLeft) hud->isLeft = true;
    else if (isTurnRight) hud->isRight = true;
    else if (isReverse) hud->isBackward = true;
    else if (isBoost) hud->isBoost = true;
}

void HudMenuButtonHandler::OnPointerDown() { isPressed = true; }

void HudMenuButtonHandler::OnPointerUp() {
    // Cleared before the HUD check, so even without a HUD the hold ends and OnFrame stops setting
    // the flag.
    isPressed = false;
    HudMenuEventListener* hud = hudListener.Get();
    if (!hud) return;
    if (isAccel) hud->OnReleaseAccel();
    else if (isBrake) hud->OnReleaseBrake();
    else if (isTurnLeft) hud->OnReleaseTurnLeft();
    else if (isTurnRight) hud->OnReleaseTurnRight();
    else if (isReverse) hud->OnReleaseReverse();
    else if (isBoost) hud->OnReleaseBoost();
}

// A member function, because isPressed is private.
void HudMenuButtonHandler::DescribeState(engine::TypeBuilder<HudMenuButtonHandler>& type) {
    type.Field("isPressed", &HudMenuButtonHandler::isPressed);
}

QW_COMPONENT(HudMenuButtonHandler) {
    using B = HudMenuButtonHandler;
    type.Field("hudListener", &B::hudListener)
        .Field("isAccel", &B::isAccel)
        .Field("isBrake", &B::isBrake)
        .Field("isTurnLeft", &B::isTurnLeft)
        .Field("isTurnRight", &B::isTurnRight)
        .Field("isReverse", &B::isReverse)
        .Field("isBoost", &B::isBoost);
    B::DescribeState(type);
    type.Op("OnPointerDown", &B::OnPointerDown).Op("OnPointerUp", &B::OnPointerUp);
}

}  // namespace game
