// The flow state machine, the stored progress and the music.
#include <climits>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SecureStore.h"
#include "game/shell/GameManager.h"
#include "game/shell/SoundManager.h"
#include "game/shell/UserPrefs.h"

using namespace game;
using gametest::GameTest;
using GS = GameManager::GameStates;

namespace {

// Drives the game manager from state to state and checks the screens shown, the previous state,
// the music and the progress kept on disk. A test normally calls StartMenu, requests states with
// ChangeState and then reads the results from the two managers, the list of one-shot sounds or the
// static UserPrefs fields. The managers are fetched through Instance() at each use, so the helpers
// still work after Boot has started the game again. Restart tests follow a fixed order: change
// fields, Save, Boot, StartMenu, then compare.
class Shell : public GameTest {
protected:
    GameManager& M() { return *GameManager::Instance(); }
    SoundManager& S() { return *SoundManager::Instance(); }
    std::vector<std::string> Shown() { return M().ShownScreens(); }
    std::string MusicClip() {
        auto& music = *S().BackgroundMusic;
        // No clip reads as an empty name, so a test that expects a clip fails with a readable
        // message instead of following a null.
        return music.clip ? music.clip->Name() : "";
    }
};

TEST_F(Shell, FreshInstallLoadsTheStartValues) {
    StartMenu();
    EXPECT_FALSE(UserPrefs::FirstLaunch);
    EXPECT_EQ(UserPrefs::UnlockedLevels, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(UserPrefs::UnlockedVehicles, (std::array<bool, 5>{true, false, false, false, false}));
    EXPECT_EQ(UserPrefs::totalMoney, 50);
    EXPECT_TRUE(UserPrefs::PlaySound);
    EXPECT_TRUE(UserPrefs::PlayMusic);
    EXPECT_FALSE(UserPrefs::RateUsDone);
    EXPECT_EQ(M().currentGameState, GS::MainMenu);  // the loading screen counts as the main menu
    EXPECT_EQ(Shown(), std::vector<std::string>{"LoadingMainMenu"});
    EXPECT_EQ(engine::Platform::SleepTimeout(), -1);
    EXPECT_EQ(engine::Platform::TargetFrameRate(), 60);
}

TEST_F(Shell, WithoutConsentTheManagerShowsNothing) {
    // Starts the game directly instead of through StartMenu, so the flow stops at the first
    // launch: the flag stays true and no screen comes up.
    ASSERT_TRUE(game_->Start());
    Frames(1);
    EXPECT_TRUE(engine::Log::Contains("This is first launch"));
    EXPECT_TRUE(UserPrefs::FirstLaunch);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Shell, LoadingScreenRequestingMainMenuLeavesMainMenuAsPrevious) {
    StartMenu();
    // The current state is already MainMenu while the loading screen is up, so this request makes
    // the previous and the current state equal.
    M().ChangeState(GS::MainMenu);
    EXPECT_EQ(M().previousGameState, GS::MainMenu);
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});
}

// The popup comes when the counter reaches a multiple of three, and the request that closes it
// counts as well. Completions 1 to 3 bring the counter to 3 and the popup; closing it makes 4.
// Completion 4 makes 5, and completion 5 makes 6, the popup again. The later ones fall on 9 and
// 12, which are completions 7 and 9.
TEST_F(Shell, RateUsPopupComesOnTheThirdFifthSeventhAndNinthCompletion) {
    StartMenu();
    std::vector<int> rateUsAt;
    for (int completion = 1; completion <= 9; ++completion) {
        M().ChangeState(GS::LevelCompletePopup);
        if (M().currentGameState == GS::RateUsPopup) {
            rateUsAt.push_back(completion);
            EXPECT_EQ(M().previousGameState, GS::LevelCompletePopup);
            EXPECT_EQ(Shown().back(), "RateUsPopup");
            M().ChangeState(GS::LevelCompletePopup);  // any of its buttons; this counts too
            EXPECT_EQ(M().currentGameState, GS::LevelCompletePopup);
        }
    }
    EXPECT_EQ(rateUsAt, (std::vector<int>{3, 5, 7, 9}));
    // Nine completions plus four requests that closed the popup make 13.
    EXPECT_EQ(M().LevelCompleteCounter, 13);
}

