// The gameplay HUD: countdown, tutorial and mission statement, level hint, the car inputs
// it drives, the press-and-hold relay, the tutorial advancer and the keyboard/gamepad.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudKeys.h"
#include "game/gameplay/HudMenuButtonHandler.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/MobileControlListener.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "packages/vehicle/VehicleController.h"

using namespace game;
using engine::Entity;

namespace {

// Frame step in seconds, 50 frames to the second. The delays below are checked from both sides
// with it: 23 frames are 0.46 s and 27 are 0.54 s, which bracket a half-second delay without
// resting on the exact frame where the float sum crosses it.
constexpr float kFrame = 0.02f;

// A HUD object with the buttons, panels and control sets built in code, as the layout has
// them at level start.
class Hud : public ::testing::Test {
protected:
    // The level, first-launch flag and movement mode are statics that outlive the engine, so they
    // are saved before being overwritten; otherwise a test that picks level 6 or mode 2 would
    // change the start of the next one. A test that needs another level sets it after this and
    // before its first frame.
    void SetUp() override {
        engine::Log::Clear();
        savedLevel_ = UserPrefs::selectedLevel;
        savedFirstLaunch_ = UserPrefs::FirstLaunch;
        savedMode_ = GameplayManager::mode;
        UserPrefs::FirstLaunch = false;  // the game-wide manager then starts without a consent check
        UserPrefs::selectedLevel = 2;    // 140 s, no tutorial
        GameplayManager::mode = 0;
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        // The engine takes ownership of the input subsystem; the raw pointer kept here is for
        // queueing events and is valid until TearDown.
        input = engine_->AddSubsystem(std::make_unique<engine::Input>());
    }
    // The engine goes first, so objects are torn down while the statics still hold the test's
    // values. From then on the fixture's raw object pointers dangle.
    void TearDown() override {
        engine_.reset();
        UserPrefs::selectedLevel = savedLevel_;
        UserPrefs::FirstLaunch = savedFirstLaunch_;
        GameplayManager::mode = savedMode_;
    }

    engine::Engine& E() { return *engine_; }
    // A null parent makes a top-level object. The object is created first and switched afterwards,
    // so components added by the caller to an inactive one do not start.
    Entity* Obj(const std::string& name, Entity* parent, bool active = true) {
        Entity* o = E().CreateObject(name, parent);
        o->SetLive(active);
        return o;
    }
    // Panels and control sets carry an image, like the layout's.
    Entity* Panel(const std::string& name, Entity* parent, bool active) {
        Entity* o = Obj(name, parent, active);
        o->Add<engine::UiImage>();
        return o;
    }

    // Builds a fresh object tree and points the fixture's fields at it. Some tests call it
    // repeatedly, so a caller must dispose of the previous HUD itself. No frame is run here: the
    // HUD's first-frame work is still ahead when this returns, which leaves room to set the
    // manager or the tutorial flag.
    HudMenuEventListener& Build(bool tutorial = false) {
        // Without clearing, a second Build in the same test would append to the lists and leave
        // pointers to the old, destroyed HUD at the front.
        pages.clear();
        mobileChildren.clear();
        root = Obj("HUD", nullptr);
        timer = Obj("timer", root)->Add<engine::Text>();
        // Both car buttons start shown on purpose, so that a test can see the first frame hide
        // them. The bike pair starts hidden.
        carEnter = Obj("carEnter", root);
        carExit = Obj("carExit", root);
        bikeEnter = Obj("bikeEnter", root, false);
        bikeExit = Obj("bikeExit", root, false);
        jetOn = Obj("jetOn", root);
        jetOff = Obj("jetOff", root, false);
        missionInfo = Panel("missionInfo", root, false);
        // This label is kept for the tests but not handed to the HUD, which gets just the panel
        // and has to reach the text through it. The hint label, the tutorial pages and the mobile
        // controls work the same way, so their place and order under the parent matter.
        missionText = Obj("text", missionInfo)->Add<engine::Text>();
        hintPanel = Panel("hint", root, false);
        hintText = Obj("text", hintPanel)->Add<engine::Text>();
        crosshair = Obj("crosshair", root)->Add<engine::UiImage>();
        tutorialPanel = Panel("tutorial", root, false);
        // Page 0 alone starts shown; the HUD moves on from there as the tutorial advances.
        for (int i = 0; i < 3; ++i) pages.push_back(Panel("page" + std::to_string(i), tutorialPanel, i == 0));
        mobile = Obj("mobile", root);
        for (int i = 0; i < 4; ++i) mobileChildren.push_back(Panel("control" + std::to_string(i), mobile, true));
        flying = Obj("flying", root, false);
        bikeSet = Obj("bikeSet", root, false);
        carSet = Obj("carSet", root, false);

        // The root is live, so the component becomes active inside this call: it registers with
        // the game manager and takes the mission controller before the assignments below have run.
        // Whatever uses the widgets has to wait for the first frame.
        hud = root->Add<HudMenuEventListener>();
        hud->timerLbl = timer;
        hud->carEnterBtn = carEnter;
        hud->carExitBtn = carExit;
        hud->bikeEnterBtn = bikeEnter;
        hud->bikeExitBtn = bikeExit;
        hud->jetPackOn = jetOn;
        hud->jetPackOff = jetOff;
        hud->missionInfo = missionInfo;
        hud->levelHintPanel = hintPanel;
        hud->crosshair = crosshair;
        hud->tutorialPanel = tutorialPanel;
        hud->mobileControls = mobile;
        hud->flyingControls = flying;
        hud->bikeControls = bikeSet;
        hud->carControls = carSet;
        // May still be changed after Build, as long as no frame has run.
        hud->tutorial = tutorial;
        return *hud;
    }

    // A car whose controller only holds inputs: its object stays inactive, so nothing of
    // the car physics runs.
    vehicle::VehicleController* Car() {
        // The HUD writes throttle, steering and handbrake straight into the controller's fields,
        // so a test can read back exactly what was written, with no update of the car in between.
        Entity* o = Obj("car", nullptr, false);
        return o->Add<vehicle::VehicleController>();
    }

    // A mission controller that is only called, never started (its object stays inactive),
    // holding one level per entry of `descriptions`.
    GameplayManager* Manager(const std::vector<std::string>& descriptions) {
        // Levels are numbered from 1 while the list counts from 0: with level 2 selected, the HUD
        // shows descriptions[1]. Tests on the default level therefore pass an unused first entry,
        // as in {"", "Find the briefcase"}.
        Entity* o = Obj("manager", nullptr, false);
        auto* m = o->Add<GameplayManager>();
        for (std::size_t i = 0; i < descriptions.size(); ++i) {
            auto* level = Obj("Level" + std::to_string(i + 1), o)->Add<Level>();
            level->description = descriptions[i];
            m->levels.push_back(level);
        }
        return m;
    }

