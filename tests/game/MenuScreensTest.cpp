// The menu screens and popups: the loading bars, the main menu's rate button, level and
// vehicle selection, the popups of play and the advertising requests they make. Most cases
// play the real game headless over the game's own content plus a stand-in gameplay scene;
// a few use a bare engine where the layout itself is the thing under test.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "StandInGameplay.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Stores.h"
#include "engine/ui/UiImage.h"
#include "game/ads/AdRequestLog.h"
#include "game/ads/AdsFacade.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/gameplay/GameplayManager.h"
#include "game/menus/LevelCompletePopupEventListener.h"
#include "game/menus/LevelFailEventListener.h"
#include "game/menus/LevelSelectionMenuListener.h"
#include "game/menus/LoadingMainMenuEventListener.h"
#include "game/menus/MainMenuEventListener.h"
#include "game/menus/PausePopupEventListener.h"
#include "game/menus/VehicleSelectionMenuEventListener.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

using namespace game;
using GS = GameManager::GameStates;

namespace {

// ---- the real game over its content plus a stand-in gameplay scene ----------------------

class Menus : public ::testing::Test {
protected:
    // The log and the gameplay mode are static and outlive a game, so they are reset before the
    // new one starts. The frame at the end is needed because the tests use the manager straight
    // away, and it starts only in that frame.
    void SetUp() override {
        engine::Log::Clear();
        GameplayManager::mode = 0;
        game_ = content_.Game(data_.Path());
        ASSERT_TRUE(game_->Start());
        Frames(1);  // the manager starts and shows the main-menu loading screen
    }
    void TearDown() override { game_.reset(); }