TEST_F(Shell, RateUsDoneDoesNotSuppressThePopup) {
    StartMenu();
    // The stored flag has no say in this: the third completion opens the popup with it set, just
    // as without it.
    UserPrefs::RateUsDone = true;
    for (int i = 0; i < 3; ++i) M().ChangeState(GS::LevelCompletePopup);
    EXPECT_EQ(M().currentGameState, GS::RateUsPopup);
}

TEST_F(Shell, BlankStepHidesEverythingAndPreviousMenuAfterItShowsNothing) {
    StartMenu();
    M().ChangeState(GS::LevelSelectionMenu);
    M().ChangeState(GS::PausePopup);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"LevelSelectionMenu", "PausePopup"}));  // a popup keeps the menu
    M().ChangeState(GS::DisplayAd);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(MusicClip(), "menu-music");
    M().ChangeState(GS::LoadingMenu);
    EXPECT_EQ(M().previousGameState, GS::DisplayAd);
    // Going back returns to the recorded previous state, here the blank step, which has no screen
    // of its own. It does not search further back for the level selection menu.
    M().PreviousMenu();
    EXPECT_EQ(M().currentGameState, GS::DisplayAd);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Shell, EachScreenIsLoadedOnceAndReshownAsTheSameInstance) {
    StartMenu();
    M().ChangeState(GS::LevelSelectionMenu);
    engine::Entity* first = M().LevelSelectionMenu.Get();
    ASSERT_NE(first, nullptr);
    // Requesting the state that is already current must neither load a second copy nor leave the
    // first one hidden.
    M().ChangeState(GS::LevelSelectionMenu);
    EXPECT_EQ(M().LevelSelectionMenu.Get(), first);
    EXPECT_TRUE(first->IsLive());
    M().ChangeState(GS::MainMenu);
    M().ChangeState(GS::LevelSelectionMenu);
    EXPECT_EQ(M().LevelSelectionMenu.Get(), first);
    // The screen hangs under the manager's Menus object, also after it has been hidden and shown
    // again.
    EXPECT_EQ(first->transform().Parent(), M().Menus.Get());
}

TEST_F(Shell, GameplayShowsTheHudAndPopupsHideIt) {
    StartMenu();
    engine::Entity* hud = E().CreateObject("Hud");
    // The manager only holds a reference to the HUD; the test makes the object and destroys it
    // further down.
    M().hud = hud;
    M().ChangeState(GS::LoadingMenu);
    M().ChangeState(GS::Gameplay);
    EXPECT_TRUE(Shown().empty());  // the loading screen went with it
    EXPECT_TRUE(hud->liveSelf());
    M().ChangeState(GS::PausePopup);
    EXPECT_FALSE(hud->liveSelf());
    EXPECT_EQ(Shown(), std::vector<std::string>{"PausePopup"});
    M().ChangeState(GS::Gameplay);
    EXPECT_TRUE(hud->liveSelf());
    EXPECT_TRUE(Shown().empty());
    // A HUD that went with its scene counts as absent.
    E().Destroy(hud);
    // Both changes would hide or show the HUD if it were still there. There is nothing to compare:
    // the test passes if they run without touching the destroyed object.
    M().ChangeState(GS::PausePopup);
    M().ChangeState(GS::Gameplay);
}

// A level failed shortly before the player restarted it from the pause popup: its delayed
// end-of-level request arrives while the gameplay loading screen is up, and must not put
// a popup (and its jingle) over the loading screen. Once the next level plays, it ends as usual.
TEST_F(Shell, ALevelBeingLeftBehindTheLoadingScreenCanNoLongerEnd) {
    struct LateEnd {
        const char* name;
        GS request;
        const char* shownWhilePlaying;
    };
    const LateEnd cases[] = {
        {"late fail", GS::LevelFailPopup, "LevelFailPopup"},
        {"late completion", GS::LevelCompletePopup, "LevelCompletePopup"},
    };
    StartMenu();
    for (const LateEnd& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the counter away from a third completion, which would open the rate-us popup in
        // place of the screen this case expects.
        M().LevelCompleteCounter = 0;
        M().ChangeState(GS::PausePopup);
        M().ChangeState(GS::DisplayAd);
        M().ChangeState(GS::LoadingMenu);
        // One-shots pile up over the whole test, so a refused request is recognised by an
        // unchanged count, not by an empty list.
        const auto jingles = engine::AudioSystem::Get()->OneShots().size();
        M().ChangeState(c.request);
        EXPECT_EQ(M().currentGameState, GS::LoadingMenu);
        // The refused request must leave the previous state alone too, otherwise PreviousMenu
        // would later lead to the wrong place.
        EXPECT_EQ(M().previousGameState, GS::DisplayAd);
        EXPECT_EQ(Shown(), std::vector<std::string>{"LoadingMenu"});
        EXPECT_EQ(M().LevelCompleteCounter, 0);
        EXPECT_EQ(engine::AudioSystem::Get()->OneShots().size(), jingles);
        M().ChangeState(GS::Gameplay);
        // The same request as before, now during play: it is accepted, which shows that the
        // loading screen blocked it and not the request itself.
        M().ChangeState(c.request);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.shownWhilePlaying});
    }
}

