/*
 * Merges the input sources into one movement vector and a set of button states, then drives the
 * controller and the inventory on the same object. OnFrame adds up the movements and ORs the
 * buttons, then compares the result with move_, aim_ and fireHeld_ from the frame before, so the
 * targets are told of changes. Jump and weapon switch are requests that the next OnFrame takes and
 * clears. Release returns the remembered state to rest when input is refused or the component goes
 * dormant.
 */
#include "packages/character/CharacterInput.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "packages/character/CharacterController.h"
#include "packages/character/Inventory.h"
#include "packages/character/ScriptHooks.h"

namespace character {

QW_COMPONENT(CharacterInput) {
    type.Field("useKeyboard", &CharacterInput::useKeyboard)
        .Field("useMouse", &CharacterInput::useMouse)
        .Field("useGamepad", &CharacterInput::useGamepad)
        .Field("walkModifier", &CharacterInput::walkModifier)
        .Field("triggerThreshold", &CharacterInput::triggerThreshold)
        .Field("touchMove", &CharacterInput::touchMove)
        .Field("touchFire", &CharacterInput::touchFire)
        .Field("touchAim", &CharacterInput::touchAim)
        .Op("SetTouchHorizontal", &CharacterInput::SetTouchHorizontal)
        .Op("SetTouchVertical", &CharacterInput::SetTouchVertical)
        .Op("OnFireDown", &CharacterInput::OnFireDown)
        .Op("OnFireUp", &CharacterInput::OnFireUp)
        .Op("OnAimDown", &CharacterInput::OnAimDown)
        .Op("OnAimUp", &CharacterInput::OnAimUp)
        .Op("ToggleAim", &CharacterInput::ToggleAim)
        .Op("OnJump", &CharacterInput::OnJump)
        .Op("OnSwitchWeapon", &CharacterInput::OnSwitchWeapon);
}

namespace {
// A value that is not finite becomes 0, because std::clamp would let NaN through into the
// movement.
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f; }
}  // namespace

void CharacterInput::SetTouchHorizontal(float x) { touchMove.x = Unit(x); }
void CharacterInput::SetTouchVertical(float y) { touchMove.y = Unit(y); }

// Ends a use in progress before forgetting that the trigger was held; otherwise no later frame
// would see the release and call StopUse. The touch fields keep their values.
void CharacterInput::Release() {
    if (fireHeld_)
        if (auto* inv = Get<Inventory>()) inv->StopUse();
    fireHeld_ = false;
    aim_ = false;
    move_ = {0, 0};
    jumpRequested_ = switchRequested_ = false;
}

// Release tells the controller nothing, so movement and aim are cleared there too. With move_
// already zero, a later idle frame would see no change and send no stop.
void CharacterInput::OnDormant() {
    Release();
    if (auto* c = Get<CharacterController>()) {
        c->SetMovementInput({0, 0});
        c->SetAim(false);
    }
}

void CharacterInput::OnFrame() {
    auto* controller = Get<CharacterController>();
    auto* inventory = Get<Inventory>();
    const engine::Input* input = engine::Input::Get();
    const ScriptInputState& script = ScriptInput();

    engine::Vec2 move = touchMove + script.move;
    bool fire = touchFire || script.fireHeld;
    bool aim = touchAim;
    bool jump = jumpRequested_;
    bool swap = switchRequested_;
    // Cleared before the check for allowed input, so a jump asked for while input is refused is
    // dropped instead of happening later.
    jumpRequested_ = switchRequested_ = false;
    // A scripted tap holds the trigger for this one frame.
    if (TakeFireTap()) fire = true;

    if (input) {
        if (useKeyboard) {
            engine::Vec2 k{0, 0};
            if (input->GetKey(SDLK_w) || input->GetKey(SDLK_UP)) k.y += 1;
            if (input->GetKey(SDLK_s) || input->GetKey(SDLK_DOWN)) k.y -= 1;
            if (input->GetKey(SDLK_d) || input->GetKey(SDLK_RIGHT)) k.x += 1;
            if (input->GetKey(SDLK_a) || input->GetKey(SDLK_LEFT)) k.x -= 1;
            if (glm::length(k) > 1) k = glm::normalize(k);
            move += k;
            jump = jump || input->GetKeyDown(SDLK_SPACE);
            swap = swap || input->GetKeyDown(SDLK_q);
        }
        if (useMouse) {
            // A press on a HUD control belongs to the control for as long as it is held.
            if (input->GetMouseButtonDown(engine::MouseButton::Left)) {
                if (input->PointerCaptureManaged()) {
                    // A captured pointer shoots; a free one is the UI's, and the click
                    // that takes the pointer back into the game fires nothing.
                    mouseFireBlocked_ = !input->LeftPressWhileCaptured();
                } else {
                    auto* ui = GetEngine().GetSubsystem<engine::UiSystem>();
                    mouseFireBlocked_ = ui && ui->HitTest(input->PointerPosition());
                }
            }
            // The block is decided on the press and lasts until the release, so dragging off a
            // control with the button down still fires nothing.
            if (!input->GetMouseButton(engine::MouseButton::Left)) mouseFireBlocked_ = false;
            fire = fire || (input->GetMouseButton(engine::MouseButton::Left) && !mouseFireBlocked_);
            aim = aim || input->GetMouseButton(engine::MouseButton::Right);
        }
        if (useGamepad) {
            // SDL's stick reads positive downwards; forward is up.
            move += engine::Vec2(input->GamepadAxis(SDL_CONTROLLER_AXIS_LEFTX), -input->GamepadAxis(SDL_CONTROLLER_AXIS_LEFTY));
            fire = fire || input->GamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > triggerThreshold;
            aim = aim || input->GamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > triggerThreshold;
            jump = jump || input->GamepadButtonDown(SDL_CONTROLLER_BUTTON_A);
            swap = swap || input->GamepadButtonDown(SDL_CONTROLLER_BUTTON_Y);
        }
    }
    // Limits the sum to length 1 but leaves a half-tilted stick at half. The walk scale comes
    // after: W plus a full stick is 2, limited to 1, then 0.5; scaled first it would still end at
    // 1.
    if (glm::length(move) > 1) move = glm::normalize(move);
    if (input && useKeyboard && input->GetKey(SDLK_LSHIFT)) move *= walkModifier;

    const bool allowed = !controller || (controller->allowGameplayInput && !controller->IsDead());
    // Clearing the remembered state makes a stick or trigger still held when input returns count
    // as new, so it is sent again.
    if (!allowed) {
        Release();
        return;
    }
    // Passed on when it changes, so code that drives the controller directly (a cut-scene,
    // a test) is not overwritten every frame by a player who touches nothing.
    if (controller) {
        if (move != move_) controller->SetMovementInput(move);
        if (aim != aim_) controller->SetAim(aim);
        if (jump) controller->Jump();
    }
    move_ = move;
    aim_ = aim;
    if (inventory) {
        if (swap) {
            inventory->SwitchWeapon();
            // A press that begins on this same frame is left to the test below, so StartUse runs
            // once for it.
            if (fire && fireHeld_) inventory->StartUse();  // the new weapon's trigger is held too
        }
        // A scripted tap starts use here and, with nothing else holding the trigger, stops it on
        // the next frame.
        if (fire && !fireHeld_) inventory->StartUse();
        else if (!fire && fireHeld_) inventory->StopUse();
    }
    fireHeld_ = fire;
}

}  // namespace character