    engine::Engine& E() { return game_->Engine(); }
    GameManager& M() { return *GameManager::Instance(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game_->Frame();
    }
    // Shows a screen and returns its component.
    template <class T>
    T& Show(GS state) {
        // No frame runs between the state change and the search, so this relies on ChangeState
        // putting the screen up before it returns. Tests can therefore call a button handler
        // directly on the result.
        M().ChangeState(state);
        T* c = E().FindFirst<T>();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // The gameplay scene loaded and playing, as the mission controller would leave it.
    void Play() {
        // The scene has to be there before the state changes to Gameplay. The frame afterwards
        // lets the new scene's components run once before a test opens a popup over them.
        ASSERT_TRUE(E().LoadSceneNow("Gameplay"));
        M().ChangeState(GS::Gameplay);
        Frames(1);
    }
    // Reads the store and not the values in memory, which is how the tests tell a saved change
    // from an unsaved one. A result of -1 means the key was never written.
    static int StoredInt(const std::string& key) { return engine::Stores::Secure().GetInt(key, -1); }
    // An empty reference counts as inactive, so a false result alone does not prove that the
    // layout has the object.
    static bool Active(const engine::Ref<engine::Entity>& o) { return o && o->liveSelf(); }

    // Members are destroyed in reverse order, so the data directory and the content must stay
    // declared above the game that uses them.
    gametest::TempDir data_;
    gametest::StandInGameplayContent content_;
    std::unique_ptr<app::Game> game_;
};

// ---- main menu -----------------------------------------------------------------------------

TEST_F(Menus, RateButtonNeedsLevelThreeAndNoAnswerYet) {
    struct Case {
        int unlocked;
        bool answered;
        bool shown;
    };
    // Levels 2 and 3 sit on either side of the threshold, and the last case shows that an answer
    // already given outweighs enough open levels.
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, false, true}, {10, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("unlocked " + std::to_string(c.unlocked) + (c.answered ? ", answered" : ""));
        // The first showing only fetches the component, and its button is then switched off by
        // hand because a button once shown stays on. Going to level selection and back makes the
        // same menu decide again with the new values.
        auto& menu = Show<MainMenuEventListener>(GS::MainMenu);
        menu.rateUsBtn->SetLive(false);  // as the layout starts it
        UserPrefs::UnlockedLevels[0] = c.unlocked;
        UserPrefs::RateUsDone = c.answered;
        M().ChangeState(GS::LevelSelectionMenu);
        M().ChangeState(GS::MainMenu);
        EXPECT_EQ(Active(menu.rateUsBtn), c.shown);
    }
}

TEST_F(Menus, RateButtonOnceShownStaysForTheRun) {
    UserPrefs::UnlockedLevels[0] = 3;
    auto& menu = Show<MainMenuEventListener>(GS::MainMenu);
    ASSERT_TRUE(Active(menu.rateUsBtn));
    UserPrefs::RateUsDone = true;  // accepted in the rate-us popup
    M().ChangeState(GS::LevelSelectionMenu);
    M().ChangeState(GS::MainMenu);
    EXPECT_TRUE(Active(menu.rateUsBtn));
    menu.RateUs();  // the menu's own rate button is not an answer
    UserPrefs::RateUsDone = false;
    EXPECT_TRUE(Active(menu.rateUsBtn));
}

// ---- loading screens --------------------------------------------------------------------

TEST_F(Menus, GameplayLoadingScreenRunsAtNormalSpeed) {
    M().ChangeState(GS::LoadingMenu);
    // The scale is set to 0 again before each of three frames, so a screen that restored it only
    // once on opening would fail from the second round on.
    for (int i = 0; i < 3; ++i) {
        E().SetTimeScale(0);  // as a frozen popup left it
        Frames(1);
        EXPECT_EQ(E().TimeScale(), 1.f);
    }
}

// ---- level selection ----------------------------------------------------------------------

TEST_F(Menus, LevelButtonsPassingNoLevelNumberStartNothing) {
    // With all ten levels open, a refusal can only come from the text and not from a lock.
    UserPrefs::UnlockedLevels[0] = 10;
    auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
    // 0 and 11 lie just outside the range. A lenient parser would read "2x" and " 2" as 2 and
    // "1e1" as 1, and the last number does not fit a 32-bit int, so only a strict check of the
    // whole text refuses them all.
    for (const char* text : {"", "abc", "0", "11", "-3", "2x", " 2", "1e1", "99999999999"}) {
        SCOPED_TRACE(std::string("text '") + text + "'");
        // Cleared for each text, so that a message logged for an earlier one cannot satisfy the
        // check below.
        engine::Log::Clear();
        menu.OnClickLevel(text);
        EXPECT_EQ(M().currentGameState, GS::LevelSelectionMenu);
        EXPECT_EQ(UserPrefs::selectedLevel, 1);
        EXPECT_EQ(menu.selectedLevel, -1);
        EXPECT_TRUE(engine::Log::Contains("not a level number from 1 to 10"));
    }
}

TEST_F(Menus, OnlyMoreThanThreeOpenLevelsPassTheBlankStep) {
    for (int unlocked : {1, 2, 3, 4, 10}) {
        SCOPED_TRACE("unlocked " + std::to_string(unlocked));
        UserPrefs::UnlockedLevels[0] = unlocked;
        auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
        menu.OnClickLevel(std::to_string(unlocked));
        EXPECT_EQ(M().currentGameState, GS::LoadingMenu);
        EXPECT_EQ(UserPrefs::selectedLevel, unlocked);
        // The blank step is already over when OnClickLevel returns, so the previous state is the
        // only trace of it. With 3 levels open it is still the selection menu; with 4 it is
        // DisplayAd.
        EXPECT_EQ(M().previousGameState, unlocked > 3 ? GS::DisplayAd : GS::LevelSelectionMenu);
    }
}

TEST_F(Menus, AnUnlockResultNeverTakesLevelsAway) {
    UserPrefs::UnlockedLevels[0] = 5;
    auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
    // A result with no level clicked in this showing...
    menu.UnlockSuccess();
    // The menu's selectedLevel is still its no-click value of -1 here. Taking that as the newly
    // opened level would have lowered the count of 5.
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 5);
    EXPECT_EQ(StoredInt("UnlockedLevels0"), 5);
    // ... or for a level that is already open.
    menu.selectedLevel = 3;
    menu.UnlockSuccess();
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 5);
    // Level 1 has no lock, so the lock of level n is at index n - 2: level 5 is at 3 and level 6
    // at 4.
    EXPECT_FALSE(Active(menu.LockedSprites[3]));  // level 5
    EXPECT_TRUE(Active(menu.LockedSprites[4]));   // level 6
}

