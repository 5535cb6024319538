// Input: what queued events read as, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace {

using engine::Input;
using engine::MouseButton;
using engine::Touch;
using engine::Vec2;

// Gives each test its own engine with one input module. Tests queue events, call Frame() and then
// read the state which that step produced.
class InputTest : public ::testing::Test {
protected:
    // The engine takes ownership of the module and hands back a pointer, which the fixture keeps
    // as a reference.
    InputTest() : input(*engine.AddSubsystem(std::make_unique<Input>())) {}
    // Queued events take effect in Step, so one call is one input frame. Nothing queued can be
    // read before it.
    void Frame() { engine.Step(1.0 / 60.0); }

    // Must stay declared before input: members are initialised in declaration order, and input's
    // initialiser already calls the engine.
    engine::Engine engine{engine::EngineConfig{}};
    Input& input;
};

// "DHU" per frame: Down this frame, Held, Up this frame ('-' where not).
std::string KeyState(const Input& in, SDL_Keycode k) {
    // The three flags are independent. "DHU" is a valid state: a held key was released and pressed
    // again within the same frame.
    std::string s = "---";
    if (in.GetKeyDown(k)) s[0] = 'D';
    if (in.GetKey(k)) s[1] = 'H';
    if (in.GetKeyUp(k)) s[2] = 'U';
    return s;
}

// One row of the key table: what is queued before each frame and what the key must read after it.
struct TimelineCase {
    const char* name;
    // Per frame: the presses (p) and releases (r) queued before it, in order.
    std::vector<const char*> queued;
    // One entry per entry of queued, in the KeyState form. An empty queued string still takes a
    // frame.
    std::vector<const char*> expected;
};

