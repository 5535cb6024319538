/*
 * Collects input events between frames and turns them into per-frame state for keys, mouse,
 * touches and one gamepad. HandleSdlEvent translates SDL events into the Queue functions, which
 * check their arguments and push onto a queue; nothing the getters report about keys, buttons or
 * touches changes until OnFrameStart. There the flags of the last frame are cleared and the events
 * applied in order, except those that must wait a frame so that a quick tap stays visible. The
 * left mouse button and one finger together drive a single pointer. Getters are meant to be read
 * after OnFrameStart, and their "down" and "up" answers hold until the next one.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Sizes the mouse array and bounds ValidMouseButton, so an accepted button is a valid index.
constexpr int kMouseButtons = 3;
constexpr std::size_t kQueueReserve = 256;
// Held-back events are few in play (a tap waits one frame). Taps faster than frames can show
// them pile up; past this many, everything is applied at once, in order, instead.
constexpr std::size_t kMaxWaiting = kQueueReserve;

// One button's state for the current frame. A release that comes in the same frame as its
// press is held back one frame, so a quick tap reads as "down" on one frame and "up" on the
// next instead of vanishing between two polls.
struct ButtonState {
    bool held = false;
    bool down = false;  // pressed this frame
    bool up = false;    // released this frame

    void NewFrame() { down = up = false; }
    // Example: press and release arrive together. The press sets held and down, so the release
    // waits; the next NewFrame clears down, and the release then goes through and sets up.
    bool MustWait(bool press) const { return !press && held && down; }
    // Acts on changes only: a second press of a held button, or a release of one that is not held,
    // leaves the flags alone.
    void Apply(bool press) {
        if (press && !held) {
            held = true;
            down = true;
        } else if (!press && held) {
            held = false;
            up = true;
        }
    }
};

// Folds only the letters A to Z, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Both ends of SDL's range are shut out, because the value is used as an array index later.
bool ValidAxis(SDL_GameControllerAxis a) { return a > SDL_CONTROLLER_AXIS_INVALID && a < SDL_CONTROLLER_AXIS_MAX; }
bool ValidButton(SDL_GameControllerButton b) {
    return b > SDL_CONTROLLER_BUTTON_INVALID && b < SDL_CONTROLLER_BUTTON_MAX;
}
bool ValidMouseButton(MouseButton b) { return static_cast<int>(b) >= 0 && static_cast<int>(b) < kMouseButtons; }
bool IsTrigger(SDL_GameControllerAxis a) {
    return a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// Events that must keep their order among themselves: once one of them waits for the next
// frame, the later ones wait behind it.
enum class Channel { None, Key, Mouse, Touch, GamepadButton };
// Motion, wheel and gamepad axis events have no channel: they never wait, not even behind a mouse
// button that does. A focus loss shares the mouse channel, so it cannot overtake a waiting click
// and end the capture too early.
Channel ChannelOf(const Input::Event& e) {
    using K = Input::Event::Kind;
    switch (e.kind) {
        case K::Key: return Channel::Key;
        case K::PointerMove:
        case K::PointerButton:
        case K::FocusLost: return Channel::Mouse;
        case K::Touch: return Channel::Touch;
        case K::GamepadButton: return Channel::GamepadButton;
        default: return Channel::None;
    }
}
bool SameChannel(const Input::Event& a, const Input::Event& b) {
    const Channel c = ChannelOf(a);
    if (c == Channel::None || c != ChannelOf(b)) return false;
    // All mouse events form one sequence, since moves and buttons both set the pointer position.
    // Keys, fingers and pad buttons are ordered only against events with the same code, so one
    // waiting key does not delay another.
    return c == Channel::Mouse || a.code == b.code;
}

}  // namespace

// State behind Input. Events move from queue to applying, and from there either into the button,
// touch and axis state or into waiting, which goes first on the next frame.
struct Input::Impl {
    // Queued for the next frame; held back from the last frame; being applied now.
    std::vector<Event> queue;
    std::vector<Event> waiting;
    std::vector<Event> applying;

    // An entry appears with the first event of a key and stays, so a key that is not found has
    // never been pressed.
    std::unordered_map<SDL_Keycode, ButtonState> keys;
    std::array<ButtonState, kMouseButtons> mouse{};
    // The left mouse button and the finger in pointerTouch combined; the two flags below tell
    // which of them hold it now.
    ButtonState pointer;
    bool mouseHoldsPointer = false;
    bool touchHoldsPointer = false;
    // Means something only while touchHoldsPointer is true; afterwards it keeps the last finger's
    // id.
    std::int64_t pointerTouch = 0;
    Vec2 pointerPosition{0, 0};
    Vec2 mouseDelta{0, 0};
    float wheel = 0;
    std::vector<Touch> touches;

    // Stored as queued; clamping and the dead zone are applied when GamepadAxis reads them.
    std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
    std::array<ButtonState, SDL_CONTROLLER_BUTTON_MAX> padButtons{};
    SDL_GameController* controller = nullptr;
    SDL_JoystickID controllerId = -1;

    bool captured = false;
    bool hovers = false;
    bool captureManaged = false;
    // Whether the pointer was captured when the left button last went down. It outlives the press
    // and changes only with the next one.
    bool leftPressCaptured = false;
    bool focusLost = false;

    Vec2 windowSize{0, 0};
    std::function<void(const Event&)> recorder;

    // Room is set aside up front, so ordinary frames can fill these containers without allocating.
    Impl() {
        queue.reserve(kQueueReserve);
        waiting.reserve(kQueueReserve);
        applying.reserve(kQueueReserve);
        keys.reserve(128);
        touches.reserve(16);
    }

    Touch* FindTouch(std::int64_t id) {
        for (auto& t : touches)
            if (t.id == id) return &t;
        return nullptr;
    }

    void NewFrame() {
        // Only the one-frame flags are cleared; held carries over, which is what keeps a button
        // down across frames.
        for (auto& [code, k] : keys) k.NewFrame();
        for (auto& b : mouse) b.NewFrame();
        for (auto& b : padButtons) b.NewFrame();
        pointer.NewFrame();
        mouseDelta = {0, 0};
        wheel = 0;
        focusLost = false;
        // Ended touches go before the phases are reset, otherwise they would turn Stationary and
        // stay in the list for good. An ended touch is thus listed for exactly one frame.
        std::erase_if(touches, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
        for (auto& t : touches) t.phase = Touch::Phase::Stationary;
    }

    // Whether the pointer would be released by this event after it was pressed this frame.
    bool PointerWouldTapOut(bool mouseReleases, bool touchReleases) const {
        // The pointer survives a release while its other source still holds it, so only the last
        // source to let go can end it.
        const bool mouseAfter = mouseHoldsPointer && !mouseReleases;
        const bool touchAfter = touchHoldsPointer && !touchReleases;
        return pointer.down && pointer.held && !mouseAfter && !touchAfter;
    }

    // Decides whether an event is held back to the next frame. It must be asked right before the
    // event would be applied, because the answer depends on what earlier events of the same frame
    // have already changed.
    bool MustWait(const Event& e) {
        for (const auto& w : waiting)
            if (SameChannel(w, e)) return true;
        using K = Event::Kind;
        switch (e.kind) {
            case K::Key: {
                // A lookup with find, so that merely asking about a key adds no entry.
                auto it = keys.find(static_cast<SDL_Keycode>(e.code));
                return it != keys.end() && it->second.MustWait(e.down);
            }
            case K::PointerButton: {
                const auto& b = mouse[static_cast<std::size_t>(e.code)];
                if (b.MustWait(e.down)) return true;
                return e.code == 0 && !e.down && b.held && PointerWouldTapOut(true, false);
            }
            case K::Touch: {
                Touch* t = FindTouch(e.code);
                // An unknown id is either a new touch or a stale event, and ApplyTouch sorts those
                // out; neither needs a frame to itself.
                if (!t) return false;
                if (t->phase == Touch::Phase::Ended) return true;  // the same id starts again: next frame
                if (e.phase != Touch::Phase::Ended) return false;
                // The touch began on this frame, so its end waits; otherwise Began would be
                // overwritten before a getter could see it.
                if (t->phase == Touch::Phase::Began) return true;
                return touchHoldsPointer && pointerTouch == e.code && PointerWouldTapOut(false, true);
            }
            case K::GamepadButton: return padButtons[static_cast<std::size_t>(e.code)].MustWait(e.down);
            default: return false;
        }
    }

    void PressPointer(bool mouseSource, bool press) {
        (mouseSource ? mouseHoldsPointer : touchHoldsPointer) = press;
        // The pointer sees only the combined state. If a finger holds it and the left button goes
        // down and then the finger lifts, it stays held throughout, with no second down and no
        // early up.
        pointer.Apply(mouseHoldsPointer || touchHoldsPointer);
    }

    // A finger that goes down while no other holds the pointer becomes the pointer.
    void TakePointerIfFree(const Event& e) {
        // Called only when a touch begins. When the finger that holds the pointer lifts, others
        // already on the screen do not take over; the next new finger does.
        if (touchHoldsPointer) return;
        pointerTouch = e.code;
        pointerPosition = e.position;
        PressPointer(false, true);
    }

    void ApplyTouch(const Event& e) {
        Touch* t = FindTouch(e.code);
        if (!t) {
            // Only a new touch starts a touch; moves and ends of unknown ones are stale.
            if (e.phase != Touch::Phase::Began) return;
            // The list grows only here, so every touch in it was seen to begin.
            touches.push_back(Touch{e.code, e.position, Touch::Phase::Began});
            TakePointerIfFree(e);
            return;
        }
        if (t->phase == Touch::Phase::Ended) {
            // Only reached when too much was waiting: a new press of the finger wins over
            // its end, anything else of an ended finger is stale.
            if (e.phase != Touch::Phase::Began) return;
            t->phase = Touch::Phase::Began;
            t->position = e.position;
            TakePointerIfFree(e);
            return;
        }
        // An ending touch also takes the position of its last event, so a reader sees where the
        // finger left the screen.
        t->position = e.position;
        if (e.phase == Touch::Phase::Ended) t->phase = Touch::Phase::Ended;
        else if (e.phase != Touch::Phase::Stationary && t->phase != Touch::Phase::Began) t->phase = Touch::Phase::Moved;
        // Other fingers change their own entry in the list but leave the pointer where it is. The
        // position is set before the release, so PointerUp comes with the final place.
        if (touchHoldsPointer && pointerTouch == e.code) {
            pointerPosition = e.position;
            if (e.phase == Touch::Phase::Ended) PressPointer(false, false);
        }
    }

    void Apply(const Event& e) {
        using K = Event::Kind;
        switch (e.kind) {
            case K::Key: keys[static_cast<SDL_Keycode>(e.code)].Apply(e.down); break;
            case K::PointerMove:
                pointerPosition = e.position;
                hovers = true;
                break;
            case K::PointerButton:
                pointerPosition = e.position;
                mouse[static_cast<std::size_t>(e.code)].Apply(e.down);
                // Remembered at the moment of the press, because the capture may be switched on or
                // off before the click is handled or released.
                if (e.code == 0 && e.down) leftPressCaptured = captured;
                // Right and middle buttons move the pointer position but do not press the pointer.
                if (e.code == 0) PressPointer(true, e.down);
                break;
            case K::Touch:
                // A finger gives no position between touches, so any touch event ends hovering
                // until the mouse moves again.
                hovers = false;
                ApplyTouch(e);
                break;
            case K::GamepadAxis: axes[static_cast<std::size_t>(e.code)] = e.value; break;
            case K::GamepadButton: padButtons[static_cast<std::size_t>(e.code)].Apply(e.down); break;
            // Summed rather than replaced, as several motions can be applied in one frame;
            // NewFrame sets the sum back to zero.
            case K::MouseMotion: mouseDelta += e.position; break;
            case K::MouseWheel: wheel += e.value; break;
            case K::FocusLost:
                // Lasts one frame. The capture, by contrast, stays off until SetPointerCaptured
                // turns it on again.
                focusLost = true;
                captured = false;
                break;
        }
    }

    // Moves only matter by their sum or their last value, so a stream of motion events (or
    // a long wait between frames) does not pile up: a move joins the previous move of the
    // same thing when nothing that depends on the order lies between them.
    static bool Independent(const Event& e) {
        return e.kind == Event::Kind::MouseMotion || e.kind == Event::Kind::MouseWheel ||
               e.kind == Event::Kind::GamepadAxis;
    }
    // Folds an event into an earlier one of the same kind and code. Positions and axis values
    // replace the old ones, while motion and wheel steps add up: two wheel events of 1 and 2
    // become one of 3. Button and key events never merge, since each change counts.
    static bool Merge(Event& into, const Event& e) {
        using K = Event::Kind;
        if (into.kind != e.kind || into.code != e.code) return false;
        switch (e.kind) {
            case K::PointerMove:
            case K::GamepadAxis: into = e; return true;
            case K::MouseMotion: into.position += e.position; return true;
            case K::MouseWheel: into.value += e.value; return true;
            case K::Touch:
                // Only two moves merge. Folding in a Began or Ended would lose the start or the
                // end of the touch.
                if (e.phase != Touch::Phase::Moved || into.phase != Touch::Phase::Moved) return false;
                into.position = e.position;
                return true;
            default: return false;
        }
    }
    // Looks back over at most four events for one to merge with. An ordered event may pass
    // independent ones but stops at the first other ordered one. Example: the queue holds a
    // pointer move and then a mouse motion; a new pointer move passes the motion and replaces the
    // older move. After a button event it would be appended instead, so the click keeps its own
    // position.
    void Push(const Event& e) {
        constexpr std::size_t kLookBack = 4;
        for (std::size_t i = queue.size(), seen = 0; i > 0 && seen < kLookBack; --i, ++seen) {
            Event& c = queue[i - 1];
            if (Merge(c, e)) return;
            if (!Independent(c) && !Independent(e)) break;
        }
        queue.push_back(e);
    }

    void CloseController() {
        if (!controller) return;
        // SDL frees every controller when its subsystem shuts down; only close ours while it
        // is still one SDL knows.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_GameControllerFromInstanceID(controllerId) == controller)
            SDL_GameControllerClose(controller);
        // Cleared even when SDL has already freed the controller, so the old pointer is not used
        // again.
        controller = nullptr;
        controllerId = -1;
    }

    bool OpenController(int deviceIndex) {
        // One gamepad at a time: while one is open, a further device is refused and its events are
        // ignored.
        if (controller || !SDL_IsGameController(deviceIndex)) return false;
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c) {
            Log::Warning(std::string("the gamepad could not be opened: ") + SDL_GetError());
            return false;
        }
        controller = c;
        // The device index is good only for opening. Later SDL events name the pad by its instance
        // id, so that is what is kept for comparing.
        controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        const char* name = SDL_GameControllerName(c);
        Log::Info(std::string("gamepad connected: ") + (name ? name : "unnamed"));
        return true;
    }
};

Input::Input() : impl_(new Impl) {}

Input::~Input() {
    // Impl has no destructor that closes the gamepad, so this has to happen before it is deleted.
    impl_->CloseController();
    delete impl_;
}

// Null when no engine is running, so callers have to check the result.
Input* Input::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSubsystem<Input>() : nullptr;
}

// ---- keys ------------------------------------------------------------------------------

SDL_Keycode Input::KeyFromName(std::string_view name) {
    // SDL calls these two keys "Return" and "Escape"; the shorter names are accepted besides SDL's
    // own.
    if (EqualsNoCase(name, "Enter")) return SDLK_RETURN;
    if (EqualsNoCase(name, "Esc")) return SDLK_ESCAPE;
    // SDL wants a terminated string; names are short, so no allocation.
    char buffer[64] = {};
    // At most 63 characters fit, which leaves the last byte of the zeroed buffer as terminator. A
    // zero inside the name would cut it short and could match a different key.
    if (name.empty() || name.size() >= sizeof buffer || name.find('\0') != std::string_view::npos) return SDLK_UNKNOWN;
    std::memcpy(buffer, name.data(), name.size());
    return SDL_GetKeyFromName(buffer);
}

bool Input::GetKey(SDL_Keycode key) const {
    auto it = impl_->keys.find(key);
    return it != impl_->keys.end() && it->second.held;
}
bool Input::GetKeyDown(SDL_Keycode key) const {
    auto it = impl_->keys.find(key);
    return it != impl_->keys.end() && it->second.down;
}
bool Input::GetKeyUp(SDL_Keycode key) const {
    auto it = impl_->keys.find(key);
    return it != impl_->keys.end() && it->second.up;
}
bool Input::GetKey(std::string_view name) const {
    const SDL_Keycode k = KeyFromName(name);
    // A name that SDL does not know reads as not pressed, the same as a key that is up.
    return k != SDLK_UNKNOWN && GetKey(k);
}
bool Input::GetKeyDown(std::string_view name) const {
    const SDL_Keycode k = KeyFromName(name);
    return k != SDLK_UNKNOWN && GetKeyDown(k);
}
bool Input::GetKeyUp(std::string_view name) const {
    const SDL_Keycode k = KeyFromName(name);
    return k != SDLK_UNKNOWN && GetKeyUp(k);
}

// ---- pointer, mouse, touches -----------------------------------------------------------

Vec2 Input::PointerPosition() const { return impl_->pointerPosition; }
bool Input::PointerHeld() const { return impl_->pointer.held; }
bool Input::PointerDown() const { return impl_->pointer.down; }
bool Input::PointerUp() const { return impl_->pointer.up; }
bool Input::GetMouseButton(MouseButton b) const {
    // The check comes first, since the value indexes the array; an unknown button reads as not
    // held.
    return ValidMouseButton(b) && impl_->mouse[static_cast<std::size_t>(b)].held;
}
bool Input::GetMouseButtonDown(MouseButton b) const {
    return ValidMouseButton(b) && impl_->mouse[static_cast<std::size_t>(b)].down;
}
bool Input::GetMouseButtonUp(MouseButton b) const {
    return ValidMouseButton(b) && impl_->mouse[static_cast<std::size_t>(b)].up;
}
Vec2 Input::MouseDelta() const { return impl_->mouseDelta; }

void Input::SetPointerCaptured(bool captured) { impl_->captured = captured; }
bool Input::PointerCaptured() const { return impl_->captured; }
bool Input::PointerHovers() const { return impl_->hovers; }
void Input::SetPointerCaptureManaged(bool managed) { impl_->captureManaged = managed; }
bool Input::PointerCaptureManaged() const { return impl_->captureManaged; }
bool Input::LeftPressWhileCaptured() const { return impl_->leftPressCaptured; }
bool Input::FocusLostThisFrame() const { return impl_->focusLost; }
float Input::MouseWheel() const { return impl_->wheel; }
// Includes the touches that ended this frame. The list is changed in place, so entries and
// pointers into it should not be kept past the next frame start.
const std::vector<Touch>& Input::Touches() const { return impl_->touches; }

// ---- gamepad ---------------------------------------------------------------------------

float Input::GamepadAxis(SDL_GameControllerAxis axis) const {
    if (!ValidAxis(axis)) return 0;
    const float raw = impl_->axes[static_cast<std::size_t>(axis)];
    // Triggers travel one way, from 0 to 1, so a negative value is cut to 0; sticks keep their
    // sign. With a dead zone of 0.2, for example, a stick at -0.6 would give (0.6 - 0.2) / 0.8 =
    // 0.5, returned as -0.5.
    const float v = IsTrigger(axis) ? std::clamp(raw, 0.0f, 1.0f) : std::clamp(raw, -1.0f, 1.0f);
    const float magnitude = std::fabs(v);
    if (!(magnitude > kGamepadDeadZone)) return 0;  // also catches NaN
    // Rescaled so the value grows from 0 at the edge of the dead zone to 1 at full tilt.
    return std::copysign((magnitude - kGamepadDeadZone) / (1.0f - kGamepadDeadZone), v);
}
bool Input::GamepadButton(SDL_GameControllerButton button) const {
    return ValidButton(button) && impl_->padButtons[static_cast<std::size_t>(button)].held;
}
bool Input::GamepadButtonDown(SDL_GameControllerButton button) const {
    return ValidButton(button) && impl_->padButtons[static_cast<std::size_t>(button)].down;
}
bool Input::GamepadButtonUp(SDL_GameControllerButton button) const {
    return ValidButton(button) && impl_->padButtons[static_cast<std::size_t>(button)].up;
}

// ---- feeding ---------------------------------------------------------------------------

void Input::QueueKey(SDL_Keycode key, bool down) {
    // Keys without a code would all share one entry, and the release of one would let go of
    // another.
    if (key == SDLK_UNKNOWN) return;
    Event e{};
    e.kind = Event::Kind::Key;
    e.code = key;
    e.down = down;
    impl_->Push(e);
}

void Input::QueuePointerMove(Vec2 position) {
    Event e{};
    e.kind = Event::Kind::PointerMove;
    e.position = position;
    impl_->Push(e);
}

void Input::QueuePointerButton(Vec2 position, bool down, MouseButton button) {
    // Refused here because MustWait and Apply use the code as an array index without checking
    // again. The gamepad functions below do the same.
    if (!ValidMouseButton(button)) return;
    Event e{};
    e.kind = Event::Kind::PointerButton;
    e.code = static_cast<std::int64_t>(button);
    e.position = position;
    e.down = down;
    impl_->Push(e);
}

void Input::QueueTouch(std::int64_t id, Vec2 position, Touch::Phase phase) {
    Event e{};
    e.kind = Event::Kind::Touch;
    e.code = id;
    e.position = position;
    e.phase = phase;
    e.down = phase != Touch::Phase::Ended;
    impl_->Push(e);
}

void Input::QueueGamepadAxis(SDL_GameControllerAxis axis, float value) {
    if (!ValidAxis(axis)) return;
    Event e{};
    e.kind = Event::Kind::GamepadAxis;
    e.code = axis;
    e.value = value;
    impl_->Push(e);
}

void Input::QueueGamepadButton(SDL_GameControllerButton button, bool down) {
    if (!ValidButton(button)) return;
    Event e{};
    e.kind = Event::Kind::GamepadButton;
    e.code = button;
    e.down = down;
    impl_->Push(e);
}

void Input::QueueMouseMotion(Vec2 delta) {
    Event e{};
    e.kind = Event::Kind::MouseMotion;
    // The position field carries a distance here, not a place; Merge and Apply add it up.
    e.position = delta;
    impl_->Push(e);
}

void Input::QueueMouseWheel(float steps) {
    Event e{};
    e.kind = Event::Kind::MouseWheel;
    e.value = steps;
    impl_->Push(e);
}

void Input::QueueFocusLost() {
    Event e{};
    e.kind = Event::Kind::FocusLost;
    impl_->Push(e);
}

void Input::SetWindowSize(int width, int height) {
    // Finger positions are scaled by this size. It starts at zero, so until it is set SDL touches
    // land at the origin.
    impl_->windowSize = Vec2(static_cast<float>(std::max(width, 0)), static_cast<float>(std::max(height, 0)));
}
Vec2 Input::WindowSize() const { return impl_->windowSize; }

void Input::SetRecorder(std::function<void(const Event&)> recorder) { impl_->recorder = std::move(recorder); }

// Translates one SDL event into queued ones. Apart from opening and closing a gamepad, which
// happen at once, the effect shows on the next OnFrameStart.
void Input::HandleSdlEvent(const SDL_Event& event) {
    auto mouseButton = [](Uint8 b, MouseButton& out) {
        switch (b) {
            case SDL_BUTTON_LEFT: out = MouseButton::Left; return true;
            case SDL_BUTTON_RIGHT: out = MouseButton::Right; return true;
            case SDL_BUTTON_MIDDLE: out = MouseButton::Middle; return true;
            default: return false;
        }
    };
    // SDL's axis range is -32768 to 32767, so the lowest value would come out just below -1
    // without the clamp.
    auto padAxis = [](float v) { return std::clamp(v / 32767.0f, -1.0f, 1.0f); };
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL repeats the key-down event while a key is held; only the first one is a real
            // press.
            if (event.key.repeat) break;
            QueueKey(event.key.keysym.sym, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id. They are skipped, because
            // the finger events already bring the same touch and it would count twice.
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            QueuePointerMove(Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            // The position and the movement are queued separately: the position drives the
            // pointer, while the movement feeds MouseDelta.
            QueueMouseMotion(Vec2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b;
            // The lambda sets b only when it returns true, so buttons beyond these three leave
            // here before b is read.
            if (event.button.which == SDL_TOUCH_MOUSEID || !mouseButton(event.button.button, b)) break;
            QueuePointerButton(Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)),
                               event.type == SDL_MOUSEBUTTONDOWN, b);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            float steps = event.wheel.preciseY;
            // A flipped wheel reports its steps with the opposite sign; turning them back gives
            // one direction on all systems.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            // Purely sideways scrolling has no vertical steps and queues nothing.
            if (steps != 0) QueueMouseWheel(steps);
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) QueueFocusLost();
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse of the case above: touches that SDL makes out of mouse events are left
            // to the mouse path.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // SDL gives finger positions as fractions of the window; a finger at 0.5 across a
            // window 800 wide lands at 400 pixels.
            const Vec2 pixels(event.tfinger.x * impl_->windowSize.x, event.tfinger.y * impl_->windowSize.y);
            const Touch::Phase phase = event.type == SDL_FINGERDOWN ? Touch::Phase::Began
                                       : event.type == SDL_FINGERUP ? Touch::Phase::Ended
                                                                    : Touch::Phase::Moved;
            QueueTouch(event.tfinger.fingerId, pixels, phase);
            break;
        }
        // For an added device this number is the device index, while for a removed one it is the
        // instance id, which is why the next case compares it with controllerId.
        case SDL_CONTROLLERDEVICEADDED: impl_->OpenController(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (!impl_->controller || event.cdevice.which != impl_->controllerId) break;
            impl_->CloseController();
            Log::Info("gamepad disconnected");
            // Whatever was held is let go, and the sticks come back to rest.
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
                QueueGamepadButton(static_cast<SDL_GameControllerButton>(b), false);
            // These go through the queue as well, so a held button shows a regular "up" on a later
            // frame. Buttons that were not held ignore their release.
            for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) QueueGamepadAxis(static_cast<SDL_GameControllerAxis>(a), 0);
            // Another pad that is still plugged in takes over.
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (impl_->OpenController(i)) break;
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!impl_->controller || event.caxis.which != impl_->controllerId) break;
            QueueGamepadAxis(static_cast<SDL_GameControllerAxis>(event.caxis.axis), padAxis(event.caxis.value));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!impl_->controller || event.cbutton.which != impl_->controllerId) break;
            QueueGamepadButton(static_cast<SDL_GameControllerButton>(event.cbutton.button),
                               event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default: break;
    }
}

// A tap that began before a change of screen must not land on the new one: the left
// button's presses and the touches that begin, still waiting to be applied, go, together
// with the rest of the same tap (its moves and its release). Releases of presses already
// applied stay, so nothing is left held.
void Input::ForgetPendingTaps() {
    Impl& m = *impl_;
    bool leftDropped = false;
    std::vector<std::int64_t> fingers;
    // Captures by reference, so what it remembers carries over from the held-back events to the
    // queue. Example: waiting holds the release of an applied press, and the queue holds a full
    // click. The first release stays, while the press and release of the click both go.
    auto dropped = [&](const Event& e) {
        using K = Event::Kind;
        if (e.kind == K::PointerButton && e.code == static_cast<std::int64_t>(MouseButton::Left)) {
            if (e.down) return leftDropped = true;
            if (!leftDropped) return false;
            // One dropped press takes exactly one release with it; a later release is judged
            // afresh.
            leftDropped = false;
            return true;
        }
        if (e.kind != K::Touch) return false;
        const auto it = std::find(fingers.begin(), fingers.end(), e.code);
        if (e.phase == Touch::Phase::Began) {
            if (it == fingers.end()) fingers.push_back(e.code);
            return true;
        }
        // This finger began before and its start was already applied, so its moves and its end
        // must still arrive.
        if (it == fingers.end()) return false;
        // The id is forgotten at the end of the touch, since a later touch may use it again.
        if (e.phase == Touch::Phase::Ended) fingers.erase(it);
        return true;
    };
    // The events held back from the last frame come before the queue.
    std::erase_if(m.waiting, dropped);
    std::erase_if(m.queue, dropped);
}

// ---- the frame -------------------------------------------------------------------------

void Input::OnFrameStart(Engine&) {
    Impl& m = *impl_;
    // Clearing comes before applying; the other way round would wipe the presses and releases that
    // this frame is about to report.
    m.NewFrame();
    // What waited from the last frame goes first, then this frame's queue, in order.
    m.applying.clear();
    // Swapping leaves waiting empty to collect this frame's held-back events, and both buffers
    // keep their memory.
    std::swap(m.applying, m.waiting);
    m.applying.insert(m.applying.end(), m.queue.begin(), m.queue.end());
    // Emptied before anything is applied, so an event queued from inside the recorder is kept for
    // the next frame.
    m.queue.clear();
    auto apply = [&m](const Event& e) {
        m.Apply(e);
        // The recorder sees an event on the frame it takes effect, not when it was queued, so a
        // held-back event is reported once, at its later time.
        if (m.recorder) m.recorder(e);
    };
    bool flooded = false;
    for (const Event& e : m.applying) {
        if (!flooded && m.MustWait(e)) {
            if (m.waiting.size() < kMaxWaiting) {
                m.waiting.push_back(e);
                continue;
            }
            // With 256 events waiting, the next one that has to wait lands here. The waiting ones
            // are older, so they are applied first; from then on nothing in this frame is held
            // back, which keeps the order intact but can put a press and its release on the same
            // frame.
            flooded = true;
            for (const Event& w : m.waiting) apply(w);
            m.waiting.clear();
        }
        apply(e);
    }
    m.applying.clear();
}

}  // namespace engine