// A locked tile hides its level number: the lock covers the whole tile and nothing of what
// lies under it shows through.
TEST_F(Menus, ALockedTileHidesItsNumber) {
    auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
    ASSERT_EQ(menu.LockedSprites.size(), 9u);
    for (std::size_t i = 0; i < menu.LockedSprites.size(); ++i) {
        engine::Entity* lock = menu.LockedSprites[i].Get();
        ASSERT_NE(lock, nullptr);
        const auto* cover = lock->Get<engine::UiImage>();
        ASSERT_NE(cover, nullptr);
        EXPECT_FLOAT_EQ(cover->color.a, 1.f) << "level " << i + 2 << ": the number shows through the lock";
        // The lock's parent is the tile, and the two are compared as screen rectangles, so an
        // anchor or scale that shrinks the lock is caught as well. The small tolerance only
        // absorbs float rounding.
        const auto tile = engine::ScreenRectOf(*lock->transform().Parent());
        const auto covered = engine::ScreenRectOf(*lock);
        ASSERT_TRUE(tile && covered);
        constexpr float kPixel = 0.01f;
        EXPECT_LE(covered->Left(), tile->Left() + kPixel);
        EXPECT_LE(covered->Top(), tile->Top() + kPixel);
        EXPECT_GE(covered->Right(), tile->Right() - kPixel);
        EXPECT_GE(covered->Bottom(), tile->Bottom() - kPixel);
    }
}

TEST_F(Menus, WithoutAutoUnlockWatchVideoOnlyClosesThePopup) {
    auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
    menu.allowAutoUnlock = false;
    // Only level 1 is open in a new game, so level 2 is the next one to unlock and its click opens
    // the unlock popup. A level further on brings up the previous-level popup instead, as the
    // click on 5 in the next test does.
    menu.OnClickLevel("2");
    ASSERT_TRUE(Active(menu.UnlockLevelPopup));
    menu.OnClickWatchVideo();
    EXPECT_FALSE(Active(menu.UnlockLevelPopup));
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 1);
    EXPECT_TRUE(Active(menu.LockedSprites[0]));
}

TEST_F(Menus, ReopeningClosesTheUnlockPopupsButNotThePreviousLevelOne) {
    auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
    menu.OnClickLevel("2");
    // The failed unlock puts the no-video popup up while the unlock popup stays open, so that both
    // are showing when the menu is left.
    menu.UnlockFailed();
    ASSERT_TRUE(Active(menu.UnlockLevelPopup));
    ASSERT_TRUE(Active(menu.NoVideoAvailablePopup));
    M().ChangeState(GS::MainMenu);
    M().ChangeState(GS::LevelSelectionMenu);
    EXPECT_FALSE(Active(menu.UnlockLevelPopup));
    EXPECT_FALSE(Active(menu.NoVideoAvailablePopup));
    menu.OnClickLevel("5");
    M().ChangeState(GS::MainMenu);
    M().ChangeState(GS::LevelSelectionMenu);
    EXPECT_TRUE(Active(menu.PreviousLevelLockedPopup));
    // The previous-level popup has no handler of its own here: the OK of the no-video popup closes
    // it too.
    menu.OnClickOkNoVideoAvailable();
    EXPECT_FALSE(Active(menu.PreviousLevelLockedPopup));
}

TEST_F(Menus, AStoredEpisodeOutsideTheRangeReadsNoFurtherThanTheArrays) {
    // The array has three entries, so 0 and 4 are the nearest values outside episodes 1 to 3, and
    // -4 and 1000 lie far out.
    for (int episode : {0, -4, 4, 1000}) {
        SCOPED_TRACE("episode " + std::to_string(episode));
        UserPrefs::selectedEpisode = episode;
        // Three different counts, so that a write to the wrong entry shows up. Level 9 is locked
        // under all of them, which sends the click and the unlock result through the code that
        // looks up the episode.
        UserPrefs::UnlockedLevels = {2, 3, 4};
        auto& menu = Show<LevelSelectionMenuListener>(GS::LevelSelectionMenu);
        menu.OnClickLevel("9");
        menu.UnlockSuccess();
        EXPECT_EQ(UserPrefs::UnlockedLevels, (std::array<int, 3>{2, 3, 4}));
        // The loading screen, the gameplay scene and the pause popup's Resume run with the bad
        // episode too, since the check is about more than the selection menu.
        M().ChangeState(GS::LoadingMenu);
        Frames(2);
        Play();
        Show<PausePopupEventListener>(GS::PausePopup).Resume();
        EXPECT_EQ(M().currentGameState, GS::Gameplay);
    }
}