TEST_F(InputTest, KeyTimeline) {
    // The rule behind the rows: a release waits for the next frame if its key went down in this
    // one, but a press may follow a release at once. For "prpr", frame 1 applies the first press;
    // frame 2 applies the release and the second press, giving "DHU"; frame 3 applies the last
    // release. Without the wait, a quick tap would be over before any frame read it as held.
    const std::vector<TimelineCase> cases = {
        {"held over three frames, then released",
         {"p", "", "", "r", ""},
         {"DH-", "-H-", "-H-", "--U", "---"}},
        {"tap within one frame reads down, then up",
         {"pr", "", ""},
         {"DH-", "--U", "---"}},
        {"two taps within one frame are both seen",
         {"prpr", "", "", ""},
         {"DH-", "DHU", "--U", "---"}},
        {"released and pressed again within one frame",
         {"p", "rp", ""},
         {"DH-", "DHU", "-H-"}},
        {"a second press while held changes nothing",
         {"p", "p", "r"},
         {"DH-", "-H-", "--U"}},
        {"a release without a press is ignored",
         {"r", ""},
         {"---", "---"}},
        {"tap, then held",
         {"prp", "", ""},
         {"DH-", "DHU", "-H-"}},
        {"a tap queued behind a held-back release keeps its order",
         {"pr", "pr", "", ""},
         {"DH-", "DHU", "--U", "---"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so that a key left held or a release still waiting cannot
        // leak into the next one.
        engine::Engine e{engine::EngineConfig{}};
        Input& in = *e.AddSubsystem(std::make_unique<Input>());
        // The loop indexes both lists by frame, so unequal lengths must stop the test here.
        ASSERT_EQ(c.queued.size(), c.expected.size());
        for (std::size_t f = 0; f < c.queued.size(); ++f) {
            // All events of a frame are queued in order before the step; any letter other than 'p'
            // counts as a release.
            for (const char* q = c.queued[f]; *q; ++q) in.QueueKey(SDLK_w, *q == 'p');
            e.Step(1.0 / 60.0);
            EXPECT_EQ(KeyState(in, SDLK_w), c.expected[f]) << "frame " << f + 1;
        }
    }
}

// Waiting is per key. The release of a is held back, yet the press of b queued behind it still
// counts in frame 1. In frame 2 the waiting release and the new release of b both take effect.
TEST_F(InputTest, ATapHeldBackOnOneKeyDoesNotDelayAnother) {
    input.QueueKey(SDLK_a, true);
    input.QueueKey(SDLK_a, false);
    input.QueueKey(SDLK_b, true);
    Frame();
    EXPECT_EQ(KeyState(input, SDLK_a), "DH-");
    EXPECT_EQ(KeyState(input, SDLK_b), "DH-");
    input.QueueKey(SDLK_b, false);
    Frame();
    EXPECT_EQ(KeyState(input, SDLK_a), "--U");
    EXPECT_EQ(KeyState(input, SDLK_b), "--U");
}

// What behaviours see in Update is what the frame's first step applied.
struct KeyWatcher : engine::Component {
    // Gets one entry per OnFrame call, so its length also shows how many frames the component ran.
    std::vector<std::string> seen;
    void OnFrame() override { seen.push_back(KeyState(*Input::Get(), SDLK_SPACE)); }
};

TEST_F(InputTest, BehavioursSeeTheFramesStateInUpdate) {
    auto* watcher = engine.CreateObject("watcher", nullptr)->Add<KeyWatcher>();
    // The watcher reads through Input::Get(), so this must be the module the test queues into.
    ASSERT_EQ(Input::Get(), &input);
    input.QueueKey(SDLK_SPACE, true);
    input.QueueKey(SDLK_SPACE, false);
    // Both events are queued before the first frame; the release waits for the second and the
    // third shows the key at rest.
    engine.RunFrames(3);
    EXPECT_EQ(watcher->seen, (std::vector<std::string>{"DH-", "--U", "---"}));
}

// A plain TEST, because the fixture would already have created an engine with an input module. The
// lookup must be null both with no engine and with an engine that has no such module.
TEST(InputGet, IsNullWithoutEngineOrInput) {
    EXPECT_EQ(Input::Get(), nullptr);
    engine::Engine e{engine::EngineConfig{}};
    EXPECT_EQ(Input::Get(), nullptr);
    Input* in = e.AddSubsystem(std::make_unique<Input>());
    EXPECT_EQ(Input::Get(), in);
}

TEST_F(InputTest, SdlKeyEventsIgnoreRepeats) {
    // Zeroed, so repeat starts at 0 and the first event counts as a real press.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_RETURN;
    input.HandleSdlEvent(ev);
    Frame();
    EXPECT_EQ(KeyState(input, SDLK_RETURN), "DH-");
    // The system's auto-repeat while held is not a new press, nor a release.
    ev.key.repeat = 1;
    input.HandleSdlEvent(ev);
    Frame();
    EXPECT_EQ(KeyState(input, SDLK_RETURN), "-H-");
    ev.type = SDL_KEYUP;
    ev.key.repeat = 0;
    input.HandleSdlEvent(ev);
    Frame();
    EXPECT_EQ(KeyState(input, SDLK_RETURN), "--U");
}

// Names match without regard to case, and "Enter" and "Esc" are accepted beside "Return" and
// "Escape". The whole name must match: "Enterprise" begins with an alias but is no key. Empty,
// overlong and malformed names give SDLK_UNKNOWN.
TEST(InputKeyNames, NamesAliasesAndNonsense) {
    struct Case {
        // A std::string with an explicit length can hold a zero byte. As a C string, "W\0X" would
        // shrink to "W" and name a real key.
        std::string name;
        SDL_Keycode key;
    };
    const std::vector<Case> cases = {
        {"W", SDLK_w},
        {"w", SDLK_w},
        {"1", SDLK_1},
        {"Space", SDLK_SPACE},
        {"space", SDLK_SPACE},
        {"SPACE", SDLK_SPACE},
        {"Return", SDLK_RETURN},
        {"Enter", SDLK_RETURN},
        {"enter", SDLK_RETURN},
        {"Escape", SDLK_ESCAPE},
        {"Esc", SDLK_ESCAPE},
        {"ESC", SDLK_ESCAPE},
        {"Left Shift", SDLK_LSHIFT},
        {"Up", SDLK_UP},
        {"", SDLK_UNKNOWN},
        {"NoSuchKey", SDLK_UNKNOWN},
        {"Enterprise", SDLK_UNKNOWN},
        {std::string("W\0X", 3), SDLK_UNKNOWN},
        {std::string(200, 'a'), SDLK_UNKNOWN},
        {"\xF0", SDLK_UNKNOWN},  // a cut-off UTF-8 sequence
    };
    for (const auto& c : cases) EXPECT_EQ(Input::KeyFromName(c.name), c.key) << "name '" << c.name << "'";
}

TEST_F(InputTest, KeysReadByName) {
    input.QueueKey(SDLK_RETURN, true);
    Frame();
    // The alias and the lower-case name must both reach the key that was queued by its code.
    EXPECT_TRUE(input.GetKeyDown("Enter"));
    EXPECT_TRUE(input.GetKey("return"));
    EXPECT_FALSE(input.GetKey("Escape"));
    // An unknown name reads as not held instead of failing.
    EXPECT_FALSE(input.GetKey("NoSuchKey"));
    input.QueueKey(SDLK_RETURN, false);
    Frame();
    EXPECT_TRUE(input.GetKeyUp("Return"));
}

// ---- pointer and mouse -----------------------------------------------------------------

std::string PointerState(const Input& in) {
    // Same three letters as KeyState, for the pointer that mouse and touch share.
    std::string s = "---";
    if (in.PointerDown()) s[0] = 'D';
    if (in.PointerHeld()) s[1] = 'H';
    if (in.PointerUp()) s[2] = 'U';
    return s;
}

TEST_F(InputTest, MousePointerDownMoveUp) {
    input.QueuePointerButton({10, 20}, true);
    Frame();
    EXPECT_EQ(PointerState(input), "DH-");
    EXPECT_EQ(input.PointerPosition(), Vec2(10, 20));
    EXPECT_TRUE(input.GetMouseButtonDown(MouseButton::Left));

    input.QueuePointerMove({30, 40});
    Frame();
    EXPECT_EQ(PointerState(input), "-H-");
    EXPECT_EQ(input.PointerPosition(), Vec2(30, 40));

    // A release carries its own position, so the pointer ends at (35, 45) without a separate move.
    input.QueuePointerButton({35, 45}, false);
    Frame();
    EXPECT_EQ(PointerState(input), "--U");
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Left));
    EXPECT_EQ(input.PointerPosition(), Vec2(35, 45));
    // The up state lasts one frame, even when nothing new is queued.
    Frame();
    EXPECT_EQ(PointerState(input), "---");
}

