#pragma once
// Notifications of the touch controls for code (layouts bind the same ones by name):
// the joystick left its dead zone (once per drag), a button was pressed.
#include <string>

#include "engine/core/Math.h"
#include "packages/touch/TouchSignal.h"

namespace touch {

class TouchButton;
class TouchJoystick;

struct TouchHooks {
    static Signal<TouchJoystick&, engine::Vec2>& JoystickMoved();
    static Signal<TouchButton&, const std::string&>& ButtonPressed();
};

}  // namespace touch