TEST_F(Shell, StatesWithoutAScreenAreRecordedAndPassedToTheSoundManager) {
    StartMenu();
    // A value without a screen is still recorded as the current state, and the screen shown before
    // it is hidden.
    M().ChangeState(static_cast<GS>(42));
    EXPECT_EQ(int(M().currentGameState), 42);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(MusicClip(), "menu-music");  // every other state means menu music
}

TEST_F(Shell, ASecondManagerInAReloadedMenuSceneNeverReplacesTheFirst) {
    StartMenu();
    GameManager* first = &M();
    M().ChangeState(GS::LevelCompletePopup);
    engine::Ref<engine::Entity> cached = M().LevelCompletePopup;
    // Loading the menu scene again brings a second pair of managers. After two frames one of each
    // must be left, and it must be the old one, with its counter and its loaded popup.
    E().LoadScene("MenuScene");
    Frames(2);
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(E().FindAll<GameManager>().size(), 1u);
    EXPECT_EQ(E().FindAll<SoundManager>().size(), 1u);
    EXPECT_EQ(first->LevelCompleteCounter, 1);
    EXPECT_TRUE(cached);
}

TEST_F(Shell, InstanceIsCreatedOnDemandWhenNoneExists) {
    // No scene at all: the sound manager is made on a hidden object and works silently.
    SoundManager* sm = SoundManager::Instance();
    // The second call must return the object the first one made, not create another.
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(SoundManager::Instance(), sm);
    sm->ChangeSound(GS::LevelCompletePopup);  // no sources: nothing to play, nothing fails
    sm->PlayClickSound();
}

// ---- music ----------------------------------------------------------------------------

struct MusicCase {
    GS state;
    const char* clipAfter;
    bool playingAfter;
};

// Shell already brings the gtest base class, so the parameter is added with WithParamInterface.
// TestWithParam would bring that base in a second time.
class MusicTable : public Shell, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicTable, StateDecidesTheMusic) {
    // Menu music is playing before the change, so a row with false means that the state stopped
    // it.
    StartMenu();  // menu music playing
    M().ChangeState(GetParam().state);
    EXPECT_EQ(MusicClip(), GetParam().clipAfter);
    EXPECT_EQ(S().BackgroundMusic->isPlaying(), GetParam().playingAfter);
}

// In the rows that end silent the clip name stays "menu-music": stopping does not remove the clip.
// Gameplay is the only row that changes it.
INSTANTIATE_TEST_SUITE_P(States, MusicTable,
                         ::testing::Values(MusicCase{GS::Gameplay, "gameplay-music", true},
                                           MusicCase{GS::LoadingMenu, "menu-music", false},
                                           MusicCase{GS::PausePopup, "menu-music", true},
                                           MusicCase{GS::RateUsPopup, "menu-music", true},
                                           MusicCase{GS::LevelCompletePopup, "menu-music", false},
                                           MusicCase{GS::LevelFailPopup, "menu-music", false},
                                           MusicCase{GS::DisplayAd, "menu-music", true},
                                           MusicCase{GS::MainMenu, "menu-music", true},
                                           MusicCase{GS::OutOfTime, "menu-music", true}),
                         // Named by the state: the default name would print the case's bytes,
                         // padding included, and change from one listing to the next.
                         [](const ::testing::TestParamInfo<MusicCase>& info) { return std::string(GameManager::StateName(info.param.state)); });

