/*
 * Holds each signal in a function-local static, built on the first call and shared by listeners
 * and senders.
 */
#include "packages/touch/TouchHooks.h"

namespace touch {

Signal<TouchJoystick&, engine::Vec2>& TouchHooks::JoystickMoved() {
    static Signal<TouchJoystick&, engine::Vec2> s;
    return s;
}

Signal<TouchButton&, const std::string&>& TouchHooks::ButtonPressed() {
    static Signal<TouchButton&, const std::string&> s;
    return s;
}

}  // namespace touch