TEST_F(InputTest, AClickWithinOneFrameIsNotLost) {
    input.QueuePointerButton({5, 5}, true);
    input.QueuePointerButton({6, 6}, false);
    input.QueuePointerMove({50, 50});  // later than the release: must not be overtaken by it
    Frame();
    EXPECT_EQ(PointerState(input), "DH-");
    // The press position is what this frame reads, because the release and the move behind it both
    // wait.
    EXPECT_EQ(input.PointerPosition(), Vec2(5, 5));
    Frame();
    EXPECT_EQ(PointerState(input), "--U");
    // Release and move are applied together in order, so (6, 6) is already replaced by (50, 50).
    EXPECT_EQ(input.PointerPosition(), Vec2(50, 50));
}

TEST_F(InputTest, OnlyTheLeftButtonDrivesThePointer) {
    input.QueuePointerButton({1, 1}, true, MouseButton::Right);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(MouseButton::Right));
    EXPECT_FALSE(input.GetMouseButton(MouseButton::Left));
    // The right button has its own state, but the pointer stays at rest.
    EXPECT_EQ(PointerState(input), "---");
    // A button number outside the known ones must be ignored when queued and read as not held when
    // asked for.
    input.QueuePointerButton({1, 1}, true, static_cast<MouseButton>(7));  // no such button
    Frame();
    EXPECT_FALSE(input.GetMouseButton(static_cast<MouseButton>(7)));
}

