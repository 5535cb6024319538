#pragma once
// Advances the tutorial 2 s after the player used the joystick or a touch button.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class HudMenuEventListener;

class MobileControlListener : public engine::Component {
public:
    engine::Ref<HudMenuEventListener> hud;

    void detectedJoystick();
    void detectButton();
};

}  // namespace game