    // Steps the engine with unscaled time. With the time scale at 0 the frames still run and input
    // is still handled, but the countdown and the delays stand still.
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) E().Step(dt);
    }
    // Runs the opening: first frame, mission statement 0.5 s later, confirmed.
    void PastStatement() {
        // 30 frames are 0.6 s, past the half-second delay. Call this on a newly built HUD without
        // tutorial. The assertion below leaves just this helper when it fails, not the calling
        // test, which then goes on with the statement unconfirmed.
        Frames(30);
        ASSERT_TRUE(missionInfo->liveSelf());
        hud->OnClickOk();
    }
    // Not the opposite of ImagesOff: with some images on and some off both return false, so a
    // half-finished switch fails whichever one a test expects.
    bool ImagesOn() const {
        for (Entity* c : mobileChildren)
            if (!c->Get<engine::UiImage>()->enabled()) return false;
        return true;
    }
    // Looks at the image components, not at whether the objects are live, because on foot the set
    // stays live while its images are hidden.
    bool ImagesOff() const {
        for (Entity* c : mobileChildren)
            if (c->Get<engine::UiImage>()->enabled()) return false;
        return true;
    }
    // The control set a movement mode shows (bike 1, car 2).
    Entity* ModeSet(int mode) const { return mode == 1 ? bikeSet : carSet; }
    // Queues the event; the HUD sees it when the next frame runs. Several keys queued before one
    // Frames(1) therefore arrive in the same frame.
    void Key(SDL_Keycode k, bool down) { input->QueueKey(k, down); }
    // A key tapped: down on one frame, up on the next.
    void Tap(SDL_Keycode k) {
        // Down and up get a frame of their own, so a tap costs two frames, or 0.04 s of countdown
        // while time is running.
        Key(k, true);
        Frames(1);
        Key(k, false);
        Frames(1);
    }

    // These point at things the engine owns. Those set by Build are replaced by the next Build and
    // dangle once the HUD root is destroyed.
    engine::Input* input = nullptr;
    HudMenuEventListener* hud = nullptr;
    Entity *root = nullptr, *carEnter = nullptr, *carExit = nullptr, *bikeEnter = nullptr, *bikeExit = nullptr;
    Entity *jetOn = nullptr, *jetOff = nullptr, *missionInfo = nullptr, *hintPanel = nullptr;
    Entity *tutorialPanel = nullptr, *mobile = nullptr, *flying = nullptr, *bikeSet = nullptr, *carSet = nullptr;
    engine::Text *timer = nullptr, *missionText = nullptr, *hintText = nullptr;
    engine::UiImage* crosshair = nullptr;
    std::vector<Entity*> pages, mobileChildren;

private:
    // Sole owner of the engine and, through it, of the objects the tests create.
    std::unique_ptr<engine::Engine> engine_;
    // Placeholders until SetUp stores the real values.
    int savedLevel_ = 1;
    bool savedFirstLaunch_ = true;
    int savedMode_ = 0;
};

// ---- countdown ------------------------------------------------------------------------

TEST(HudFormat, CountdownLabelRoundsToTheNearestWholeSecondAndNeverReads60) {
    // Rounding comes first and the split into minutes and seconds second: 119.6 becomes 120, then
    // 2 and 00, where splitting first would give 1 and 60. Seconds are padded to two digits,
    // minutes are not. The ties 0.5, 59.5 and 60.5 are exact in binary, so they really test the
    // halfway rule.
    const struct {
        float t;
        const char* label;
    } cases[] = {
        {139.98f, "2 : 20"},  // first frame of a 140 s limit
        {65.7f, "1 : 06"},
        {119.6f, "2 : 00"},   // never ":60": the whole seconds are rounded before the split
        {59.6f, "1 : 00"},
        {59.5f, "1 : 00"},
        {60.4f, "1 : 00"},
        {60.5f, "1 : 01"},
        {59.4f, "0 : 59"},
        {0.5f, "0 : 01"},     // halves go away from zero
        {0.49f, "0 : 00"},
        {600.f, "10 : 00"},
        {0.f, "0 : 00"},
        {-0.01f, "0 : 00"},   // the last frame, just below zero
    };
    for (const auto& c : cases) EXPECT_EQ(HudMenuEventListener::FormatTime(c.t), c.label) << "t = " << c.t;
}

TEST_F(Hud, FirstFrameOfA140SecondLimitReads2Colon20) {
    // The first frame both loads the limit and takes its own 0.02 s off it, leaving 139.98, which
    // rounds back up to 140 and reads as two minutes twenty.
    Build();
    Frames(1);
    EXPECT_EQ(timer->text, "2 : 20");
    // A tolerance is needed because 0.02 has no exact binary form.
    EXPECT_NEAR(hud->timeLeft(), 140 - kFrame, 1e-4);
}

TEST_F(Hud, CountdownStopsBelowZeroAndKeepsItsLastLabel) {
    // Has to be set before the first frame, when the HUD picks up the limit.
    UserPrefs::selectedLevel = 6;  // 70 s
    Build();
    PastStatement();
    // Larger steps keep the run short. The opening has used about half a second of the 70, so 75 s
    // overrun the end by several seconds.
    Frames(300, 0.25f);  // 75 s
    const float stopped = hud->timeLeft();
    // The value is not clamped at zero. The step that crosses it is still counted, so it ends less
    // than 0.25 below, which rounds to 0 in the label.
    EXPECT_LT(stopped, 0);
    EXPECT_EQ(timer->text, "0 : 00");
    Frames(20, 0.25f);
    // Exact equality is meant: once below zero the value is not touched again, however many frames
    // follow.
    EXPECT_EQ(hud->timeLeft(), stopped);
    EXPECT_EQ(timer->text, "0 : 00");
}

// ---- first run and the opening --------------------------------------------------------

TEST_F(Hud, FirstRunHidesCarButtonsAndShowsTheOnFootSet) {
    Build();
    // Switched on so that the first frame has something to undo. The same first-frame reset is why
    // other tests run a frame before calling ChangeControls; a switch made earlier would be
    // undone.
    carSet->SetLive(true);
    Frames(1);
    EXPECT_FALSE(carEnter->liveSelf());
    EXPECT_FALSE(carExit->liveSelf());
    EXPECT_TRUE(mobile->liveSelf());
    EXPECT_FALSE(carSet->liveSelf());
    EXPECT_FALSE(hud->isDriving());
}