TEST_F(InputTest, MouseDeltaAndWheelArePerFrame) {
    input.QueueMouseMotion({3, -1});
    input.QueueMouseMotion({2, 4});
    input.QueueMouseWheel(1);
    input.QueueMouseWheel(0.5f);
    Frame();
    // Motions within a frame add up: (3, -1) and (2, 4) give (5, 3), as the wheel's 1 and 0.5 give
    // 1.5. The next frame starts again from zero.
    EXPECT_EQ(input.MouseDelta(), Vec2(5, 3));
    EXPECT_FLOAT_EQ(input.MouseWheel(), 1.5f);
    Frame();
    EXPECT_EQ(input.MouseDelta(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(input.MouseWheel(), 0);
}

TEST_F(InputTest, SdlMouseEvents) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = 100;
    ev.motion.y = 50;
    ev.motion.xrel = 4;
    ev.motion.yrel = -2;
    input.HandleSdlEvent(ev);
    // SDL_Event is a union, so leftovers of the motion event would be read as fields of the button
    // event if it were not cleared.
    ev = {};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = 101;
    ev.button.y = 51;
    input.HandleSdlEvent(ev);
    ev = {};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = 1;
    ev.wheel.preciseY = 1;
    // Flipped means the reported direction is reversed, so a wheel step of 1 must read as -1.
    ev.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    input.HandleSdlEvent(ev);
    // What SDL makes up from a touch arrives as touch events too and must not count twice.
    ev = {};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.which = SDL_TOUCH_MOUSEID;
    // The right button is used so that this made-up press can be told from the real left one
    // above.
    ev.button.button = SDL_BUTTON_RIGHT;
    input.HandleSdlEvent(ev);
    Frame();
    EXPECT_EQ(PointerState(input), "DH-");
    // The press came after the motion, so its position (101, 51) replaces (100, 50), while the
    // motion's relative part still counts as the delta.
    EXPECT_EQ(input.PointerPosition(), Vec2(101, 51));
    EXPECT_EQ(input.MouseDelta(), Vec2(4, -2));
    EXPECT_FLOAT_EQ(input.MouseWheel(), -1);
    EXPECT_FALSE(input.GetMouseButton(MouseButton::Right));
}

TEST_F(InputTest, AStreamOfMovesKeepsItsSumAndLastPosition) {
    std::vector<Input::Event> applied;
    // The recorder is called for events as they are applied, not as they are queued, so it counts
    // what is left after merging. It refers to a local list, so no frame may run once this test
    // has returned.
    input.SetRecorder([&](const Input::Event& e) { applied.push_back(e); });
    for (int i = 1; i <= 1000; ++i) {  // the window loop queues both for every SDL motion
        input.QueuePointerMove({static_cast<float>(i), 0});
        input.QueueMouseMotion({1, 2});
    }
    Frame();
    EXPECT_EQ(input.PointerPosition(), Vec2(1000, 0));
    EXPECT_EQ(input.MouseDelta(), Vec2(1000, 2000));
    // 2000 queued events must shrink to one move and one motion. The two kinds alternate, so
    // merging only with the directly preceding event would merge nothing.
    EXPECT_LE(applied.size(), 2u);
}

// ---- touches ---------------------------------------------------------------------------

TEST_F(InputTest, TouchPhasesAndThePointer) {
    // One frame of the finger's life: what is queued before it and what touches and pointer read
    // after it.
    struct Step {
        std::vector<std::pair<Vec2, Touch::Phase>> queued;  // for finger 7
        std::size_t touches;
        // Checked only when touches is not zero; the last row's Began is just a filler.
        Touch::Phase phase;
        const char* pointer;
        Vec2 position;
    };
    using P = Touch::Phase;
    // Two moves in one frame leave only the last position, and a frame without events reads
    // Stationary. A lifted finger is still listed for the frame in which it ends and is gone in
    // the next, while the pointer keeps its last position.
    const std::vector<Step> steps = {
        {{{{10, 10}, P::Began}}, 1, P::Began, "DH-", {10, 10}},
        {{{{12, 10}, P::Moved}, {{14, 10}, P::Moved}}, 1, P::Moved, "-H-", {14, 10}},
        {{}, 1, P::Stationary, "-H-", {14, 10}},
        {{{{15, 11}, P::Ended}}, 1, P::Ended, "--U", {15, 11}},
        {{}, 0, P::Began, "---", {15, 11}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        for (const auto& [pos, phase] : steps[i].queued) input.QueueTouch(7, pos, phase);
        Frame();
        // Must be an ASSERT, since the lines below index the first touch.
        ASSERT_EQ(input.Touches().size(), steps[i].touches);
        if (steps[i].touches) {
            EXPECT_EQ(input.Touches()[0].id, 7);
            EXPECT_EQ(input.Touches()[0].phase, steps[i].phase);
        }
        EXPECT_EQ(PointerState(input), steps[i].pointer);
        EXPECT_EQ(input.PointerPosition(), steps[i].position);
    }
}

// Touches follow the key rule: an end queued in the same frame as its beginning waits for the
// next, so the tap is seen in both phases before the finger disappears.
TEST_F(InputTest, ATouchTapWithinOneFrameIsNotLost) {
    input.QueueTouch(1, {5, 5}, Touch::Phase::Began);
    input.QueueTouch(1, {5, 5}, Touch::Phase::Ended);
    Frame();
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].phase, Touch::Phase::Began);
    EXPECT_EQ(PointerState(input), "DH-");
    Frame();
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].phase, Touch::Phase::Ended);
    EXPECT_EQ(PointerState(input), "--U");
    Frame();
    EXPECT_TRUE(input.Touches().empty());
}

