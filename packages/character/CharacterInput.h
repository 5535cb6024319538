#pragma once
// The player's hands on the character: keyboard and mouse, the gamepad, the on-screen
// touch controls and the script driver, all merged and passed to the character
// controller and the inventory every frame.
//   keyboard  W A S D or the arrows move (Left Shift walks), Space jumps, Q switches weapon
//   mouse     left button fires, right button aims (looking is the camera handler's)
//   gamepad   left stick moves, right trigger fires, left trigger aims, A jumps,
//             Y switches weapon (right stick looks)
//   touch     the touch package's joystick and buttons call the operations below by
//             name on the object tagged "Player" (SetTouchHorizontal / SetTouchVertical,
//             OnFireDown / OnFireUp, ToggleAim, OnAimDown / OnAimUp, OnJump,
//             OnSwitchWeapon)
// A mouse press that lands on a UI control is the control's, not the trigger's; where the
// game captures the pointer for looking, only a press of the captured pointer fires. While the
// character's input is switched off ("OnAllowGameplayInput" false) nothing gets through.
// Movement and aim are passed on when they change (and again when the input comes back
// on), so code that drives the controller directly is not overwritten every frame.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace character {

class CharacterInput : public engine::Component {
public:
    bool useKeyboard = true;
    bool useMouse = true;
    bool useGamepad = true;
    float walkModifier = 0.5f;     // movement scale while Left Shift is held
    float triggerThreshold = 0.5f; // gamepad trigger travel that counts as pressed

    // What the touch controls hold right now.
    engine::Vec2 touchMove{0, 0};
    bool touchFire = false;
    bool touchAim = false;

    // ---- operations the touch controls call --------------------------------------------
    void SetTouchHorizontal(float x);
    void SetTouchVertical(float y);
    void OnFireDown() { touchFire = true; }
    void OnFireUp() { touchFire = false; }
    void OnAimDown() { touchAim = true; }
    void OnAimUp() { touchAim = false; }
    void ToggleAim() { touchAim = !touchAim; }
    void OnJump() { jumpRequested_ = true; }
    void OnSwitchWeapon() { switchRequested_ = true; }

    // The merged input of this frame (tests read it).
    engine::Vec2 Move() const { return move_; }
    bool Fire() const { return fireHeld_; }
    bool Aim() const { return aim_; }

    void OnFrame() override;
    void OnDormant() override;

private:
    void Release();
    engine::Vec2 move_{0, 0};
    bool fireHeld_ = false;
    bool aim_ = false;
    bool mouseFireBlocked_ = false;
    bool jumpRequested_ = false;
    bool switchRequested_ = false;
};

}  // namespace character
