#pragma once
// An on-screen button of the character's controls (fire, jump, aim, switch weapon) on a UI
// object with an engine Button, which routes each finger on its own: holding fire with one
// thumb and jumping with the other both work. On press it sends its press output (by
// default to the player's CharacterInput), the layout's onButtonPressed bindings and the
// notification TouchHooks::ButtonPressed; on release, its release output. With no operation
// named, the role picks the usual one of CharacterInput (Fire: OnFireDown / OnFireUp,
// Jump: OnJump, Aim: ToggleAim, Switch: OnSwitchWeapon).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "packages/touch/TouchOutput.h"

namespace touch {

class TouchButton : public engine::Component {
public:
    std::string role;  // "Fire", "Jump", "Aim", "Switch" (for listeners)
    TouchOutput pressOutput{"Player", "CharacterInput", ""};
    TouchOutput releaseOutput{"Player", "CharacterInput", ""};
    std::vector<engine::UiBinding> onButtonPressed;

    bool pressed = false;
    int presses = 0;

    void OnFrame() override;
    void OnDormant() override;

private:
    TouchTarget target_;
};

}  // namespace touch