TEST_F(InputTest, AFloodOfTapsDoesNotBuildAnEndlessBacklog) {
    // Each tap of one finger needs two frames to show; a thousand within one frame must not
    // keep the finger busy for two thousand.
    for (int i = 0; i < 1000; ++i) {
        input.QueueTouch(0, {1, 1}, Touch::Phase::Began);
        input.QueueTouch(0, {1, 1}, Touch::Phase::Ended);
    }
    // Even at one tap a frame, a thousand taps could not be shown in 600 frames, so an empty list
    // here means the backlog was cut short. The cut must not lose the last end either, or the
    // finger would stay down.
    engine.RunFrames(600);
    EXPECT_TRUE(input.Touches().empty());
    EXPECT_EQ(PointerState(input), "---");
    // And the finger works normally afterwards.
    input.QueueTouch(0, {2, 2}, Touch::Phase::Began);
    Frame();
    EXPECT_EQ(PointerState(input), "DH-");
}

TEST_F(InputTest, OnlyTheFirstTouchIsThePointer) {
    input.QueueTouch(1, {10, 10}, Touch::Phase::Began);
    input.QueueTouch(2, {90, 90}, Touch::Phase::Began);
    Frame();
    // The list keeps the order in which the fingers went down, which the indices below rely on.
    EXPECT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.PointerPosition(), Vec2(10, 10));
    input.QueueTouch(2, {80, 80}, Touch::Phase::Moved);
    Frame();
    EXPECT_EQ(input.PointerPosition(), Vec2(10, 10));
    EXPECT_EQ(input.Touches()[1].phase, Touch::Phase::Moved);
    EXPECT_EQ(input.Touches()[0].phase, Touch::Phase::Stationary);
    // A move or an end of a finger that never went down is stale and ignored.
    input.QueueTouch(3, {1, 1}, Touch::Phase::Moved);
    // Ids 3 and 4 have no beginning, so neither may create a touch; the count stays at two.
    input.QueueTouch(4, {1, 1}, Touch::Phase::Ended);
    Frame();
    EXPECT_EQ(input.Touches().size(), 2u);
}