TEST_F(Hud, BecomingActiveRegistersTheHudAndTakesTheMissionController) {
    GameplayManager* m = Manager({"Reach the docks"});
    // Must be in place before Build, because the HUD takes the controller at the moment its
    // component becomes active. No frame is run in this test, which shows that registering does
    // not wait for one.
    GameManager::Instance()->gameplaymanager = m;
    Build();
    EXPECT_EQ(GameManager::Instance()->hud.Get(), root);
    EXPECT_EQ(hud->manager.Get(), m);

    // A controller already set is kept when the HUD shows again.
    GameplayManager* other = Manager({});
    hud->manager = other;
    root->SetLive(false);
    // Cleared so that the check below proves a new registration instead of finding the old value.
    GameManager::Instance()->hud = nullptr;
    root->SetLive(true);
    EXPECT_EQ(GameManager::Instance()->hud.Get(), root);
    EXPECT_EQ(hud->manager.Get(), other);
}

TEST_F(Hud, Level1WithoutTutorialOpensTheMissionStatementHalfASecondIn) {
    UserPrefs::selectedLevel = 1;
    Build(/*tutorial=*/false);
    hud->manager = Manager({"Take the red car to the garage"});
    // 0.46 s in: just short of the delay, with time still running.
    Frames(23);
    EXPECT_FALSE(missionInfo->liveSelf());
    EXPECT_FALSE(tutorialPanel->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
    // 0.54 s in: the statement is up and time has been stopped by it. The text comes from the
    // first level's description, since level 1 is selected.
    Frames(4);
    EXPECT_TRUE(missionInfo->liveSelf());
    EXPECT_FALSE(tutorialPanel->liveSelf());
    EXPECT_EQ(E().TimeScale(), 0);
    EXPECT_EQ(missionText->text, "Take the red car to the garage");
    EXPECT_FALSE(crosshair->enabled());
    EXPECT_TRUE(mobile->liveSelf());  // the set stays, only its images go
    EXPECT_TRUE(ImagesOff());

    // The countdown stands still under the statement.
    const float t = hud->timeLeft();
    const std::string label = timer->text;
    // A full second of frames at time scale 0. Both the value and the label must stay exactly as
    // they were, so equality is used without tolerance.
    Frames(50);
    EXPECT_EQ(hud->timeLeft(), t);
    EXPECT_EQ(timer->text, label);

    hud->OnClickOk();
    EXPECT_FALSE(missionInfo->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
    EXPECT_TRUE(crosshair->enabled());
    EXPECT_TRUE(ImagesOn());
    // One frame is enough to see the countdown move again after the confirmation.
    Frames(1);
    EXPECT_LT(hud->timeLeft(), t);
}

TEST_F(Hud, TutorialShowsThreePagesThenTheMissionStatementHalfASecondLater) {
    UserPrefs::selectedLevel = 1;
    Build(/*tutorial=*/true);
    // With the tutorial on, the half-second delay opens the tutorial panel in place of the
    // statement and leaves the time scale at 1.
    Frames(27);
    ASSERT_TRUE(tutorialPanel->liveSelf());
    EXPECT_FALSE(missionInfo->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
    const float t = hud->timeLeft();
    Frames(5);
    EXPECT_LT(hud->timeLeft(), t);  // time runs during the tutorial

    // Rows are presses, columns are pages. Page 0 is up at the start, so the first press shows
    // page 1, the second page 2, and the third leaves none and closes the panel.
    const bool shownAfter[3][3] = {{false, true, false}, {false, false, true}, {false, false, false}};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        hud->OnClickNextTutorial();
        EXPECT_EQ(hud->tutorialPagesDone(), step + 1);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(pages[p]->liveSelf(), shownAfter[step][p]) << "page " << p;
    }
    EXPECT_FALSE(tutorialPanel->liveSelf());
    // The delay is counted from the third press: nothing at 0.46 s, the statement by 0.54 s.
    Frames(23);
    EXPECT_FALSE(missionInfo->liveSelf());
    Frames(4);
    EXPECT_TRUE(missionInfo->liveSelf());
    EXPECT_EQ(E().TimeScale(), 0);

    // An advance arriving after the tutorial closed does not open the statement again.
    hud->OnClickOk();
    hud->OnClickNextTutorial();
    EXPECT_EQ(hud->tutorialPagesDone(), 3);
    Frames(40);
    EXPECT_FALSE(missionInfo->liveSelf());
    EXPECT_FALSE(tutorialPanel->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
}

TEST_F(Hud, TouchNotificationsAdvanceTheTutorialTwoSecondsLater) {
    UserPrefs::selectedLevel = 1;
    Build(/*tutorial=*/true);
    // The listener sits on an object of its own and reaches the HUD through this reference alone.
    auto* listener = Obj("touch", nullptr)->Add<MobileControlListener>();
    listener->hud = hud;
    Frames(27);
    ASSERT_TRUE(tutorialPanel->liveSelf());

    // One entry for each kind of touch, in the order used: the joystick moves page 0 on to page 1,
    // the button page 1 on to page 2.
    const std::function<void()> notify[] = {[&] { listener->detectedJoystick(); }, [&] { listener->detectButton(); }};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        notify[i]();
        // The count must still be unchanged at 1.9 s and have gone up by one at 2.1 s. The second
        // notification is sent after the first advance has happened, so the two waits do not
        // overlap.
        Frames(95);  // 1.9 s
        EXPECT_EQ(hud->tutorialPagesDone(), i);
        Frames(10);
        EXPECT_EQ(hud->tutorialPagesDone(), i + 1);
        EXPECT_TRUE(pages[static_cast<std::size_t>(i + 1)]->liveSelf());
    }
}

// ---- level hint -----------------------------------------------------------------------

TEST_F(Hud, HintHidesTheModesControlsAndClosingRestoresThemWithTheCrosshair) {
    const struct {
        int mode;
        const char* name;
    } modes[] = {{0, "on foot"}, {1, "bike"}, {2, "car"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        // The previous pass left its own mode in the static, and the opening below is meant to run
        // on foot.
        GameplayManager::mode = 0;
        Build();
        hud->manager = Manager({"", "Find the briefcase"});
        vehicle::VehicleController* car = Car();
        PastStatement();
        // Set after the opening, because the hint uses the mode to decide what to hide: the images
        // on foot, the whole set for bike and car.
        GameplayManager::mode = m.mode;
        if (m.mode == 1) bikeSet->SetLive(true);
        // False means leaving the on-foot controls. The controller is passed along because a
        // driving HUD without one holds the countdown still, which would blur the checks on time
        // below.
        if (m.mode == 2) hud->ChangeControls(false, car);
        // The crosshair is already off before the hint opens, so closing has to switch it on
        // outright; restoring the earlier state would leave it hidden.
        crosshair->SetEnabled(false);  // as after a car or bike entry

        hud->OnClickLevelHint();
        EXPECT_TRUE(hintPanel->liveSelf());
        EXPECT_EQ(hintText->text, "Find the briefcase");
        EXPECT_EQ(E().TimeScale(), 0);
        EXPECT_FALSE(crosshair->enabled());
        if (m.mode == 0) {
            EXPECT_TRUE(ImagesOff());
        } else {
            EXPECT_FALSE(ModeSet(m.mode)->liveSelf());
        }
        const float t = hud->timeLeft();
        Frames(20);
        EXPECT_EQ(hud->timeLeft(), t);  // the countdown waits under the hint

        // The same button closes the hint, undoing what opening it did for the mode in force.
        hud->OnClickLevelHint();
        EXPECT_FALSE(hintPanel->liveSelf());
        EXPECT_EQ(E().TimeScale(), 1);
        EXPECT_TRUE(crosshair->enabled());
        if (m.mode == 0) {
            EXPECT_TRUE(ImagesOn());
        } else {
            EXPECT_TRUE(ModeSet(m.mode)->liveSelf());
        }
        // The old HUD is hidden, destroyed and given a frame before the next pass builds another,
        // so two HUDs do not answer at once.
        root->SetLive(false);
        engine::Destroy(root);
        Frames(1);
    }
}

// ---- driving --------------------------------------------------------------------------

TEST_F(Hud, HeldButtonsBecomeTheCarsInputs) {
    Build();
    vehicle::VehicleController* car = Car();
    // Lets the first-frame reset pass before the switch to the car set.
    Frames(1);
    hud->ChangeControls(false, car);
    // Expected values follow from the seeds 0.3, 0.4 and 0.5 set in the loop. Accelerate wins over
    // reverse and left over right. With nothing held, throttle and steering keep their seeds, but
    // the handbrake drops from 0.5 to 0, since it is written whether or not the brake is held.
    const struct {
        const char* name;
        bool accel, reverse, left, right, brake;
        float throttle, steering, handbrake;
    } cases[] = {
        {"accelerate and reverse drive forward", true, true, false, false, false, 1, 0.4f, 0},
        {"reverse alone", false, true, false, false, false, -1, 0.4f, 0},
        {"nothing held keeps throttle and steering", false, false, false, false, false, 0.3f, 0.4f, 0},
        {"left and right steer left", false, false, true, true, false, 0.3f, -1, 0},
        {"right alone", false, false, false, true, false, 0.3f, 1, 0},
        {"brake is the handbrake", false, false, false, false, true, 0.3f, 0.4f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds that no button produces, so a field left alone can be told from one that was
        // written.
        car->throttle = 0.3f;
        car->steering = 0.4f;
        car->handbrake = 0.5f;
        if (c.accel) hud->OnPressAccel();
        if (c.reverse) hud->OnPressReverse();
        if (c.left) hud->OnPressTurnLeft();
        if (c.right) hud->OnPressTurnRight();
        if (c.brake) hud->OnPressBrake();
        Frames(1);
        EXPECT_EQ(car->throttle, c.throttle);
        EXPECT_EQ(car->steering, c.steering);
        EXPECT_EQ(car->handbrake, c.handbrake);
        // The five releases run whatever was pressed, clearing the held flags for the next case. A
        // release while driving zeroes its input at once, without a frame and even if that button
        // was not down.
        hud->OnReleaseAccel();
        hud->OnReleaseReverse();
        hud->OnReleaseTurnLeft();
        hud->OnReleaseTurnRight();
        hud->OnReleaseBrake();
        EXPECT_EQ(car->throttle, 0);  // releasing while driving zeroes the input
        EXPECT_EQ(car->steering, 0);
        EXPECT_EQ(car->handbrake, 0);
    }
}

TEST_F(Hud, ReleasingAPedalOnFootTouchesNoCar) {
    Build();
    vehicle::VehicleController* car = Car();
    Frames(1);
    hud->ChangeControls(false, car);
    hud->OnPressAccel();
    hud->OnPressTurnLeft();
    hud->OnPressBrake();
    Frames(1);
    // Leaving the car drops the vehicle reference but writes nothing to the controller, which
    // keeps the last frame's 1, -1 and 1.
    hud->ChangeControls(true, nullptr);  // out of the car with the pedals still held
    EXPECT_FALSE(hud->vehicleTarget);
    // The releases now clear the HUD's own flags and have no vehicle to write to, so the old
    // inputs must still be in the car afterwards.
    hud->OnReleaseAccel();
    hud->OnReleaseReverse();
    hud->OnReleaseTurnLeft();
    hud->OnReleaseTurnRight();
    hud->OnReleaseBrake();
    EXPECT_EQ(car->throttle, 1);
    EXPECT_EQ(car->steering, -1);
    EXPECT_EQ(car->handbrake, 1);
}

TEST_F(Hud, WithoutAVehicleControllerNothingIsDrivenAndTheCountdownWaits) {
    Build();
    Frames(1);
    // Driving with no controller: the HUD's per-frame work stands still, label and countdown
    // included, although the time scale is untouched.
    hud->ChangeControls(false, nullptr);
    hud->OnPressAccel();
    const float t = hud->timeLeft();
    const std::string label = timer->text;
    Frames(10);
    EXPECT_EQ(hud->timeLeft(), t);
    EXPECT_EQ(timer->text, label);

    // The same once the car that was driven is gone.
    vehicle::VehicleController* car = Car();
    // The accelerator pressed above was not released, so the held flag carries over and this car
    // gets full throttle in its first frame.
    hud->ChangeControls(false, car);
    Frames(1);
    EXPECT_EQ(car->throttle, 1);
    engine::Destroy(&car->entity());
    // One frame for the HUD to find its vehicle gone. From there on it behaves as it did with a
    // null controller.
    Frames(1);
    const float t2 = hud->timeLeft();
    Frames(10);
    EXPECT_EQ(hud->timeLeft(), t2);
}

TEST_F(Hud, RelayKeepsItsFlagSetWhileHeldAndReleasesOnPointerUp) {
    Build();
    vehicle::VehicleController* car = Car();
    Frames(1);
    hud->ChangeControls(false, car);
    // Pointers to members let one loop cover the five roles: which flag to set on the relay, which
    // car input to read, and the value it should hold while pressed.
    struct Role {
        const char* name;
        bool HudMenuButtonHandler::*flag;
        float vehicle::VehicleController::*input;
        float held;
    };
    const Role roles[] = {
        {"accelerate", &HudMenuButtonHandler::isAccel, &vehicle::VehicleController::throttle, 1},
        {"reverse", &HudMenuButtonHandler::isReverse, &vehicle::VehicleController::throttle, -1},
        {"turn left", &HudMenuButtonHandler::isTurnLeft, &vehicle::VehicleController::steering, -1},
        {"turn right", &HudMenuButtonHandler::isTurnRight, &vehicle::VehicleController::steering, 1},
        {"brake", &HudMenuButtonHandler::isBrake, &vehicle::VehicleController::handbrake, 1},
    };
    for (const Role& r : roles) {
        SCOPED_TRACE(r.name);
        auto* relay = Obj(std::string("relay ") + r.name, nullptr)->Add<HudMenuButtonHandler>();
        relay->hudListener = hud;
        relay->*r.flag = true;
        relay->OnPointerDown();
        // Two frames, because the relay sets the HUD's flag in its own update: if the HUD updates
        // before the relay, the input reaches the car a frame later.
        Frames(2);
        EXPECT_EQ(car->*r.input, r.held);
        // Something else lets go of the flag: the held relay sets it again.
        if (r.flag == &HudMenuButtonHandler::isAccel) {
            // The direct release zeroes the throttle at once. The relay is still pressed and
            // raises the flag again on its next update, so the throttle returns.
            hud->OnReleaseAccel();
            EXPECT_EQ(car->throttle, 0);
            Frames(2);
            EXPECT_EQ(car->throttle, 1);
        }
        relay->OnPointerUp();
        EXPECT_FALSE(relay->pressed());
        EXPECT_EQ(car->*r.input, 0);
        // Extra frames show that the relay has stopped repeating; a flag raised once more after
        // the release would bring the input back here.
        Frames(3);
        EXPECT_EQ(car->*r.input, 0);
    }

    // A relay with two roles acts as the first in order (steering before reverse).
    auto* both = Obj("relay both", nullptr)->Add<HudMenuButtonHandler>();
    both->hudListener = hud;
    both->isReverse = true;
    both->isTurnLeft = true;
    // A marker value: reverse would change it to -1 on the press or to 0 on the release. It stays
    // at 0.25 through both, so the second role is not acted on in either direction.
    car->throttle = 0.25f;
    both->OnPointerDown();
    Frames(2);
    EXPECT_EQ(car->steering, -1);
    EXPECT_EQ(car->throttle, 0.25f);
    both->OnPointerUp();
    EXPECT_EQ(car->steering, 0);
    EXPECT_EQ(car->throttle, 0.25f);
}

// ---- control sets ---------------------------------------------------------------------

TEST_F(Hud, ControlSetsFollowTheMovementOperations) {
    Build();
    vehicle::VehicleController* car = Car();
    Frames(1);
    hud->ChangeControls(false, car);
    EXPECT_FALSE(mobile->liveSelf());
    EXPECT_TRUE(carSet->liveSelf());
    EXPECT_TRUE(carExit->liveSelf());
    EXPECT_TRUE(hud->isDriving());
    EXPECT_EQ(hud->vehicleTarget.Get(), car);
    // Going back on foot drops the vehicle reference even though a controller is passed in.
    hud->ChangeControls(true, car);
    EXPECT_TRUE(mobile->liveSelf());
    EXPECT_FALSE(carSet->liveSelf());
    EXPECT_FALSE(carExit->liveSelf());
    EXPECT_FALSE(hud->isDriving());
    EXPECT_FALSE(hud->vehicleTarget);

    hud->FlyingSwitchControls(true);
    EXPECT_FALSE(jetOn->liveSelf());
    EXPECT_TRUE(jetOff->liveSelf());
    EXPECT_TRUE(flying->liveSelf());
    // Indexed by position under the mobile controls: flying keeps the first two and hides the last
    // two. The set itself stays live, and switching flying off shows the four again.
    const bool flyingChildren[4] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mobileChildren[i]->liveSelf(), flyingChildren[i]) << i;
    hud->FlyingSwitchControls(false);
    EXPECT_TRUE(jetOn->liveSelf());
    EXPECT_FALSE(jetOff->liveSelf());
    EXPECT_FALSE(flying->liveSelf());
    for (Entity* c : mobileChildren) EXPECT_TRUE(c->liveSelf());

    // The first frame hid this button, so it is shown here before being used.
    hud->EnableCarEnterButton(true);
    EXPECT_TRUE(carEnter->liveSelf());
    // The click handlers are called directly, as a button would call them. Entering hides the
    // crosshair and offers the exit button; leaving does the reverse.
    hud->OnClickCarEnter();
    EXPECT_FALSE(crosshair->enabled());
    EXPECT_TRUE(carExit->liveSelf());
    hud->OnClickCarExit();
    EXPECT_TRUE(crosshair->enabled());
    EXPECT_FALSE(carExit->liveSelf());

    hud->OnClickBikeEnter();
    EXPECT_FALSE(crosshair->enabled());
    EXPECT_TRUE(bikeSet->liveSelf());
    EXPECT_FALSE(bikeEnter->liveSelf());
    EXPECT_TRUE(bikeExit->liveSelf());
    hud->OnClickBikeExit();
    EXPECT_TRUE(crosshair->enabled());
    EXPECT_FALSE(bikeSet->liveSelf());
    EXPECT_FALSE(bikeExit->liveSelf());
}

TEST_F(Hud, ResumeHidesThePopupShowsTheHudAndRestoresTime) {
    Build();
    Frames(1);
    Entity* popup = Obj("PausePopupScreen", nullptr);
    root->SetLive(false);
    // Sets the scene as a pause leaves it: popup up, HUD hidden, time stopped. The handler then
    // runs on a HUD whose object is inactive.
    E().SetTimeScale(0);
    hud->OnResume(popup);
    EXPECT_FALSE(popup->liveSelf());
    EXPECT_TRUE(root->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);

    // The layout's binding names the popup.
    popup->SetLive(true);
    root->SetLive(false);
    E().SetTimeScale(0);
    const engine::OperationInfo* op = engine::TypeOf<HudMenuEventListener>()->FindOperation("OnResume");
    ASSERT_NE(op, nullptr);
    // The operation takes its argument as text, so the popup is found by its object name, which
    // has to match the one created above.
    op->call(*hud, "PausePopupScreen");
    EXPECT_FALSE(popup->liveSelf());
    EXPECT_TRUE(root->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
}

// ---- pause ----------------------------------------------------------------------------

// Pause from the HUD hides it behind the popup and the countdown waits; resuming (the popup
// sets time running as it closes, then the state machine shows the HUD) lets it run on,
// unless the mission statement or the hint is still up: that panel keeps the game frozen
// until it is closed.
TEST_F(Hud, PauseAndResumeFromTheHudLeaveTheCountdownWhereItWas) {
    // Neither flag means the statement is confirmed and time runs. The hint case confirms the
    // statement first, so exactly one panel is up in each of the two frozen cases.
    const struct {
        const char* name;
        bool statement, hint;
    } cases[] = {{"playing", false, false}, {"under the mission statement", true, false}, {"under the hint", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        hud->manager = Manager({"", "Reach the docks"});
        Frames(30);
        ASSERT_TRUE(missionInfo->liveSelf());
        if (!c.statement) {
            hud->OnClickOk();
            Frames(5);
        }
        if (c.hint) hud->OnClickLevelHint();
        GameManager* gm = GameManager::Instance();
        const float t = hud->timeLeft();

        hud->OnClickPause();
        EXPECT_EQ(gm->currentGameState, GameManager::GameStates::PausePopup);
        EXPECT_FALSE(root->liveSelf());
        Frames(50);
        EXPECT_EQ(hud->timeLeft(), t);

        // The order matters: time is set running before the HUD is shown again. A HUD with a panel
        // still open then has to stop it once more, which the time scale of 0 below confirms.
        E().SetTimeScale(1);  // the popup closing
        gm->ChangeState(GameManager::GameStates::Gameplay);
        EXPECT_TRUE(root->liveSelf());
        Frames(10);
        if (!c.statement && !c.hint) {
            // Ten frames after resuming take 0.2 s off, counted from the value at the pause; the
            // 50 frames behind the popup took nothing.
            EXPECT_NEAR(hud->timeLeft(), t - 10 * kFrame, 1e-4);
        } else {
            EXPECT_EQ(hud->timeLeft(), t);
            EXPECT_EQ(E().TimeScale(), 0);
            EXPECT_EQ(missionInfo->liveSelf(), c.statement);
            EXPECT_EQ(hintPanel->liveSelf(), c.hint);
            if (c.statement) hud->OnClickOk();
            else hud->OnClickLevelHint();
            // Closing the one panel left is what lets time run, and the single frame after it
            // takes off 0.02 s.
            EXPECT_EQ(E().TimeScale(), 1);
            Frames(1);
            EXPECT_NEAR(hud->timeLeft(), t - kFrame, 1e-4);
        }
        root->SetLive(false);
        engine::Destroy(root);
        // The game manager lives on across the passes, so its reference to the destroyed HUD is
        // cleared before the next one registers.
        gm->hud = nullptr;
        Frames(1);
    }
}

TEST_F(Hud, HintOpenedAndClosedOverTheMissionStatementKeepsItFrozen) {
    Build();
    hud->manager = Manager({"", "Reach the docks"});
    Frames(30);
    ASSERT_TRUE(missionInfo->liveSelf());
    const float t = hud->timeLeft();
    // Opened, then closed, with the statement up throughout. The freeze and the hidden crosshair
    // belong to the statement as well, so closing the hint must leave both for OnClickOk to undo.
    hud->OnClickLevelHint();
    hud->OnClickLevelHint();
    EXPECT_EQ(E().TimeScale(), 0) << "closing the hint does not start the game under the statement";
    EXPECT_FALSE(crosshair->enabled()) << "nor bring back what the statement hides";
    Frames(20);
    EXPECT_TRUE(missionInfo->liveSelf());
    EXPECT_EQ(E().TimeScale(), 0);
    EXPECT_EQ(hud->timeLeft(), t);
    hud->OnClickOk();
    EXPECT_TRUE(crosshair->enabled());
    Frames(1);
    EXPECT_LT(hud->timeLeft(), t);
}

// ---- keyboard and gamepad -------------------------------------------------------------

class HudKeysTest : public Hud {
protected:
    // Adds the key reader to the HUD's own object, so hiding the HUD takes it out of action too.
    // Pressed keys end in the same HUD operations the on-screen buttons call.
    HudMenuEventListener& BuildWithKeys() {
        Build();
        keys = root->Add<HudKeys>();
        keys->hud = hud;
        return *hud;
    }
    HudKeys* keys = nullptr;
};

TEST_F(HudKeysTest, EAndFEnterAndLeaveAsTheButtonsDo) {
    BuildWithKeys();
    PastStatement();
    // The key stands for the button: with neither enter nor exit on screen it does nothing. The
    // first frame, run in PastStatement, has hidden both.
    Tap(SDLK_e);  // neither car button shown: nothing
    EXPECT_TRUE(crosshair->enabled());
    EXPECT_FALSE(carExit->liveSelf());

    hud->EnableCarEnterButton(true);
    Tap(SDLK_e);
    EXPECT_FALSE(crosshair->enabled());
    EXPECT_TRUE(carExit->liveSelf());
    // The same key now leaves, because the exit button is shown.
    Tap(SDLK_e);
    EXPECT_TRUE(crosshair->enabled());
    EXPECT_FALSE(carExit->liveSelf());

    Tap(SDLK_f);  // no bike button shown
    EXPECT_FALSE(bikeSet->liveSelf());
    // Shown directly on the object, standing in for a bike that has come within reach.
    bikeEnter->SetLive(true);
    Tap(SDLK_f);
    EXPECT_TRUE(bikeSet->liveSelf());
    EXPECT_FALSE(bikeEnter->liveSelf());
    EXPECT_TRUE(bikeExit->liveSelf());
    Tap(SDLK_f);
    EXPECT_FALSE(bikeSet->liveSelf());
    EXPECT_FALSE(bikeExit->liveSelf());
}

TEST_F(HudKeysTest, GamepadButtonsMirrorTheKeys) {
    BuildWithKeys();
    Frames(30);
    ASSERT_TRUE(missionInfo->liveSelf());
    // A confirms the statement as Enter does. Below, X stands for E, B for F and Back for H, and
    // each release is queued with the following press so that both arrive in one frame.
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_A, true);
    Frames(1);
    EXPECT_FALSE(missionInfo->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_A, false);
    hud->EnableCarEnterButton(true);
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_X, true);
    Frames(1);
    EXPECT_TRUE(carExit->liveSelf());
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_X, false);
    bikeEnter->SetLive(true);
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_B, true);
    Frames(1);
    EXPECT_TRUE(bikeExit->liveSelf());
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_B, false);
    input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_BACK, true);
    Frames(1);
    EXPECT_TRUE(hintPanel->liveSelf());
}

