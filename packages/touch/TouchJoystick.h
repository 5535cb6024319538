#pragma once
// The on-screen joystick: a UI element (its rectangle is the joystick's base) with an
// optional knob child that follows the finger. A finger that comes down on the base takes
// the joystick until it lifts, whatever other fingers do meanwhile; the mouse can drag it
// too. The value is -1..1 on each axis (y up is forward), with a dead zone in the middle.
//
// What it tells:
//   - the "joystick moved" notification, once per drag when it first leaves the dead zone:
//     the layout's onJoystickMoved bindings and TouchHooks::JoystickMoved;
//   - the value, whenever it changes, to the horizontal and vertical outputs (by default
//     the player's CharacterInput.SetTouchHorizontal / SetTouchVertical).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "packages/touch/TouchOutput.h"

namespace touch {

class TouchJoystick : public engine::Component {
public:
    engine::Ref<engine::Entity> knob;
    float deadZone = 0.12f;   // of the radius
    float travel = 0.5f;      // how far the knob goes, as a share of the base's width
    bool useMouse = true;
    TouchOutput horizontalOutput{"Player", "CharacterInput", "SetTouchHorizontal"};
    TouchOutput verticalOutput{"Player", "CharacterInput", "SetTouchVertical"};
    std::vector<engine::UiBinding> onJoystickMoved;

    engine::Vec2 value{0, 0};
    bool held = false;
    int moves = 0;  // drags that left the dead zone

    void OnFrame() override;
    void OnDormant() override;

private:
    void Release();
    void Send(bool force);
    bool OwnsHit(engine::Vec2 pixel) const;

    std::int64_t finger_ = 0;
    bool mouse_ = false;
    bool announced_ = false;
    engine::Vec2 sent_{0, 0};
    TouchTarget target_;
    engine::Vec2 knobRest_{0, 0};
    bool haveKnobRest_ = false;
};

}  // namespace touch