TEST_F(InputTest, SdlFingersAreScaledToTheWindow) {
    // SDL reports fingers as fractions of the window: 0.5 of 800 and 0.25 of 600 give (400, 150).
    input.SetWindowSize(800, 600);
    SDL_Event ev{};
    ev.type = SDL_FINGERDOWN;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = 42;
    ev.tfinger.x = 0.5f;
    ev.tfinger.y = 0.25f;
    input.HandleSdlEvent(ev);
    // Touches SDL makes up from the mouse are not fingers.
    SDL_Event fake = ev;
    fake.tfinger.touchId = SDL_MOUSE_TOUCHID;
    // A different id, so that a wrongly accepted event would show up as a second touch.
    fake.tfinger.fingerId = 43;
    input.HandleSdlEvent(fake);
    Frame();
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].id, 42);
    EXPECT_EQ(input.Touches()[0].position, Vec2(400, 150));

    // The size may change while a finger is down. The end uses the new one: 0.1 and 0.2 of 1000
    // give (100, 200).
    input.SetWindowSize(1000, 1000);
    ev.type = SDL_FINGERUP;
    ev.tfinger.x = 0.1f;
    ev.tfinger.y = 0.2f;
    input.HandleSdlEvent(ev);
    Frame();
    EXPECT_EQ(input.Touches()[0].phase, Touch::Phase::Ended);
    // 0.1f and 0.2f are not exact in binary, unlike the fractions above, so a small tolerance is
    // needed.
    EXPECT_NEAR(input.Touches()[0].position.x, 100, 1e-3);
    EXPECT_NEAR(input.Touches()[0].position.y, 200, 1e-3);
}

// ---- gamepad ---------------------------------------------------------------------------

TEST_F(InputTest, GamepadAxesHaveADeadZone) {
    struct Case {
        SDL_GameControllerAxis axis;
        float raw;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {SDL_CONTROLLER_AXIS_LEFTX, 0.0f, 0.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.1f, 0.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, -0.14f, 0.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.15f, 0.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 0.575f, 0.5f},  // half way from the dead zone's edge to full
        {SDL_CONTROLLER_AXIS_LEFTY, -0.575f, -0.5f},
        {SDL_CONTROLLER_AXIS_RIGHTX, 1.0f, 1.0f},
        {SDL_CONTROLLER_AXIS_RIGHTY, -1.0f, -1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 3.0f, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, nan, 0.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.1f, 0.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -0.8f, 0.0f},  // triggers never go below rest
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.575f, 0.5f},
    };
    for (const auto& c : cases) {
        // An axis keeps its value between cases, so order matters: NaN follows a reading of 1 on
        // the same axis, and the expected 0 shows that it resets the axis rather than leaving the
        // old value.
        input.QueueGamepadAxis(c.axis, c.raw);
        Frame();
        EXPECT_NEAR(input.GamepadAxis(c.axis), c.expected, 1e-5) << "axis " << c.axis << " raw " << c.raw;
    }
    // Axes that do not exist read as rest and are never stored.
    input.QueueGamepadAxis(SDL_CONTROLLER_AXIS_INVALID, 1);
    // INVALID is -1 and MAX is one past the last axis, so either would index outside a table of
    // axes.
    input.QueueGamepadAxis(SDL_CONTROLLER_AXIS_MAX, 1);
    Frame();
    EXPECT_EQ(input.GamepadAxis(SDL_CONTROLLER_AXIS_INVALID), 0);
    EXPECT_EQ(input.GamepadAxis(SDL_CONTROLLER_AXIS_MAX), 0);
}

TEST_F(InputTest, GamepadButtonsDownHeldUp) {
    const auto a = SDL_CONTROLLER_BUTTON_A;
    // Reads the button in the same three letters as KeyState.
    auto state = [&] {
        std::string s = "---";
        if (input.GamepadButtonDown(a)) s[0] = 'D';
        if (input.GamepadButton(a)) s[1] = 'H';
        if (input.GamepadButtonUp(a)) s[2] = 'U';
        return s;
    };
    input.QueueGamepadButton(a, true);
    input.QueueGamepadButton(a, false);
    Frame();
    EXPECT_EQ(state(), "DH-");
    Frame();
    EXPECT_EQ(state(), "--U");
    input.QueueGamepadButton(a, true);
    Frame();
    // The second frame clears the down flag; the button stays held without further events.
    Frame();
    EXPECT_EQ(state(), "-H-");
    EXPECT_FALSE(input.GamepadButton(SDL_CONTROLLER_BUTTON_B));
    // Values outside the real buttons read as not held, as the axes above read as rest.
    EXPECT_FALSE(input.GamepadButton(SDL_CONTROLLER_BUTTON_INVALID));
    EXPECT_FALSE(input.GamepadButton(SDL_CONTROLLER_BUTTON_MAX));
}

