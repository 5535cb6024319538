#pragma once
// Keyboard and gamepad for the HUD's buttons. Each key goes through the very operation its
// button is bound to, and only while that button is shown, so a key can do nothing a
// player could not tap. While the mission statement or the level hint is up (the game is
// frozen), only the key that closes it acts. Keys pressed in the same frame make one action:
// the first whose button is shown, in the order confirm, hint, pause, car, bike, jetpack.
//
// | Action                         | Keyboard         | Gamepad                     | Acts when shown            |
// |--------------------------------|------------------|-----------------------------|----------------------------|
// | Enter / leave a car            | E                | X                           | car enter / car exit       |
// | Mount / leave a motorbike      | F                | B                           | bike enter / bike exit     |
// | Jetpack on / off               | J                | left shoulder (LB)          | jetpack on / jetpack off   |
// | Pause                          | Escape or P      | Start                       | HUD, no panel up           |
// | Level hint open / close        | H                | Back                        | HUD; closes an open hint   |
// | Confirm mission statement,     | Enter or         | A                           | mission statement /        |
// | next tutorial page             | keypad Enter     |                             | tutorial panel             |
// | Accelerate (hold)              | W                | right trigger               | car controls               |
// | Reverse (hold)                 | S                | left trigger                | car controls               |
// | Steer left / right (hold)      | A / D            | left stick left / right     | car controls               |
// | Handbrake (hold)               | Space            | right shoulder (RB)         | car controls               |
//
// On foot the character already reads the gamepad's A (jump), Y (weapon), the triggers
// (fire, aim) and the sticks, so the on-foot actions here sit on X, B and LB; the triggers
// and the left stick drive only while the car controls are shown (character input is off
// in a car). Triggers and the stick count as pressed from half way.
//
// Thrust (U) belongs to the flight controls and the car camera (C) to the vehicle camera.
// A held pedal is released when its key comes up, also if the car controls were hidden in
// between, so no input is left stuck on.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class HudMenuEventListener;

class HudKeys : public engine::Component {
public:
    // The HUD whose operations the keys call; empty: the one on this object.
    engine::Ref<HudMenuEventListener> hud;

    // Triggers and the stick count as pressed from this far (0..1).
    static constexpr float kAnalogPress = 0.5f;

    void OnFrame() override;
    // Lets go of every pedal it holds (the HUD hidden behind a popup, or this switched off).
    void OnDormant() override;

private:
    using HudOp = void (HudMenuEventListener::*)();
    // Presses a pedal when it is wanted and shown, releases it when no longer wanted.
    static void Hold(HudMenuEventListener& h, bool& held, bool wanted, bool shown, HudOp press, HudOp release);

    // Pedals and steering pressed through this component and not yet released.
    bool accel_ = false, reverse_ = false, left_ = false, right_ = false, brake_ = false;
};

}  // namespace game
