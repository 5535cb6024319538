#pragma once
// Unified input: keyboard, mouse, touch and gamepad. Live play feeds SDL events, the script
// driver feeds the same queue; either way the events are applied at the start of the next
// frame (step 1 of the frame), so "down this frame", "held" and "up this frame" mean the
// same in both.
#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

namespace engine {

struct Touch {
    std::int64_t id = 0;
    Vec2 position{0, 0};  // pixels, origin at the top-left of the window
    enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

class Input : public Subsystem {
public:
    Input();
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    // The running engine's input (null when none is installed).
    static Input* Get();

    // Keys by SDL key code or by SDL key name ("W", "Space", "Escape", "Return", ...).
    bool GetKey(SDL_Keycode key) const;
    bool GetKeyDown(SDL_Keycode key) const;
    bool GetKeyUp(SDL_Keycode key) const;
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    static SDL_Keycode KeyFromName(std::string_view name);  // SDLK_UNKNOWN when unknown

    // The pointer: the mouse, or the first touch on touch screens.
    Vec2 PointerPosition() const;
    bool PointerHeld() const;
    bool PointerDown() const;  // went down this frame
    bool PointerUp() const;    // went up this frame
    bool GetMouseButton(MouseButton b) const;
    bool GetMouseButtonDown(MouseButton b) const;
    bool GetMouseButtonUp(MouseButton b) const;
    Vec2 MouseDelta() const;   // pixels moved this frame
    float MouseWheel() const;  // wheel steps this frame
    const std::vector<Touch>& Touches() const;

    // Pointer capture: while captured the window holds the mouse for looking around (hidden,
    // with motion that never stops at the window's edge) and the UI takes no mouse presses.
    // The game decides when; the window loop carries it out. Losing the window's focus lets
    // go at once (queued like any input, so a recording replays it).
    void SetPointerCaptured(bool captured);
    bool PointerCaptured() const;
    // Set once the game decides about capture at all: from then on a free pointer is the
    // UI's (its motion turns no view, its left press fires no weapon) and only a captured
    // one looks and shoots. Without it every mouse motion looks, as a bare engine wants.
    void SetPointerCaptureManaged(bool managed);
    bool PointerCaptureManaged() const;
    // The mouse's pointer rests on the window: it moved, and no finger touched since (a
    // script's click moves no mouse). Buttons show their hover state under it.
    bool PointerHovers() const;
    // Whether the pointer was captured when the left button last went down.
    bool LeftPressWhileCaptured() const;
    // The window lost the focus this frame.
    bool FocusLostThisFrame() const;

    // Gamepad (the first one connected): axes -1..1 with a dead zone, triggers 0..1.
    float GamepadAxis(SDL_GameControllerAxis axis) const;
    bool GamepadButton(SDL_GameControllerButton button) const;
    bool GamepadButtonDown(SDL_GameControllerButton button) const;
    bool GamepadButtonUp(SDL_GameControllerButton button) const;

    // Feeding. Applied at the start of the next frame, in the order queued. A release (or a
    // touch's end) that follows its press within one frame takes effect a frame later, so a
    // tap reads "down" on one frame and "up" on the next; a release and a new press in one
    // frame read as both. Later events of the same key, button or finger wait behind it.
    void QueueKey(SDL_Keycode key, bool down);
    void QueuePointerMove(Vec2 position);
    void QueuePointerButton(Vec2 position, bool down, MouseButton button = MouseButton::Left);
    void QueueTouch(std::int64_t id, Vec2 position, Touch::Phase phase);
    void QueueGamepadAxis(SDL_GameControllerAxis axis, float value);
    void QueueGamepadButton(SDL_GameControllerButton button, bool down);
    void QueueMouseMotion(Vec2 delta);
    void QueueMouseWheel(float steps);
    void QueueFocusLost();
    // Drops the taps still waiting to be applied: left-button presses and touches that
    // begin, each with the rest of its tap. The UI calls it when a new screen shows, so a
    // tap made before it (a quick double tap, or one made during a long frame) never
    // acts on the new screen.
    void ForgetPendingTaps();
    // Translates one SDL event into the queue (the window loop calls this). Key repeats,
    // mouse events SDL makes up from touches and touches it makes up from the mouse are
    // dropped, so one finger never counts twice.
    void HandleSdlEvent(const SDL_Event& event);
    // The window's size in the units the mouse events arrive in (the window loop hands over
    // pixels); touch positions, which SDL reports as 0..1 of the window, are scaled by it.
    // The window loop keeps it current; window events do not change it here.
    void SetWindowSize(int width, int height);
    Vec2 WindowSize() const;
    // Dead zone of the gamepad's sticks and triggers (of the -1..1 / 0..1 range).
    static constexpr float kGamepadDeadZone = 0.15f;

    // Subsystem: applies the queue, turning last frame's "down"/"up" into "held"/"not".
    void OnFrameStart(Engine& engine) override;

    // Listeners that record what the player does (for --record); called per applied event.
    struct Event {
        enum class Kind { Key, PointerMove, PointerButton, Touch, GamepadAxis, GamepadButton, MouseMotion, MouseWheel, FocusLost } kind;
        std::int64_t code = 0;  // key code, button, axis or touch id
        Vec2 position{0, 0};
        float value = 0;
        bool down = false;
        Touch::Phase phase = Touch::Phase::Began;
    };
    void SetRecorder(std::function<void(const Event&)> recorder);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