// ---- recording -------------------------------------------------------------------------

TEST_F(InputTest, RecordedEventsReplayToTheSameFrames) {
    // Starts with one empty list for the first frame. The recorder appends to the last list, and
    // the loop opens a new one after each frame, so recorded[f] belongs to session[f] and one
    // empty list is left at the end.
    std::vector<std::vector<Input::Event>> recorded(1);
    input.SetRecorder([&](const Input::Event& e) { recorded.back().push_back(e); });
    const std::vector<std::vector<std::function<void(Input&)>>> session = {
        {[](Input& i) { i.QueueKey(SDLK_a, true); }, [](Input& i) { i.QueueKey(SDLK_a, false); },
         [](Input& i) { i.QueueTouch(3, {4, 4}, Touch::Phase::Began); },
         [](Input& i) { i.QueueTouch(3, {4, 4}, Touch::Phase::Ended); }},
        {[](Input& i) { i.QueuePointerButton({1, 2}, true); }, [](Input& i) { i.QueuePointerButton({1, 2}, false); }},
        {},
        {[](Input& i) { i.QueueGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f); }},
    };
    // Joins all the state the session touches into one string, so live and replayed frames can be
    // compared at once.
    auto snapshot = [](const Input& in) {
        std::string s = KeyState(in, SDLK_a) + PointerState(in);
        for (const auto& t : in.Touches()) s += std::to_string(static_cast<int>(t.phase));
        return s + std::to_string(in.GamepadAxis(SDL_CONTROLLER_AXIS_LEFTX));
    };
    std::vector<std::string> live;
    for (const auto& frame : session) {
        for (const auto& q : frame) q(input);
        Frame();
        live.push_back(snapshot(input));
        recorded.emplace_back();
    }
    // A tap's release is recorded on the frame it took effect.
    ASSERT_GE(recorded.size(), 3u);
    // Frame 2 applies the waiting key release, the waiting touch end and the new pointer press.
    // The pointer's release waits in turn and is recorded with frame 3.
    ASSERT_EQ(recorded[1].size(), 3u);
    EXPECT_EQ(recorded[1][0].kind, Input::Event::Kind::Key);
    EXPECT_FALSE(recorded[1][0].down);

    // A second engine, so nothing held or waiting from the live run can affect the replay.
    engine::Engine e2{engine::EngineConfig{}};
    Input& replay = *e2.AddSubsystem(std::make_unique<Input>());
    for (std::size_t f = 0; f < session.size(); ++f) {
        for (const auto& ev : recorded[f]) {
            using K = Input::Event::Kind;
            // The meaning of code depends on the kind: key, mouse button, finger or axis.
            switch (ev.kind) {
                case K::Key: replay.QueueKey(static_cast<SDL_Keycode>(ev.code), ev.down); break;
                case K::PointerButton:
                    replay.QueuePointerButton(ev.position, ev.down, static_cast<MouseButton>(ev.code));
                    break;
                case K::Touch: replay.QueueTouch(ev.code, ev.position, ev.phase); break;
                case K::GamepadAxis:
                    // The value must be the raw one, because the replay applies the dead zone
                    // again. 0.9 reads as about 0.882; recording that instead would replay as
                    // about 0.862 and the snapshots would differ.
                    replay.QueueGamepadAxis(static_cast<SDL_GameControllerAxis>(ev.code), ev.value);
                    break;
                // The session queues no moves, motion or wheel, so any other kind here is an
                // error, and FAIL ends the test.
                default: FAIL() << "unexpected event kind";
            }
        }
        // Each release now arrives in a later frame than its press, so nothing has to wait and the
        // replay stays in step with the live run.
        e2.Step(1.0 / 60.0);
        EXPECT_EQ(snapshot(replay), live[f]) << "frame " << f + 1;
    }
}

}  // namespace
