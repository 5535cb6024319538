#include "game/gameplay/HudKeys.h"

#include <SDL2/SDL.h>

#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "game/gameplay/HudMenuEventListener.h"

namespace game {

namespace {

// What a player could tap: the object is shown on screen.
bool Shown(const engine::Ref<engine::Entity>& o) {
    engine::Entity* g = o.Get();
    return g && g->IsLive();
}

}  // namespace

void HudKeys::Hold(HudMenuEventListener& h, bool& held, bool wanted, bool shown, HudOp press, HudOp release) {
    // Visibility gates only the press. A key already down when the controls appear presses then;
    // repeated frames do nothing because held is set.
    if (wanted && !held && shown) {
        (h.*press)();
        held = true;
    } else if (!wanted && held) {
        (h.*release)();
        held = false;
    }
}

void HudKeys::OnFrame() {
    HudMenuEventListener* h = hud ? hud.Get() : Get<HudMenuEventListener>();
    engine::Input* in = engine::Input::Get();
    if (!h || !in) return;

    auto key = [in](SDL_Keycode k) { return in->GetKeyDown(k); };
    auto pad = [in](SDL_GameControllerButton b) { return in->GamepadButtonDown(b); };
    const bool hudLive = h->IsRunning();

    if (hudLive) {
        const bool confirm = key(SDLK_RETURN) || key(SDLK_KP_ENTER) || pad(SDL_CONTROLLER_BUTTON_A);
        const bool hint = key(SDLK_h) || pad(SDL_CONTROLLER_BUTTON_BACK);
        const bool pause = key(SDLK_ESCAPE) || key(SDLK_p) || pad(SDL_CONTROLLER_BUTTON_START);
        const bool car = key(SDLK_e) || pad(SDL_CONTROLLER_BUTTON_X);
        const bool bike = key(SDLK_f) || pad(SDL_CONTROLLER_BUTTON_B);
        const bool jet = key(SDLK_j) || pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);

        // The mission statement and the hint freeze the game and cover the HUD: while one
        // is up, only the key that closes it acts.
        const bool statementUp = Shown(h->missionInfo);
        const bool hintUp = Shown(h->levelHintPanel);
        const bool modal = statementUp || hintUp;

        // One action a frame: of the keys pressed together, the first in this order whose
        // button is shown acts, and the rest are dropped (E and F at once would otherwise
        // put the hero in the car and on the bike).
        const auto firstAction = [&]() {
            if (confirm && statementUp) return h->OnClickOk();
            if (confirm && !modal && Shown(h->tutorialPanel)) return h->OnClickNextTutorial();
            if (hint && (hintUp || !modal)) return h->OnClickLevelHint();
            if (modal) return;
            if (pause) return h->OnClickPause();
            if (car && Shown(h->carExitBtn)) return h->OnClickCarExit();
            if (car && Shown(h->carEnterBtn)) return h->OnClickCarEnter();
            if (bike && Shown(h->bikeExitBtn)) return h->OnClickBikeExit();
            if (bike && Shown(h->bikeEnterBtn)) return h->OnClickBikeEnter();
            if (jet && Shown(h->jetPackOff)) return h->OnClickStopJetPack();
            if (jet && Shown(h->jetPackOn)) return h->OnClickStartJetPack();
        };
        firstAction();
    }

    // Pedals and steering: pressed while the car controls are shown, released as soon as
    // the key (or trigger, or stick) lets go, shown or not.
    const bool pedals = hudLive && Shown(h->carControls);
    const float stickX = in->GamepadAxis(SDL_CONTROLLER_AXIS_LEFTX);
    using H = HudMenuEventListener;
    Hold(*h, accel_, in->GetKey(SDLK_w) || in->GamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kAnalogPress, pedals,
         &H::OnPressAccel, &H::OnReleaseAccel);
    Hold(*h, reverse_, in->GetKey(SDLK_s) || in->GamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kAnalogPress, pedals,
         &H::OnPressReverse, &H::OnReleaseReverse);
    Hold(*h, left_, in->GetKey(SDLK_a) || stickX < -kAnalogPress, pedals, &H::OnPressTurnLeft, &H::OnReleaseTurnLeft);
    Hold(*h, right_, in->GetKey(SDLK_d) || stickX > kAnalogPress, pedals, &H::OnPressTurnRight, &H::OnReleaseTurnRight);
    Hold(*h, brake_, in->GetKey(SDLK_SPACE) || in->GamepadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), pedals,
         &H::OnPressBrake, &H::OnReleaseBrake);
}

void HudKeys::OnDormant() {
    HudMenuEventListener* h = hud ? hud.Get() : Get<HudMenuEventListener>();
    if (h) {
        if (accel_) h->OnReleaseAccel();
        if (reverse_) h->OnReleaseReverse();
        if (left_) h->OnReleaseTurnLeft();
        if (right_) h->OnReleaseTurnRight();
        if (brake_) h->OnReleaseBrake();
    }
    accel_ = reverse_ = left_ = right_ = brake_ = false;
}

QW_COMPONENT(HudKeys) { type.Field("hud", &HudKeys::hud); }

}  // namespace game