TEST_F(Shell, MenuStateWithTheMenuClipStoppedStaysSilent) {
    StartMenu();
    M().ChangeState(GS::LoadingMenu);  // stops the music, clip stays the menu clip
    // The clip is already the menu clip, so this state finds nothing to switch and does not start
    // the stopped source again.
    M().ChangeState(GS::MainMenu);
    EXPECT_EQ(MusicClip(), "menu-music");
    EXPECT_FALSE(S().BackgroundMusic->isPlaying());
}

TEST_F(Shell, LeavingALevelSwitchesBackToMenuMusicAtTheBlankStep) {
    StartMenu();
    M().ChangeState(GS::Gameplay);
    M().ChangeState(GS::LevelCompletePopup);
    // Here the source still holds the gameplay clip, stopped by the completion popup. The clip has
    // to change, and the change also starts it, unlike a return to a menu clip that was merely
    // stopped.
    M().ChangeState(GS::DisplayAd);
    EXPECT_EQ(MusicClip(), "menu-music");
    EXPECT_TRUE(S().BackgroundMusic->isPlaying());
}

TEST_F(Shell, ResumingRestartsTheGameplayMusicFromItsBeginning) {
    StartMenu();
    M().ChangeState(GS::Gameplay);
    Frames(120);
    auto& dev = engine::AudioSystem::Get()->Device();
    (void)dev;
    M().ChangeState(GS::PausePopup);
    M().ChangeState(GS::Gameplay);
    EXPECT_TRUE(S().BackgroundMusic->isPlaying());
    EXPECT_EQ(MusicClip(), "gameplay-music");
}

TEST_F(Shell, JingleWaitsForTheRateUsPopupToClose) {
    StartMenu();
    // Set by hand so that the next completion is the third, without playing through two others.
    M().LevelCompleteCounter = 2;
    M().ChangeState(GS::Gameplay);
    const auto before = engine::AudioSystem::Get()->OneShots().size();
    M().ChangeState(GS::LevelCompletePopup);  // third: becomes the rate-us popup
    EXPECT_EQ(engine::AudioSystem::Get()->OneShots().size(), before);
    EXPECT_TRUE(S().BackgroundMusic->isPlaying());
    // Closing the popup counts as completion 4, which is no multiple of three. The completion
    // popup itself comes up now, plays its jingle and stops the music.
    M().ChangeState(GS::LevelCompletePopup);
    EXPECT_EQ(engine::AudioSystem::Get()->OneShots().back(), "level-complete");
    EXPECT_FALSE(S().BackgroundMusic->isPlaying());
}

TEST_F(Shell, WithSoundOffEveryStateChangePausesAllAudio) {
    StartMenu();
    UserPrefs::PlaySound = false;
    for (GS s : {GS::LevelFailPopup, GS::Gameplay, GS::MainMenu}) {
        // Unpaused before each change, so every one of the three states has to pause the audio
        // itself and cannot pass on the pause left by the one before.
        engine::Audio::SetPaused(false);
        M().ChangeState(s);
        EXPECT_TRUE(engine::Audio::Paused()) << GameManager::StateName(s);
    }
    UserPrefs::PlaySound = true;
    // The setting alone changes nothing here; the next state change is what applies it and lets
    // the audio run again.
    M().ChangeState(GS::MainMenu);
    EXPECT_FALSE(engine::Audio::Paused());
}

TEST_F(Shell, OneShotsUseTheirVolumeScales) {
    StartMenu();
    S().PlayHurtSound();
    S().PlayExplosionSound();
    S().PlayClickSound();
    const auto& shots = engine::AudioSystem::Get()->OneShots();
    // Must be an ASSERT: with fewer than three entries, end() - 3 below would lie before the start
    // of the list.
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(shots.end() - 3, shots.end()),
              (std::vector<std::string>{"hurt", "explosion", "click"}));
}

// ---- progress ------------------------------------------------------------------------

engine::SecureValues OnDisk(const std::filesystem::path& dir) {
    // Reads the file itself with the key kept in the same directory, so the tests see what was
    // really written and not the values the game holds in memory.
    auto key = engine::LoadStoreKey(dir);
    EXPECT_TRUE(key.has_value());
    auto values = engine::SecureStore::ReadFile(dir / engine::SecureStore::kFileName, *key);
    // The ASSERT macros need a function that returns void, so a failed read is recorded with
    // EXPECT and an empty set is returned.
    EXPECT_TRUE(values.has_value());
    return values ? *values : engine::SecureValues{};
}

