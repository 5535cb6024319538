/*
 * Watches the engine Button on the same object and acts when its pressed state changes. A press
 * goes to the output, then the hook, then the layout's bindings; a release sends just the release
 * output. Empty operations are filled in from the role at the moment of sending.
 */
#include "packages/touch/TouchButton.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "packages/touch/TouchHooks.h"

namespace touch {

QW_COMPONENT(TouchButton) {
    type.Field("role", &TouchButton::role)
        .Field("pressOutput", &TouchButton::pressOutput)
        .Field("releaseOutput", &TouchButton::releaseOutput)
        .Field("onButtonPressed", &TouchButton::onButtonPressed)
        .Field("pressed", &TouchButton::pressed)
        .Field("presses", &TouchButton::presses);
}

namespace {
// The usual operation of a role on the player's input, unless the layout names another.
TouchOutput WithDefault(TouchOutput out, const std::string& role, bool press) {
    // A named operation or another target type passes through untouched. On release, Fire is the
    // one role that gets a default.
    if (!out.operation.empty() || out.targetType != "CharacterInput") return out;
    if (role == "Fire") out.operation = press ? "OnFireDown" : "OnFireUp";
    else if (role == "Jump" && press) out.operation = "OnJump";
    else if (role == "Aim" && press) out.operation = "ToggleAim";
    else if (role == "Switch" && press) out.operation = "OnSwitchWeapon";
    return out;
}
}  // namespace

void TouchButton::OnDormant() {
    // A button hidden while held gets no more frames to notice the release, so it is sent here;
    // otherwise fire would stay down.
    if (!pressed) return;
    pressed = false;
    target_.Send(GetEngine(), WithDefault(releaseOutput, role, false));
}

void TouchButton::OnFrame() {
    const auto* button = Get<engine::Button>();
    const bool now = button && button->IsPressed();
    if (now == pressed) return;
    pressed = now;
    engine::Engine& e = GetEngine();
    if (!now) {
        target_.Send(e, WithDefault(releaseOutput, role, false));
        return;
    }
    ++presses;
    // Any receiver may destroy this button, so it is tested after the output and again after the
    // hook.
    engine::Ref<TouchButton> self(this);
    target_.Send(e, WithDefault(pressOutput, role, true));
    if (!self) return;
    TouchHooks::ButtonPressed().Raise(*this, role);
    if (!self) return;
    engine::Button::Fire(onButtonPressed);
}

}  // namespace touch
