/*
 * Turns mouse, gamepad and touch input into one yaw and pitch change per frame for the
 * CameraController on the same object. OnFrame first applies a new script look as absolute angles
 * and ends there; otherwise it checks that input is allowed, sums the devices in degrees and
 * passes a nonzero total to Look. Touch needs memory between frames, so ReadTouches keeps one look
 * finger and its last position until that finger lifts or looking is interrupted.
 */
#include "packages/character/CameraHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/ScriptHooks.h"

namespace character {

QW_COMPONENT(CameraHandler) {
    type.Field("mouseLook", &CameraHandler::mouseLook)
        .Field("mouseSensitivity", &CameraHandler::mouseSensitivity)
        .Field("gamepadYawSpeed", &CameraHandler::gamepadYawSpeed)
        .Field("gamepadPitchSpeed", &CameraHandler::gamepadPitchSpeed)
        .Field("touchLook", &CameraHandler::touchLook)
        .Field("touchSensitivity", &CameraHandler::touchSensitivity)
        .Field("invertPitch", &CameraHandler::invertPitch);
}

CameraController* CameraHandler::Controller() const { return Get<CameraController>(); }

bool CameraHandler::InputAllowed() const {
    CameraController* cam = Controller();
    engine::Entity* ch = cam ? cam->character.Get() : nullptr;
    auto* cc = ch ? ch->Get<CharacterController>() : nullptr;
    // With no character, or one without a CharacterController, looking stays allowed.
    return !cc || (cc->allowGameplayInput && !cc->IsDead());
}

void CameraHandler::Look(float yawDegrees, float pitchDegrees) {
    // Inversion happens here, so it covers every device but not the script's absolute look, which
    // goes through SetLook.
    if (CameraController* cam = Controller()) cam->AddLook(yawDegrees, invertPitch ? -pitchDegrees : pitchDegrees);
}

// Forgetting the finger keeps a stale lastFinger_ from producing a jump in the view on return.
void CameraHandler::OnDormant() { lookFingerDown_ = false; }

void CameraHandler::ReadTouches(float& yaw, float& pitch) {
    const engine::Input* input = engine::Input::Get();
    if (!input) return;
    bool stillDown = false;
    for (const engine::Touch& t : input->Touches()) {
        if (lookFingerDown_ && t.id == lookFinger_) {
            if (t.phase == engine::Touch::Phase::Ended) break;
            const engine::Vec2 d = t.position - lastFinger_;
            lastFinger_ = t.position;
            yaw += d.x * touchSensitivity;
            pitch += d.y * touchSensitivity;
            stillDown = true;
            break;
        }
    }
    // A look finger that has ended or is no longer listed is released, and a new one may be picked
    // up in the same call.
    if (lookFingerDown_ && !stillDown) lookFingerDown_ = false;
    if (lookFingerDown_) return;
    // A new finger on bare screen becomes the look finger.
    auto* ui = GetEngine().GetSubsystem<engine::UiSystem>();
    for (const engine::Touch& t : input->Touches()) {
        if (t.phase != engine::Touch::Phase::Began) continue;
        // Only the Began phase is tested, so a touch that starts on a control never becomes the
        // look finger, even if it slides off.
        if (ui && ui->HitTest(t.position)) continue;
        lookFinger_ = t.id;
        lookFingerDown_ = true;
        lastFinger_ = t.position;
        break;
    }
}

void CameraHandler::OnFrame() {
    CameraController* cam = Controller();
    if (!cam) return;
    // The script driver's absolute look wins over this frame's devices.
    if (const ScriptInputState& s = ScriptInput(); s.lookSequence != scriptLookSeen_) {
        // Remembering the sequence number applies each script look once; this comes before the
        // input check, so it works with input off.
        scriptLookSeen_ = s.lookSequence;
        cam->SetLook(s.lookYaw, s.lookPitch);
        return;
    }
    if (!InputAllowed()) {
        lookFingerDown_ = false;
        return;
    }
    const engine::Input* input = engine::Input::Get();
    if (!input) return;
    float yaw = 0, pitch = 0;
    // Where the game captures the pointer for looking, a free pointer belongs to the UI: a
    // trip to a button must not turn the view.
    if (mouseLook && (input->PointerCaptured() || !input->PointerCaptureManaged())) {
        const engine::Vec2 d = input->MouseDelta();
        yaw += d.x * mouseSensitivity;
        pitch += d.y * mouseSensitivity;
    }
    const float dt = GetEngine().UnscaledDeltaTime();
    // The stick gives a rate, hence dt: full tilt at 200 for 0.02 s adds 4 degrees. Mouse and
    // finger deltas are already distances.
    yaw += input->GamepadAxis(SDL_CONTROLLER_AXIS_RIGHTX) * gamepadYawSpeed * dt;
    pitch += input->GamepadAxis(SDL_CONTROLLER_AXIS_RIGHTY) * gamepadPitchSpeed * dt;
    if (touchLook) ReadTouches(yaw, pitch);
    if (yaw != 0 || pitch != 0) Look(yaw, pitch);
}

}  // namespace character