// ---- vehicle selection --------------------------------------------------------------------

TEST_F(Menus, PagingBeyondEitherEndChangesNothing) {
    auto& menu = Show<VehicleSelectionMenuEventListener>(GS::VehicleSelecionMenu);
    ASSERT_EQ(menu.Vehicles.size(), 5u);
    // currentVehicle counts from 1 while Vehicles is indexed from 0, so vehicle 1 is Vehicles[0].
    // The first vehicle is showing already, and going left must neither wrap round nor reach index
    // -1.
    menu.NavLeft();
    EXPECT_EQ(menu.currentVehicle, 1);
    EXPECT_FALSE(Active(menu.prevVehicleBtn));
    EXPECT_TRUE(Active(menu.Vehicles[0]));
    // Four of the eight presses lead from vehicle 1 to 5, and the other four must do nothing.
    for (int i = 0; i < 8; ++i) menu.NavRight();
    EXPECT_EQ(menu.currentVehicle, 5);
    EXPECT_FALSE(Active(menu.nextVehicleBtn));
    for (int v = 0; v < 5; ++v) EXPECT_EQ(Active(menu.Vehicles[v]), v == 4) << "vehicle " << v + 1;
    // The menu is cached: the next showing starts where the player left it.
    M().ChangeState(GS::MainMenu);
    M().ChangeState(GS::VehicleSelecionMenu);
    EXPECT_EQ(menu.currentVehicle, 5);
    EXPECT_TRUE(Active(menu.Vehicles[4]));
}

TEST_F(Menus, AVehicleUnlockIsSavedWhenTheMenuCloses) {
    auto& menu = Show<VehicleSelectionMenuEventListener>(GS::VehicleSelecionMenu);
    menu.NavRight();
    ASSERT_TRUE(Active(menu.LockScreen));
    // On a locked vehicle Next opens the unlock popup instead of leaving the menu. After the
    // unlock further down, the same call selects the vehicle and goes on to level selection.
    menu.Next();
    EXPECT_TRUE(Active(menu.UnlockVehiclePopup));
    menu.OnClickNo();
    EXPECT_FALSE(Active(menu.UnlockVehiclePopup));
    EXPECT_FALSE(UserPrefs::UnlockedVehicles[1]);
    menu.UnlockFailed();
    EXPECT_TRUE(Active(menu.NoVideoAvailablePopup));
    menu.OnClickOkNoVideoAvailable();
    EXPECT_FALSE(Active(menu.NoVideoAvailablePopup));
    menu.UnlockSuccess();
    EXPECT_FALSE(Active(menu.LockScreen));
    // The unlock exists only in memory until the menu closes. Without this check, the one at the
    // end could not tell a save on close from a save made at once.
    EXPECT_FALSE(engine::Stores::Secure().GetBool("UnlockedVehicles1", false));
    menu.Next();
    EXPECT_EQ(UserPrefs::selectedVehicle, 2);
    EXPECT_EQ(M().currentGameState, GS::LevelSelectionMenu);
    EXPECT_TRUE(engine::Stores::Secure().GetBool("UnlockedVehicles1", false));
}

// A layout with more displays than unlock slots: the sixth is never shown or unlocked.
TEST(VehicleMenuLayout, ShowsAtMostFiveVehicles) {
    engine::Log::Clear();
    // No game is started here to load the preferences, and they are static, so values left by an
    // earlier test would otherwise decide which vehicles are open.
    UserPrefs::ResetToStartValues();
    engine::Engine e{engine::EngineConfig{}};
    engine::Entity* root = e.CreateObject("Menu");
    // The root stays off while the displays are added, so that the menu sees the complete list
    // when it is switched on. The warning about the sixth display is expected right then, without
    // a frame in between.
    root->SetLive(false);
    auto* menu = root->Add<VehicleSelectionMenuEventListener>();
    std::vector<engine::Entity*> displays;
    for (int i = 0; i < 6; ++i) {
        displays.push_back(e.CreateObject("Vehicle" + std::to_string(i + 1), root));
        displays.back()->SetLive(false);
        menu->Vehicles.push_back(displays.back());
    }
    root->SetLive(true);
    EXPECT_TRUE(engine::Log::Contains("only the first 5 have unlock slots"));
    // Ten presses are more than six displays need, so the stop at 5 comes from the number of
    // unlock slots and not from too few presses.
    for (int i = 0; i < 10; ++i) menu->NavRight();
    EXPECT_EQ(menu->currentVehicle, 5);
    EXPECT_FALSE(displays[5]->liveSelf());
    menu->UnlockSuccess();
    EXPECT_TRUE(UserPrefs::UnlockedVehicles[4]);
    // A layout that starts on a vehicle it does not have shows the nearest one.
    menu->currentVehicle = 9;
    menu->RefreshStatus();
    EXPECT_EQ(menu->currentVehicle, 5);
    // And one without displays pages nowhere.
    menu->Vehicles.clear();
    // With an empty list there is no last vehicle to stop at, so the current one has to settle at
    // 1 whichever way is pressed.
    menu->NavRight();
    menu->NavLeft();
    EXPECT_EQ(menu->currentVehicle, 1);
}