TEST_F(HudKeysTest, JSwitchesTheJetpackThroughTheMissionController) {
    BuildWithKeys();
    GameplayManager* m = Manager({"", ""});
    // The switch goes from the key to the mission controller and back to the HUD, so the two need
    // references to each other, and the controller needs a player object.
    m->player = Obj("player", nullptr);
    m->hud = hud;
    hud->manager = m;
    PastStatement();
    const struct {
        const char* name;
        std::function<void()> tap;
    } inputs[] = {
        {"J", [&] { Tap(SDLK_j); }},
        {"left shoulder",
         [&] {
             input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
             Frames(1);
             input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
             Frames(1);
         }},
    };
    for (const auto& i : inputs) {
        SCOPED_TRACE(i.name);
        // The input is a toggle: the first tap puts the jetpack on, the second takes it off, which
        // also returns the HUD to the starting state for the next input.
        i.tap();
        EXPECT_FALSE(jetOn->liveSelf());
        EXPECT_TRUE(jetOff->liveSelf());
        EXPECT_TRUE(flying->liveSelf());
        i.tap();
        EXPECT_TRUE(jetOn->liveSelf());
        EXPECT_FALSE(jetOff->liveSelf());
        EXPECT_FALSE(flying->liveSelf());
    }
}

// Keys pressed in the same frame make one action: the first in the HUD's key order whose
// button is shown (a key whose button is hidden does not hold up the next one).
TEST_F(HudKeysTest, KeysPressedTogetherActOnce) {
    const struct {
        const char* name;
        std::vector<SDL_Keycode> keys;
        bool carShown, bikeShown;
        bool inCar, onBike, flying;
    } cases[] = {
        {"E and F, both buttons shown: the car", {SDLK_e, SDLK_f}, true, true, true, false, false},
        {"F and E, both buttons shown: still the car", {SDLK_f, SDLK_e}, true, true, true, false, false},
        {"F and J: the bike", {SDLK_f, SDLK_j}, false, true, false, true, false},
        {"E without its button and F: the bike", {SDLK_e, SDLK_f}, false, true, false, true, false},
        {"E without its button and J: the jetpack", {SDLK_e, SDLK_j}, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new HUD for each case, because the action of the case before has changed which buttons
        // are shown.
        BuildWithKeys();
        GameplayManager* m = Manager({"", ""});
        m->player = Obj("player", nullptr);
        m->hud = hud;
        hud->manager = m;
        PastStatement();
        hud->EnableCarEnterButton(c.carShown);
        bikeEnter->SetLive(c.bikeShown);
        // Queued together before a single frame, so they count as pressed in that same frame. The
        // later frame with the releases must not set off a second action.
        for (SDL_Keycode k : c.keys) Key(k, true);
        Frames(1);
        for (SDL_Keycode k : c.keys) Key(k, false);
        Frames(1);
        EXPECT_EQ(carExit->liveSelf(), c.inCar);
        EXPECT_EQ(bikeExit->liveSelf(), c.onBike);
        EXPECT_EQ(flying->liveSelf(), c.flying);
        root->SetLive(false);
        engine::Destroy(root);
        // The mission controller holds a reference to this HUD, so it is destroyed along with it.
        engine::Destroy(&m->entity());
        if (GameManager* gm = GameManager::Instance()) gm->hud = nullptr;
        Frames(1);
    }
}

TEST_F(HudKeysTest, PedalKeysDriveWhileTheCarControlsAreShown) {
    BuildWithKeys();
    vehicle::VehicleController* car = Car();
    PastStatement();
    struct Binding {
        const char* name;
        std::function<void(bool)> hold;
        float vehicle::VehicleController::*input;
        float held;
    };
    // Each entry holds or lets go of one control. Triggers go from 0 to 1; the stick's X axis is
    // signed, so -1 steers left and 1 right.
    const Binding bindings[] = {
        {"W", [&](bool d) { Key(SDLK_w, d); }, &vehicle::VehicleController::throttle, 1},
        {"S", [&](bool d) { Key(SDLK_s, d); }, &vehicle::VehicleController::throttle, -1},
        {"A", [&](bool d) { Key(SDLK_a, d); }, &vehicle::VehicleController::steering, -1},
        {"D", [&](bool d) { Key(SDLK_d, d); }, &vehicle::VehicleController::steering, 1},
        {"Space", [&](bool d) { Key(SDLK_SPACE, d); }, &vehicle::VehicleController::handbrake, 1},
        {"right trigger", [&](bool d) { input->QueueGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, d ? 1.f : 0.f); },
         &vehicle::VehicleController::throttle, 1},
        {"left trigger", [&](bool d) { input->QueueGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, d ? 1.f : 0.f); },
         &vehicle::VehicleController::throttle, -1},
        {"stick left", [&](bool d) { input->QueueGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, d ? -1.f : 0.f); },
         &vehicle::VehicleController::steering, -1},
        {"stick right", [&](bool d) { input->QueueGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, d ? 1.f : 0.f); },
         &vehicle::VehicleController::steering, 1},
        {"right shoulder", [&](bool d) { input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, d); },
         &vehicle::VehicleController::handbrake, 1},
    };

    // On foot a pedal key holds nothing; held on while the car controls appear, it acts.
    Key(SDLK_w, true);
    Frames(2);
    EXPECT_FALSE(hud->forwardHeld());
    hud->ChangeControls(false, car);
    Frames(2);
    EXPECT_TRUE(hud->forwardHeld());
    EXPECT_EQ(car->throttle, 1);
    Key(SDLK_w, false);
    Frames(2);
    EXPECT_FALSE(hud->forwardHeld());
    EXPECT_EQ(car->throttle, 0);

    for (const Binding& b : bindings) {
        SCOPED_TRACE(b.name);
        b.hold(true);
        // Two frames for a held control. The single-frame case has its own test.
        Frames(2);
        EXPECT_EQ(car->*b.input, b.held);
        b.hold(false);
        Frames(2);
        EXPECT_EQ(car->*b.input, 0);
    }
}

