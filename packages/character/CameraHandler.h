#pragma once
// Look input for the camera controller on the same object: the mouse, the gamepad's right
// stick, and a finger dragged over the screen where no control is (a touch that starts on
// a button or the joystick is theirs). Also the script driver's `look YAW PITCH`. While
// the character's input is switched off ("OnAllowGameplayInput" false) looking stops too.
// Where the game captures the pointer, the mouse looks only while it is captured.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace character {

class CameraController;

class CameraHandler : public engine::Component {
public:
    bool mouseLook = true;
    float mouseSensitivity = 0.12f;  // degrees per pixel
    float gamepadYawSpeed = 200;     // degrees per second at full tilt
    float gamepadPitchSpeed = 130;
    bool touchLook = true;
    float touchSensitivity = 0.2f;   // degrees per pixel
    bool invertPitch = false;

    // Looks by this much now (degrees); the input readers call it.
    void Look(float yawDegrees, float pitchDegrees);

    void OnFrame() override;
    void OnDormant() override;

private:
    CameraController* Controller() const;
    bool InputAllowed() const;
    void ReadTouches(float& yaw, float& pitch);

    std::int64_t lookFinger_ = 0;
    bool lookFingerDown_ = false;
    engine::Vec2 lastFinger_{0, 0};
    std::uint64_t scriptLookSeen_ = 0;
};

}  // namespace character