// ---- the main-menu loading bar on a bare engine ------------------------------------------

struct BarCase {
    // For a positive delay the frames to fill are 100 times the delay: 1 gives 100 and 3 gives
    // 300. Zero and negative delays never fill the bar.
    int delay;
    int framesToFill;  // 0: never
};

class LoadingBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(LoadingBar, FillsInOneHundredStepsOfTheDelay) {
    engine::Log::Clear();
    engine::Engine e{engine::EngineConfig{}};
    engine::Entity* screen = e.CreateObject("LoadingMainMenu");
    auto* bar = screen->Add<engine::UiImage>();
    bar->fill = 0;
    auto* listener = screen->Add<LoadingMainMenuEventListener>();
    listener->loadingSlider = bar;
    listener->loading_delay = GetParam().delay;
    int frames = 0;
    // The cap ends the cases that never fill. It must stay above the longest fill, which is 300
    // frames, or that case would stop early and report the wrong count.
    while (bar->fill < 1.f && frames < 400) {
        e.Step(1.0 / 60.0);
        ++frames;
    }
    EXPECT_TRUE(engine::Log::Contains("Start Loading"));
    if (GetParam().framesToFill == 0) {
        EXPECT_EQ(float(bar->fill), 0.f);
        // A bar that never fills has no frame count to compare and no full state to hold, so the
        // remaining checks do not apply.
        return;
    }
    EXPECT_EQ(frames, GetParam().framesToFill);
    // Without a manager to hand over to, the full bar stays up.
    e.RunFrames(10);
    // Ten more frames must neither empty the bar nor start a second run, and loading counts as
    // over although nothing took its place.
    EXPECT_EQ(float(bar->fill), 1.f);
    EXPECT_FALSE(listener->isStartLoading);
}

INSTANTIATE_TEST_SUITE_P(Delays, LoadingBar,
                         ::testing::Values(BarCase{1, 100}, BarCase{3, 300}, BarCase{0, 0}, BarCase{-2, 0}));

// ---- popups ---------------------------------------------------------------------------------

TEST_F(Menus, ResumeWithMoreThanThreeOpenLevelsPassesTheBlankStep) {
    Play();
    // 3 and 4 are the two sides of the limit. As with level selection, the blank step shows only
    // as the previous state once Resume has returned to play.
    for (int unlocked : {3, 4}) {
        UserPrefs::UnlockedLevels[0] = unlocked;
        Show<PausePopupEventListener>(GS::PausePopup).Resume();
        EXPECT_EQ(M().currentGameState, GS::Gameplay);
        EXPECT_EQ(M().previousGameState, unlocked > 3 ? GS::DisplayAd : GS::PausePopup) << unlocked;
        EXPECT_EQ(E().TimeScale(), 1.f);
    }
}

TEST_F(Menus, NextButtonFollowsTheLevelJustPlayed) {
    Play();
    // The order hides the button, brings it back, keeps it and hides it again, so a popup that
    // kept the result of an earlier showing would fail.
    for (int level : {10, 4, 9, 10, 1}) {
        UserPrefs::selectedLevel = level;
        auto& popup = Show<LevelCompletePopupEventListener>(GS::LevelCompletePopup);
        EXPECT_EQ(Active(popup.nextBtn), level < 10) << level;
        // Returning to play closes the popup, so that the next round opens it anew and decides on
        // the button again.
        M().ChangeState(GS::Gameplay);
        M().LevelCompleteCounter = 0;  // keep the rate-us popup out of the way
    }
}