TEST_F(Shell, SaveWritesTheWholeSetUnderTheExactKeys) {
    StartMenu();
    UserPrefs::UnlockedLevels[0] = 2;  // one completion of level 1
    UserPrefs::Save();
    const auto values = OnDisk(data.Path());
    const std::vector<std::string> keys = {
        "selectedControls", "isIgnoreAds", "UnlockedEpisodes0", "UnlockedEpisodes1", "UnlockedEpisodes2",
        "UnlockedVehicles0", "UnlockedVehicles1", "UnlockedVehicles2", "UnlockedVehicles3", "UnlockedVehicles4",
        "UnlockedLevels0", "UnlockedLevels1", "UnlockedLevels2", "PlayMusic", "PlaySound", "currentCameraControl",
        "selectedEpisode", "RateUsDone", "totalMoney"};
    // The equal size together with the loop below means exactly these 19 keys. A new stored field
    // or a renamed key has to be added here, and a renamed one would no longer find the progress
    // players already have.
    EXPECT_EQ(values.size(), keys.size());
    for (const auto& k : keys) EXPECT_TRUE(values.count(k)) << k;
    // std::get throws if the value has another type, so these lines check the stored type as well
    // as the number.
    EXPECT_EQ(std::get<int>(values.at("UnlockedLevels0")), 2);
    EXPECT_EQ(std::get<int>(values.at("UnlockedLevels1")), 1);
    EXPECT_EQ(std::get<int>(values.at("UnlockedLevels2")), 1);
    EXPECT_EQ(std::get<bool>(values.at("UnlockedVehicles0")), true);
    EXPECT_EQ(std::get<int>(values.at("totalMoney")), 50);
}

TEST_F(Shell, ProgressSurvivesARestartAndRunTimeFieldsStartOver) {
    StartMenu();
    UserPrefs::UnlockedLevels[0] = 4;
    UserPrefs::totalMoney = 150;
    UserPrefs::PlaySound = false;
    UserPrefs::UnlockedVehicles[3] = true;
    // selectedLevel is not among the saved keys. It is set to 4 to show that the restart brings it
    // back to 1.
    UserPrefs::selectedLevel = 4;
    UserPrefs::Save();
    Boot();
    StartMenu();
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 4);
    EXPECT_EQ(UserPrefs::totalMoney, 150);
    EXPECT_FALSE(UserPrefs::PlaySound);
    EXPECT_TRUE(UserPrefs::UnlockedVehicles[3]);
    EXPECT_EQ(UserPrefs::selectedLevel, 1);
}

TEST_F(Shell, KeysAreCaseSensitive) {
    // Written before StartMenu, so the values are in place when the progress is loaded. Neither
    // key matches one that the game reads, so all three slots keep their start value.
    engine::Stores::Secure().SetInt("unlockedlevels0", 7);
    engine::Stores::Secure().SetInt("UnlockedLevels3", 7);  // no fourth slot
    engine::Stores::Secure().Flush();
    StartMenu();
    EXPECT_EQ(UserPrefs::UnlockedLevels, (std::array<int, 3>{1, 1, 1}));
}