// The physics steps run at the start of a frame, before the per-frame updates that read
// the keys: what the car holds when a frame ends is what its next physics step drives
// with. A pedal pressed for a single frame must be there then, or the tap never reaches
// the wheels (and a run of short taps, as small steering corrections are, steers nothing).
TEST_F(HudKeysTest, APedalTappedForOneFrameReachesTheCarsNextPhysicsStep) {
    BuildWithKeys();
    vehicle::VehicleController* car = Car();
    PastStatement();
    // The mode is a static that the tests set by hand to match the controls they show.
    GameplayManager::mode = 2;
    hud->ChangeControls(false, car);
    const struct {
        const char* name;
        SDL_Keycode key;
        float vehicle::VehicleController::*input;
        float held;
    } cases[] = {
        {"W", SDLK_w, &vehicle::VehicleController::throttle, 1},
        {"S", SDLK_s, &vehicle::VehicleController::throttle, -1},
        {"A", SDLK_a, &vehicle::VehicleController::steering, -1},
        {"D", SDLK_d, &vehicle::VehicleController::steering, 1},
        {"Space", SDLK_SPACE, &vehicle::VehicleController::handbrake, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settles the previous case. The zero required below matters: an input left over from the
        // case before could pass for the effect of this key.
        Frames(2);
        ASSERT_EQ(car->*c.input, 0);
        Key(c.key, true);
        // One frame, not two: the key has to be read and its value written to the car within the
        // same frame, and still be there when it ends.
        Frames(1);
        EXPECT_EQ(car->*c.input, c.held);
        Key(c.key, false);
        Frames(1);
        EXPECT_EQ(car->*c.input, 0);
    }
}

TEST_F(HudKeysTest, APedalLetGoUnderTheHintDoesNotStickOn) {
    BuildWithKeys();
    vehicle::VehicleController* car = Car();
    PastStatement();
    // Needed for this test: in mode 2 the hint hides the car set, and it is the hidden set that
    // takes the pedals away from the keys.
    GameplayManager::mode = 2;
    hud->ChangeControls(false, car);
    Key(SDLK_w, true);
    Frames(2);
    EXPECT_EQ(car->throttle, 1);
    // Taps work under the hint because frames keep running at time scale 0. W is still down while
    // the car set disappears.
    Tap(SDLK_h);
    ASSERT_TRUE(hintPanel->liveSelf());
    EXPECT_FALSE(carSet->liveSelf());
    // Let go while the car controls are hidden. If this release were missed, the accelerator's
    // held flag would survive and drive the car once the set is back.
    Key(SDLK_w, false);
    Frames(2);
    Tap(SDLK_h);
    EXPECT_FALSE(hintPanel->liveSelf());
    EXPECT_TRUE(carSet->liveSelf());
    Frames(3);
    EXPECT_EQ(car->throttle, 0);
}

TEST_F(HudKeysTest, EnterConfirmsTheStatementAndTurnsTutorialPages) {
    UserPrefs::selectedLevel = 1;
    BuildWithKeys();
    // Set after Build and before the first frame, which is early enough for the opening to use it.
    hud->tutorial = true;
    Frames(27);
    ASSERT_TRUE(tutorialPanel->liveSelf());
    // One press turns one page, and a key held over two frames would not be told apart here, so
    // each tap includes its release.
    for (int i = 0; i < 3; ++i) Tap(SDLK_RETURN);
    EXPECT_EQ(hud->tutorialPagesDone(), 3);
    EXPECT_FALSE(tutorialPanel->liveSelf());
    // One frame has passed since the third press went down, so this brings the wait to 28 frames,
    // or 0.56 s, past the half-second delay.
    Frames(27);
    ASSERT_TRUE(missionInfo->liveSelf());
    Tap(SDLK_KP_ENTER);
    EXPECT_FALSE(missionInfo->liveSelf());
    EXPECT_EQ(E().TimeScale(), 1);
}

TEST_F(HudKeysTest, PauseKeysActOnlyWithNoPanelUp) {
    BuildWithKeys();
    Frames(30);
    ASSERT_TRUE(missionInfo->liveSelf());
    GameManager* gm = GameManager::Instance();
    // Recorded rather than assumed: the test needs the state not to change, whichever one it is.
    const auto before = gm->currentGameState;
    Tap(SDLK_ESCAPE);
    Tap(SDLK_p);
    EXPECT_EQ(gm->currentGameState, before);
    EXPECT_TRUE(root->liveSelf());
    EXPECT_TRUE(missionInfo->liveSelf());

    Tap(SDLK_RETURN);
    ASSERT_FALSE(missionInfo->liveSelf());
    // The hint is the second panel that blocks pausing; the same key opens and closes it.
    Tap(SDLK_h);
    ASSERT_TRUE(hintPanel->liveSelf());
    Tap(SDLK_ESCAPE);
    EXPECT_EQ(gm->currentGameState, before);
    Tap(SDLK_h);
    ASSERT_FALSE(hintPanel->liveSelf());

    // Pressed without a release, as the HUD is hidden by the very frame that handles it.
    Key(SDLK_ESCAPE, true);
    Frames(1);
    EXPECT_EQ(gm->currentGameState, GameManager::GameStates::PausePopup);
    EXPECT_FALSE(root->liveSelf());  // the state machine hides the HUD behind the popup
}

TEST_F(HudKeysTest, EscapePAndStartEachPause) {
    BuildWithKeys();
    PastStatement();
    GameManager* gm = GameManager::Instance();
    const struct {
        const char* name;
        std::function<void(bool)> hold;
    } inputs[] = {
        {"Escape", [&](bool d) { Key(SDLK_ESCAPE, d); }},
        {"P", [&](bool d) { Key(SDLK_p, d); }},
        {"Start", [&](bool d) { input->QueueGamepadButton(SDL_CONTROLLER_BUTTON_START, d); }},
    };
    for (const auto& i : inputs) {
        SCOPED_TRACE(i.name);
        // From the second pass on this undoes the pause of the previous one and shows the HUD
        // again, so that its keys are read.
        gm->ChangeState(GameManager::GameStates::Gameplay);
        ASSERT_TRUE(root->liveSelf());
        const float t = hud->timeLeft();
        i.hold(true);
        Frames(1);
        // Queued now and delivered in the frames below, while the HUD is hidden, so the key is up
        // again before the next pass.
        i.hold(false);
        EXPECT_EQ(gm->currentGameState, GameManager::GameStates::PausePopup);
        EXPECT_FALSE(root->liveSelf());
        Frames(5);
        EXPECT_NEAR(hud->timeLeft(), t - kFrame, 1e-4);  // the pausing frame ran, then nothing
    }
}

}  // namespace