TEST_F(Menus, NextNeverGoesPastTheLastLevel) {
    Play();
    // Level 10 is the last, so Next from there stays on 10 and still goes to the loading screen; 9
    // to 10 and 1 to 2 are ordinary steps.
    for (auto [from, to] : {std::pair{9, 10}, std::pair{10, 10}, std::pair{1, 2}}) {
        UserPrefs::selectedLevel = from;
        M().ChangeState(GS::Gameplay);  // each level is played before it is completed
        Show<LevelCompletePopupEventListener>(GS::LevelCompletePopup).Next();
        EXPECT_EQ(UserPrefs::selectedLevel, to);
        EXPECT_EQ(M().currentGameState, GS::LoadingMenu);
        M().LevelCompleteCounter = 0;
    }
}

TEST_F(Menus, EveryWayOutOfAPopupButResumeStartsOnFoot) {
    struct Way {
        const char* name;
        GS popup;
        // The lambdas capture nothing, so they convert to a plain function pointer. They look the
        // popup up only when called, after ChangeState has shown it.
        void (*leave)(engine::Engine&);
        bool onFoot;
    };
    const Way ways[] = {
        {"pause resume", GS::PausePopup, [](engine::Engine& e) { e.FindFirst<PausePopupEventListener>()->Resume(); }, false},
        {"pause restart", GS::PausePopup, [](engine::Engine& e) { e.FindFirst<PausePopupEventListener>()->Restart(); }, true},
        {"pause home", GS::PausePopup, [](engine::Engine& e) { e.FindFirst<PausePopupEventListener>()->Home(); }, true},
        {"complete next", GS::LevelCompletePopup,
         [](engine::Engine& e) { e.FindFirst<LevelCompletePopupEventListener>()->Next(); }, true},
        {"complete restart", GS::LevelCompletePopup,
         [](engine::Engine& e) { e.FindFirst<LevelCompletePopupEventListener>()->Restart(); }, true},
        {"complete home", GS::LevelCompletePopup,
         [](engine::Engine& e) { e.FindFirst<LevelCompletePopupEventListener>()->Home(); }, true},
        {"fail retry", GS::LevelFailPopup, [](engine::Engine& e) { e.FindFirst<LevelFailEventListener>()->Retry(); }, true},
        {"fail home", GS::LevelFailPopup, [](engine::Engine& e) { e.FindFirst<LevelFailEventListener>()->Home(); }, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Play();
        M().LevelCompleteCounter = 0;
        // Set after Play, so that nothing done while the scene loads can overwrite it. A way out
        // that starts on foot must bring it to 0, while Resume must leave the 2 alone.
        GameplayManager::mode = 2;  // in a car
        M().ChangeState(way.popup);
        way.leave(E());
        EXPECT_EQ(GameplayManager::mode, way.onFoot ? 0 : 2);
        EXPECT_EQ(E().TimeScale(), 1.f);
        Frames(1);
    }
}

TEST_F(Menus, TheLevelCompletePopupSavesOnCloseAndTheFailPopupDoesNot) {
    Play();
    UserPrefs::totalMoney = 777;  // a change made during play, not saved yet
    Show<LevelFailEventListener>(GS::LevelFailPopup).Retry();
    // The preferences are static, so 777 stays in memory through both ways out of the fail popup
    // while the store keeps its old value. The same unsaved amount is then written when the
    // level-complete popup closes, which shows that the popup makes the difference.
    EXPECT_NE(StoredInt("totalMoney"), 777);
    Play();
    M().ChangeState(GS::LevelFailPopup);
    Show<LevelFailEventListener>(GS::LevelFailPopup).Home();
    EXPECT_NE(StoredInt("totalMoney"), 777);
    Frames(1);
    Play();
    Show<LevelCompletePopupEventListener>(GS::LevelCompletePopup).Restart();
    EXPECT_EQ(StoredInt("totalMoney"), 777);
}

TEST_F(Menus, ClosingALevelEndPopupWithSoundOffKeepsAudioPaused) {
    Play();
    UserPrefs::PlaySound = false;
    Show<LevelCompletePopupEventListener>(GS::LevelCompletePopup).Home();
    // Closing the popup restores the audio according to the sound setting, so with sound off it
    // must stay paused.
    EXPECT_TRUE(engine::Audio::Paused());
    Frames(1);
    Play();
    UserPrefs::PlaySound = true;
    M().ChangeState(GS::LevelFailPopup);
    // At 60 frames a second this is about 3.3 s, well past the 2.2 s. Because the game is frozen,
    // the mute has to run on time that ignores the time scale.
    Frames(200);  // frozen: the mute came after 2.2 s
    // Makes sure the audio is paused before Retry, so that the last check shows Retry switching it
    // on and not audio that was never stopped.
    ASSERT_TRUE(engine::Audio::Paused());
    Show<LevelFailEventListener>(GS::LevelFailPopup).Retry();
    EXPECT_FALSE(engine::Audio::Paused());
    EXPECT_EQ(E().TimeScale(), 1.f);
}

TEST_F(Menus, TheMissionControllerRegistersWithTheManagerAndThePopupsFindIt) {
    Play();
    auto* controller = E().FindFirst<GameplayManager>();
    ASSERT_NE(controller, nullptr);
    // Compares pointers, so the manager and both popups must hold the very controller from the
    // loaded scene and not another one or an empty reference.
    EXPECT_EQ(M().gameplaymanager.Get(), controller);
    EXPECT_EQ(Show<LevelFailEventListener>(GS::LevelFailPopup).manager.Get(), controller);
    EXPECT_EQ(Show<LevelCompletePopupEventListener>(GS::LevelCompletePopup).manager.Get(), controller);
}

// ---- advertising requests -------------------------------------------------------------------

TEST_F(Menus, NoNetworkIsReadySoEveryShowRequestFallsThroughAndShowsNothing) {
    auto* ads = E().FindFirst<AdsFacade>();
    ASSERT_NE(ads, nullptr);
    // Starting the game may already have recorded requests, so the test looks only at what is
    // added after this point.
    const std::size_t before = AdRequestLog::Entries().size();
    ads->ShowVideoElseInterstitial();
    ads->ShowVideoElseSecondInterstitial();
    ads->ShowCachedInterstitial();
    const std::vector<AdRequest> all = AdRequestLog::Entries();
    // The first two calls each try the video and then their own interstitial, and the third tries
    // one interstitial only: 2 + 2 + 1 entries, in that order.
    ASSERT_EQ(all.size(), before + 5);
    const std::pair<const char*, const char*> expected[] = {{"ShowVideoElseInterstitial", "video"},
                                                            {"ShowVideoElseInterstitial", "first-interstitial"},
                                                            {"ShowVideoElseSecondInterstitial", "video"},
                                                            {"ShowVideoElseSecondInterstitial", "second-interstitial"},
                                                            {"ShowCachedInterstitial", "third-interstitial"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(all[before + i].request, expected[i].first);
        EXPECT_EQ(all[before + i].network, expected[i].second);
        EXPECT_FALSE(all[before + i].showed);
    }
}

TEST_F(Menus, TheFourthNetworksInterstitialShowsOncePerComponent) {
    auto* fbads = E().FindFirst<InterstitialAdTest>();
    ASSERT_NE(fbads, nullptr);
    // Reports the ad as loaded by hand, since no network does so here. The first show uses it up,
    // and the second is still recorded but shows nothing.
    fbads->OnLoaded();
    fbads->ShowInterstitial();
    fbads->ShowInterstitial();
    const std::vector<AdRequest> all = AdRequestLog::Entries();
    ASSERT_GE(all.size(), 2u);
    EXPECT_TRUE(all[all.size() - 2].showed);
    EXPECT_FALSE(all.back().showed);
    EXPECT_FALSE(fbads->isLoaded);
}

TEST(AdRequests, EachGameStartsWithAnEmptyRecord) {
    // The record is static, so the second run is the one that counts: the first leaves entries
    // behind, and a new engine must not see them.
    for (int run = 0; run < 2; ++run) {
        engine::Engine e{engine::EngineConfig{}};
        EXPECT_TRUE(AdRequestLog::Entries().empty()) << "run " << run;
        e.CreateObject("Ads")->Add<AdsFacade>();
        e.RunFrames(1);
        EXPECT_FALSE(AdRequestLog::Entries().empty());
    }
}

}  // namespace