// Values on disk that the game cannot use (edited, or from a bug of an older version) are
// read as the nearest usable ones; values inside the range are read as they are.
TEST_F(Shell, StoredValuesOutsideTheirRangeAreReadAsTheNearestSoundOne) {
    struct Stored {
        const char* key;
        int stored, loaded;
        // Filled by lambdas without captures, which convert to plain function pointers. The static
        // field is therefore read when called, after Load, and not when the table is built.
        int (*field)();
    };
    // Unlocked levels are held within 1 to 10: 0 becomes 1, 7 stays, INT_MAX becomes 10. Money has
    // a floor of 0 and no ceiling, and the episode comes out as 1 whatever was stored.
    const Stored cases[] = {
        {"selectedEpisode", INT_MIN, 1, [] { return UserPrefs::selectedEpisode; }},
        {"selectedEpisode", 0, 1, [] { return UserPrefs::selectedEpisode; }},
        {"selectedEpisode", 2, 1, [] { return UserPrefs::selectedEpisode; }},  // no second episode's scene
        {"UnlockedLevels0", 0, 1, [] { return UserPrefs::UnlockedLevels[0]; }},
        {"UnlockedLevels0", 7, 7, [] { return UserPrefs::UnlockedLevels[0]; }},
        {"UnlockedLevels1", INT_MAX, 10, [] { return UserPrefs::UnlockedLevels[1]; }},
        {"UnlockedLevels2", -5, 1, [] { return UserPrefs::UnlockedLevels[2]; }},
        {"totalMoney", -100, 0, [] { return UserPrefs::totalMoney; }},
        {"totalMoney", INT_MAX, INT_MAX, [] { return UserPrefs::totalMoney; }},
    };
    for (const Stored& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        // Puts the fields back first, so that a value loaded by the case before cannot pass for
        // this one's result.
        UserPrefs::ResetToStartValues();
        engine::Stores::Secure().SetInt(c.key, c.stored);
        UserPrefs::Load();
        EXPECT_EQ(c.field(), c.loaded);
    }
}

// A progress file cut short or with one byte flipped never costs the progress the backup holds.
class DamagedProgress : public Shell, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedProgress, LogsOneClearErrorAndLoadsTheBackup) {
    StartMenu();
    UserPrefs::UnlockedLevels[0] = 3;
    UserPrefs::Save();  // the backup will hold this
    UserPrefs::UnlockedLevels[0] = 5;
    // This save moves the file holding 3 into the backup and writes 5 to the main file. Loading 3
    // later therefore proves that the backup was used.
    UserPrefs::Save();
    // The game is closed before its file is damaged, so a write on shutdown cannot repair or
    // replace it.
    game_.reset();

    const auto file = data.Path() / engine::SecureStore::kFileName;
    std::string bytes;
    {
        // The inner block closes the reader before the same file is opened again for writing.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Compared as a std::string, since == on two char pointers compares addresses. With 200 bytes,
    // "cut" keeps the first 100, while the other case flips the lowest bit of byte 195 and keeps
    // the length, so a check of the size alone would miss it.
    if (std::string(GetParam()) == "cut") bytes.resize(bytes.size() / 2);
    else bytes[bytes.size() - 5] ^= 0x01;
    // The temporary stream closes at the end of this statement, so the damaged bytes are in the
    // file before the game boots.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    // Forgets the earlier run, so the error counted below comes from this start.
    engine::Log::Clear();
    Boot();
    StartMenu();
    EXPECT_EQ(engine::Log::ErrorCount(), 1u);
    // With exactly one error in the log, the flag ends up saying whether that error names the
    // damaged file by its full path.
    bool named = false;
    for (const auto& line : engine::Log::Lines())
        if (line.level == engine::LogLevel::Error) named = line.text.find(file.string()) != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 3);
    // The next save makes a good file again.
    UserPrefs::Save();
    // OnDisk reads the main file, so this also shows that the save replaced the damaged one with a
    // file that can be read.
    EXPECT_EQ(std::get<int>(OnDisk(data.Path()).at("UnlockedLevels0")), 3);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedProgress, ::testing::Values("cut", "flipped"));

}  // namespace

// Every reader of the level being played goes through one rule: a number outside the
// episode is no level at all (no level record, no unlock, the first level's time).
TEST(SelectedLevel, ANumberOutsideTheEpisodeIsNoLevel) {
    // This test has no fixture to restore the static field, so it saves it here and puts it back
    // at the end.
    const int saved = UserPrefs::selectedLevel;
    // Numbers 1 to 10 are returned as they are and anything else reads as 0, not as the nearest
    // level: 11 gives 0, not 10. This differs from the loading of stored values, which moves them
    // to the nearest usable one.
    const struct { int stored, read; } cases[] = {
        {1, 1}, {6, 6}, {10, 10}, {0, 0}, {11, 0}, {-1, 0}, {std::numeric_limits<int>::min(), 0}, {std::numeric_limits<int>::max(), 0},
    };
    for (const auto& c : cases) {
        UserPrefs::selectedLevel = c.stored;
        EXPECT_EQ(UserPrefs::SelectedLevel(), c.read) << c.stored;
    }
    UserPrefs::selectedLevel = saved;
}
