// The player's side of the mission: finish lines, crashes and their respawn or failure,
// the level unlock, the delayed popups, the hook reactions to hits and death, and the
// player manager's spawning, input switch and hiding around vehicle rides.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Dormant.h"
#include "GameFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/platform/Stores.h"
#include "engine/render/MeshDrawer.h"
#include "engine/ui/UiSystem.h"
#include "game/GameHooks.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/gameplay/PlayerManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/CarBlast.h"
#include "packages/character/CameraController.h"
#include "packages/character/CameraMonitor.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/CharacterIK.h"
#include "packages/character/ImageFader.h"
#include "packages/character/ObjectEvents.h"
#include "packages/character/Scheduler.h"
#include "packages/character/SpeedChange.h"

namespace {

using engine::Vec3;
using game::GameManager;
using game::UserPrefs;
using GS = GameManager::GameStates;

// A headless engine with physics, a game-wide manager that never runs its own start-up
// (only the state requests made to it), and a mission controller and HUD that never run
// either, so only the player's own components act.
class game_Player : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        // The popups save the progress when they close: keep it in memory, out of any
        // data folder an earlier case left open.
        engine::Stores::Close();
        // Progress and mode are static and outlive any engine, so values from an earlier test
        // would leak into this one without the reset.
        UserPrefs::ResetToStartValues();
        game::GameplayManager::mode = 0;
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::Input>());
        engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        // Runs for each test without stacking up reactions, because a repeated install adds no
        // second subscription.
        game::InstallPlayerHooks();

        gm = Dormant<GameManager>("GameManager");
        manager = Dormant<game::GameplayManager>("GameplayManager");
        hud = Dormant<game::HudMenuEventListener>("Hud");
        manager->hud = hud;
    }
    void TearDown() override {
        // Destroying the engine takes the whole scene with it, so the raw pointers of this fixture
        // are dead from here on. The static progress is reset afterwards, when no component is
        // left to change it.
        engine_.reset();
        UserPrefs::ResetToStartValues();
    }

    engine::Engine& E() { return *engine_; }
    // Frames of `dt` seconds until `seconds` of game time have passed.
    void Seconds(float seconds, float dt = 0.01f) {
        // Adding 0.5 rounds to the nearest frame count. A float division such as 0.27 / 0.01 can
        // land just below 27, and plain truncation would then lose a frame. The count is fixed
        // beforehand, so the loop also ends when the time scale is 0 and game time stands still.
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) E().Step(dt);
    }

    template <class T>
    T* Dormant(const std::string& name) {
        // The qualified name is needed because inside this class the plain name means this member.
        return gametest::Dormant<T>(E(), name);
    }

    std::shared_ptr<engine::AnimatorController> Controller() {
        auto c = E().LoadAsset<engine::AnimatorController>("anim/ThirdPersonCharacter.json");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_NE(c, nullptr);
        return c;
    }

    // The player stand-in: tagged "Player", a capsule on a body, an animator, health, a
    // switched-off blow-up, the event handler with a briefcase and an arrow.
    engine::Entity* Player(Vec3 position = {0, 3, 0}) {
        engine::Entity* p = E().CreateObject("Player");
        // The object stays switched off while it is put together, so its components do not start
        // before the controller, briefcase and arrow are assigned. Switching it on at the end
        // releases them all at once.
        p->SetLive(false);
        p->tag = "Player";
        p->transform().SetPosition(position);
        body = p->Add<engine::Body>();
        // Locked rotation keeps contacts from tipping the capsule over, so facing changes only
        // when code sets it.
        body->locks = engine::AxisLocks::Rotate;
        auto* capsule = p->Add<engine::CapsuleShape>();
        // Half of the 1.8 height equals the 0.9 offset, so the capsule's bottom lies exactly at
        // the object's origin and a position of y = 0 means standing on a floor at 0.
        capsule->center = {0, 0.9f, 0};
        capsule->height = 1.8f;
        capsule->radius = 0.3f;
        p->Add<engine::Animator>()->SetController(Controller());
        health = p->Add<character::CharacterHealth>();
        p->Add<character::SpeedChange>();
        blast = p->Add<game::CarBlast>();
        // Off from the start, so that finding it enabled later proves that a crash failure
        // switched it on.
        blast->SetEnabled(false);
        peh = p->Add<game::PlayerEventHandler>();
        peh->manager = manager;
        briefcase = E().CreateObject("Briefcase", p);
        arrow = E().CreateObject("Arrow", p);
        peh->briefcase = briefcase;
        peh->arrow = arrow;
        p->SetLive(true);
        // The fixture remembers only the latest player. A second call replaces player, body, peh
        // and the other pointers set here.
        player = p;
        return p;
    }
    // The box is centred on `position`: with y = -0.5 and a height of 1 its top face lies at 0.
    // The tag doubles as the object's name, and the player's handler reacts to it.
    engine::Entity* Volume(const std::string& tag, Vec3 position, Vec3 size, bool trigger) {
        engine::Entity* o = E().CreateObject(tag);
        o->tag = tag;
        o->transform().SetPosition(position);
        auto* box = o->Add<engine::BoxShape>();
        box->size = size;
        box->isTrigger = trigger;
        return o;
    }
    // The notification of the player's collider starting to touch `other`.
    void Touch(engine::Entity* other) {
        // Calls the handler directly instead of waiting for physics, so a case can choose the
        // exact moment of a touch. The player need not be anywhere near `other`.
        engine::Collision c;
        c.entity = other;
        c.collider = other->Get<engine::Collider>();
        peh->OnTouchStart(c);
    }
    // Runs frames until the brakes come on (the first reaction to a crash or a finish);
    // false if they do not within `limit` seconds.
    bool UntilBraked(float limit) {
        for (int i = 0; i < static_cast<int>(limit / 0.01f); ++i) {
            // The check comes before the step, so a player who is already braked costs no frame,
            // and the last return covers the final step. The exact comparison works because 1.5
            // has an exact float representation. A limit of 2 s gives about 200 tries.
            if (body->drag == 1.5f) return true;
            E().Step(0.01f);
        }
        return body->drag == 1.5f;
    }
    GS State() const { return gm->currentGameState; }

    // Owns the scene. The pointers below only refer into it and are valid until it is reset.
    std::unique_ptr<engine::Engine> engine_;
    GameManager* gm = nullptr;
    game::GameplayManager* manager = nullptr;
    game::HudMenuEventListener* hud = nullptr;
    engine::Entity* player = nullptr;
    engine::Body* body = nullptr;
    character::CharacterHealth* health = nullptr;
    game::CarBlast* blast = nullptr;
    game::PlayerEventHandler* peh = nullptr;
    engine::Entity* briefcase = nullptr;
    engine::Entity* arrow = nullptr;
};

}  // namespace

namespace {

// ---- the event handler -------------------------------------------------------------------

TEST_F(game_Player, StartHidesTheBriefcaseAndTakesTheSpeedChangeAbility) {
    Player();
    // The components start during this first frame, so neither the hiding nor the lookup can be
    // seen before it.
    E().Step(0.01f);
    EXPECT_FALSE(briefcase->liveSelf());
    EXPECT_EQ(peh->speedChange.Get(), player->Get<character::SpeedChange>());
    EXPECT_FALSE(peh->isLevelFinished);
}

struct UnlockCase {
    int episode, level, unlockedBefore, unlockedAfter;
};

TEST_F(game_Player, CompletingOnlyTheFurthestOpenLevelUnlocksTheNextUpToTheLast) {
    // The count in unlockedBefore is given to all three episodes, so a write to the wrong one
    // shows up. For {1, 3, 3, 4} the list goes from 3, 3, 3 to 4, 3, 3.
    const UnlockCase cases[] = {
        {1, 3, 3, 4},    // the furthest open level
        {1, 2, 4, 4},    // a replay of an earlier level
        {1, 10, 10, 10}, // the last level
        {1, 9, 9, 10},
        {1, 1, 1, 2},
        {2, 5, 5, 6},    // the episode's own entry
        {0, 3, 3, 3},    // an episode outside the table unlocks nothing and writes nothing
        {4, 3, 3, 3},
        {INT_MIN, 3, 3, 3},  // no episode lies below the smallest int
    };
    for (const UnlockCase& c : cases) {
        SCOPED_TRACE("episode " + std::to_string(c.episode) + " level " + std::to_string(c.level));
        // Reset for each row, so nothing from the previous win carries over.
        UserPrefs::ResetToStartValues();
        UserPrefs::UnlockedLevels = {c.unlockedBefore, c.unlockedBefore, c.unlockedBefore};
        UserPrefs::selectedEpisode = c.episode;
        UserPrefs::selectedLevel = c.level;
        Player();
        E().Step(0.01f);
        peh->LevelComplete();
        // Episode 2 maps to index 1. An episode outside 1 to 3 falls back to index 0 merely to
        // have a valid slot to look at. The range test comes first because INT_MIN - 1 would
        // overflow.
        const std::size_t at = c.episode >= 1 && c.episode <= 3 ? std::size_t(c.episode - 1) : 0;
        EXPECT_EQ(UserPrefs::UnlockedLevels[at], c.unlockedAfter);
        for (std::size_t i = 0; i < 3; ++i) {
            // For an episode outside the table this holds for all three slots, including index 0.
            if (i != at || c.episode < 1 || c.episode > 3) {
                EXPECT_EQ(UserPrefs::UnlockedLevels[i], c.unlockedBefore) << i;
            }
        }
        // A second report of the same win unlocks nothing more.
        peh->LevelComplete();
        EXPECT_EQ(UserPrefs::UnlockedLevels[at], c.unlockedAfter);
        // The finished flag sits on the handler and blocks a further win, so each row needs a new
        // player.
        E().Destroy(player);
        E().Step(0.01f);
    }
}

// The level opened by a win is on disk the moment the level is won, long before the popup
// that closes it: a game swiped away at the popup keeps it.
TEST_F(game_Player, AWinIsStoredTheMomentTheLevelIsWon) {
    gametest::TempDir dir;
    // The set-up closed the stores, so this case opens its own on a temporary folder.
    ASSERT_TRUE(engine::Stores::Open(dir.Path()));
    UserPrefs::UnlockedLevels = {4, 1, 1};
    UserPrefs::selectedLevel = 4;
    UserPrefs::totalMoney = 350;
    Player();
    E().Step(0.01f);
    peh->LevelComplete();
    // Closing and reopening makes the reads below come from the folder, not from the static
    // values, and the -1 defaults would reveal a missing key.
    engine::Stores::Close();
    ASSERT_TRUE(engine::Stores::Open(dir.Path()));
    EXPECT_EQ(engine::Stores::Secure().GetInt("UnlockedLevels0", -1), 5);
    // The money is written along with the unlocked level, although the win itself did not change
    // it.
    EXPECT_EQ(engine::Stores::Secure().GetInt("totalMoney", -1), 350);
    engine::Stores::Close();
}

TEST_F(game_Player, ACrashInLevelTwoPutsThePlayerBackAndTheLevelGoesOn) {
    UserPrefs::selectedLevel = 2;
    UserPrefs::respawnPosition = {20, 1, 5};
    UserPrefs::respawnRotation = glm::angleAxis(glm::radians(90.f), engine::kUp);
    // Something to land on at the respawn point. Without it the player would keep falling through
    // the waits that follow.
    Volume("Floor", {20, -0.5f, 5}, {10, 1, 10}, false);
    Volume("Crash", {0, -0.5f, 0}, {4, 1, 4}, false);
    Player({0, 1, 0});
    // The player drops onto the crash object; the touch brakes it at once.
    ASSERT_TRUE(UntilBraked(2.f)) << "no crash reported";
    // The brake marks the moment of the touch, and all the waits below are counted from here.
    const double crashedAt = E().Time();
    Seconds(0.27f);
    // The respawn point lies 20 units away, so a distance above 10 means that the player has not
    // been moved yet.
    EXPECT_GT(glm::distance(player->transform().position(), UserPrefs::respawnPosition), 10.f) << "moved too early";
    Seconds(0.05f);
    // Confirms that 27 plus 5 frames really added up to 0.32 s, give or take one frame. The move
    // is thereby pinned between 0.27 s and 0.32 s after the crash.
    EXPECT_NEAR(E().Time() - crashedAt, 0.32, 0.011);
    EXPECT_NEAR(player->transform().position().x, 20.f, 0.05f);
    EXPECT_NEAR(player->transform().position().z, 5.f, 0.05f);
    // A turn of 90 degrees about the up axis makes the player face +x, so the stored rotation was
    // applied along with the position.
    EXPECT_GT(glm::dot(player->transform().forward(), Vec3(1, 0, 0)), 0.99f);
    EXPECT_FLOAT_EQ(body->drag, 1.5f) << "still braked";
    // Adds up to 0.78 s since the crash, and the next wait to 0.84 s, so the drag release has to
    // fall between the two.
    Seconds(0.46f);
    EXPECT_FLOAT_EQ(body->drag, 1.5f) << "released too early";
    Seconds(0.06f);
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    // The level goes on: nothing finished, nothing requested, the player still in play.
    EXPECT_FALSE(peh->isLevelFinished);
    // Longer than the two seconds after which a failed level asks for its popup, so a failure
    // started by mistake would show up here.
    Seconds(2.5f);
    EXPECT_EQ(State(), GS::None);
    EXPECT_TRUE(player->liveSelf());
    EXPECT_FALSE(blast->enabled());
}

TEST_F(game_Player, TwoQuickCrashesStartTwoRespawns) {
    UserPrefs::selectedLevel = 1;
    UserPrefs::respawnPosition = {0, 50, 0};
    UserPrefs::respawnRotation = engine::Quat(1, 0, 0, 0);
    engine::Entity* crash = Volume("Crash", {30, 0, 0}, {1, 1, 1}, false);
    Player({10, 50, 10});
    // Without gravity the position changes through the teleports alone, so each respawn can be
    // recognised by where the player is.
    body->useGravity = false;
    E().Step(0.01f);
    Touch(crash);
    Seconds(0.1f);
    Touch(crash);
    Seconds(0.25f);  // 0.35 s after the first: it put the player back
    // An ASSERT, because the second half proves nothing unless the first respawn has already
    // happened.
    ASSERT_NEAR(player->transform().position().x, 0.f, 1e-4f);
    player->transform().SetPosition({-10, 50, -10});  // walks away again
    Seconds(0.1f);   // 0.35 s after the second: it puts the player back too
    EXPECT_NEAR(player->transform().position().x, 0.f, 1e-4f);
    EXPECT_NEAR(player->transform().position().z, 0.f, 1e-4f);
    // It is 0.75 s since the second crash, so the zero drag comes from the first crash's own
    // release. The second does not hold the brake any longer.
    Seconds(0.4f);   // 0.85 s after the first: its drag release
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    EXPECT_FALSE(peh->isLevelFinished);
}

// Level 2 would respawn on a crash, level 3 would fail; after the finish neither does.
class game_PlayerAfterFinish : public game_Player, public ::testing::WithParamInterface<int> {};

TEST_P(game_PlayerAfterFinish, ACrashAfterTheFinishLineChangesNothing) {
    const int level = GetParam();
    UserPrefs::selectedLevel = level;
    // The selected level is also the furthest open one, so crossing the line has to open the next:
    // 2 becomes 3, and 3 becomes 4.
    UserPrefs::UnlockedLevels = {level, 1, 1};
    UserPrefs::respawnPosition = {0, 40, 0};
    engine::Entity* crash = Volume("Crash", {30, 0, 0}, {1, 1, 1}, false);
    // The finish line is a trigger volume the player is dropped into.
    Volume("FinishLine", {10, 10, 10}, {4, 4, 4}, true);
    Player({10, 10, 10});
    body->useGravity = false;
    ASSERT_TRUE(UntilBraked(0.5f)) << "finish line not reached";
    EXPECT_TRUE(peh->isLevelFinished);
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], level + 1);
    body->drag = 3;  // so a second brake would show
    Touch(crash);
    EXPECT_FLOAT_EQ(body->drag, 3.f);
    EXPECT_FALSE(blast->enabled());
    // Far past the 0.3 s or so that a respawn takes, so a respawn started by the late crash would
    // have moved the player to x = 0.
    Seconds(1.f);
    EXPECT_NEAR(player->transform().position().x, 10.f, 1e-3f) << "no respawn";
    // Makes 3.6 s since the finish. The popup must be the one for completion, although for level 3
    // a crash failure would have asked for its own after 2 s.
    Seconds(2.6f);
    EXPECT_EQ(State(), GS::LevelCompletePopup);
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], level + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, game_PlayerAfterFinish, ::testing::Values(2, 3));

TEST_F(game_Player, ACrashFromLevelThreeOnFailsAndBlowsUp) {
    UserPrefs::selectedLevel = 3;
    UserPrefs::UnlockedLevels = {3, 1, 1};
    engine::Entity* crash = Volume("Crash", {30, 0, 0}, {1, 1, 1}, false);
    Player();
    body->useGravity = false;
    E().Step(0.01f);
    Touch(crash);
    EXPECT_TRUE(peh->isLevelFinished);
    EXPECT_FLOAT_EQ(body->drag, 1.5f);
    EXPECT_TRUE(blast->enabled());
    // The two waits bracket the two-second delay: nothing is requested at 1.95 s, and the popup
    // has been at 2.05 s.
    Seconds(1.95f);
    EXPECT_EQ(State(), GS::None);
    EXPECT_TRUE(player->liveSelf());
    Seconds(0.1f);
    EXPECT_EQ(State(), GS::LevelFailPopup);
    EXPECT_FALSE(player->liveSelf()) << "the player is switched off with the request";
    // A failure leaves the unlocked level as it was, although the furthest open level was being
    // played.
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 3);
}

TEST_F(game_Player, TheFinishLineAfterACrashFailureChangesNothing) {
    UserPrefs::selectedLevel = 3;
    UserPrefs::UnlockedLevels = {3, 1, 1};
    engine::Entity* crash = Volume("Crash", {30, 0, 0}, {1, 1, 1}, false);
    Volume("FinishLine", {0, 3, 0}, {4, 4, 4}, true);
    // The finish volume spans heights 1 to 5. Starting at 20 keeps the player out of it until the
    // crash has been reported.
    Player({0, 20, 0});
    body->useGravity = false;
    E().Step(0.01f);
    Touch(crash);
    player->transform().SetPosition({0, 3, 0});  // into the finish line
    Seconds(0.2f);
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 3);
    peh->LevelComplete();  // the mission controller's report changes nothing either
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 3);
    Seconds(2.f);
    EXPECT_EQ(State(), GS::LevelFailPopup);
    // Now 4.2 s since the failure, more than the 3.5 s a completion takes, so a completion queued
    // by the finish line or the direct report would have replaced the state.
    Seconds(2.f);
    EXPECT_EQ(State(), GS::LevelFailPopup) << "no completion request follows";
    EXPECT_EQ(gm->LevelCompleteCounter, 0);
}

TEST_F(game_Player, CompletionRequestsItsPopupThreeAndAHalfSecondsLaterAndHidesTheHud) {
    UserPrefs::selectedLevel = 4;
    UserPrefs::UnlockedLevels = {4, 1, 1};
    Player();
    body->useGravity = false;
    E().Step(0.01f);
    peh->LevelComplete();
    EXPECT_FLOAT_EQ(body->drag, 1.5f);
    // Stops just short of the 3.5 s delay. The next 0.1 s crosses it, and the state, the HUD and
    // the player all change with the request.
    Seconds(3.45f);
    EXPECT_EQ(State(), GS::None);
    EXPECT_TRUE(hud->entity().liveSelf());
    Seconds(0.1f);
    EXPECT_EQ(State(), GS::LevelCompletePopup);
    EXPECT_FALSE(hud->entity().liveSelf());
    EXPECT_FALSE(player->liveSelf());
    EXPECT_EQ(UserPrefs::UnlockedLevels[0], 5);
}

TEST_F(game_Player, TheDelayedRequestsStandStillWhileTheGameIsFrozen) {
    Player();
    E().Step(0.01f);
    peh->LevelFailed();
    // Frozen straight after the failure, so practically the whole delay is still to run. The 500
    // frames that follow must not shorten it, and the full two seconds are needed once time runs
    // again.
    E().SetTimeScale(0);
    Seconds(5.f);
    EXPECT_EQ(State(), GS::None);
    E().SetTimeScale(1);
    Seconds(2.05f);
    EXPECT_EQ(State(), GS::LevelFailPopup);
}

TEST_F(game_Player, ReachingTheDestinationHidesItAndTheArrow) {
    engine::Entity* destination = Volume("Destination", {0, 3, 0}, {4, 4, 4}, true);
    // Starts above the volume, which reaches up to height 5, so the arrow can be seen live before
    // the destination is touched.
    Player({0, 20, 0});
    body->useGravity = false;
    E().Step(0.01f);
    EXPECT_TRUE(arrow->liveSelf());
    player->transform().SetPosition({0, 3, 0});
    Seconds(0.1f);
    EXPECT_FALSE(destination->liveSelf());
    EXPECT_FALSE(arrow->liveSelf());
    EXPECT_FALSE(peh->isLevelFinished) << "a destination is not a finish line";
}

// ---- the character package's hook points ---------------------------------------------------

TEST_F(game_Player, AHitOnThePlayerPlaysHurtAndOnOthersNothing) {
    Player();
    engine::Entity* other = E().CreateObject("Other");
    other->tag = "Enemy";
    auto* otherAnim = other->Add<engine::Animator>();
    // The same controller as the player's, so the hurt state exists here too and its absence below
    // means that the hit was ignored for this character.
    otherAnim->SetController(Controller());
    other->Add<character::CharacterHealth>();
    E().Step(0.01f);
    health->Damage(10);
    EXPECT_EQ(player->Get<engine::Animator>()->GetCurrentAnimatorStateInfo(0).shortName, "Hurt");
    other->Get<character::CharacterHealth>()->Damage(10);
    EXPECT_NE(otherAnim->GetCurrentAnimatorStateInfo(0).shortName, "Hurt");
    EXPECT_FALSE(peh->isLevelFinished);
}

TEST_F(game_Player, ThePlayersDeathFailsTheLevelWithoutTheBlowUp) {
    // From level 3 on a crash switches the blow-up on, so a level in that range shows that death
    // takes a different path.
    UserPrefs::selectedLevel = 5;
    Player();
    body->useGravity = false;
    E().Step(0.01f);
    health->Kill();
    EXPECT_TRUE(peh->isLevelFinished);
    EXPECT_FLOAT_EQ(body->drag, 1.5f);
    EXPECT_FALSE(blast->enabled());
    Seconds(2.05f);
    EXPECT_EQ(State(), GS::LevelFailPopup);
}

TEST_F(game_Player, InstallingTheHooksTwiceSubscribesOnce) {
    // Both installers have now run at least once, which makes these counts a proper baseline. Any
    // growth afterwards would mean that a hit or a death is handled twice.
    game::InstallGameHooks();
    const std::size_t damage = character::Hooks::BeforeDamage().Count();
    const std::size_t died = character::Hooks::Died().Count();
    game::InstallPlayerHooks();
    game::InstallGameHooks();
    EXPECT_EQ(character::Hooks::BeforeDamage().Count(), damage);
    EXPECT_EQ(character::Hooks::Died().Count(), died);
}

// ---- the player manager --------------------------------------------------------------------

class game_PlayerManager : public game_Player {
protected:
    // The base set-up has to come first, because it creates the engine that the floor, the manager
    // and the template need.
    void SetUp() override {
        game_Player::SetUp();
        Volume("Floor", {0, -0.5f, 0}, {200, 1, 200}, false);
        pm = E().CreateObject("PlayerManager")->Add<game::PlayerManager>();
        hero = E().LoadTemplate("Characters/Hero");
        ASSERT_NE(hero, nullptr) << E().LastLoadError();
    }
    // Places a copy of the camera rig in the scene. It has to run before SpawnPlayer, which stops
    // its set-up when no CameraController is found. A failed ASSERT in here leaves only this
    // function, not the calling test, and cam and scheduler then stay null.
    void Rig() {
        engine::Entity* t = E().LoadTemplate("Characters/CameraRig");
        ASSERT_NE(t, nullptr) << E().LastLoadError();
        rig = E().Copy(t, {0, 2, -4}, engine::Quat(1, 0, 0, 0));
        cam = rig->Get<character::CameraController>();
        scheduler = rig->Get<character::Scheduler>();
    }
    // Degrees about the up axis: 0 faces +z, 90 faces +x and -90 faces -x.
    static engine::Quat Yaw(float deg) { return glm::angleAxis(glm::radians(deg), engine::kUp); }

    game::PlayerManager* pm = nullptr;
    engine::Entity* hero = nullptr;
    engine::Entity* rig = nullptr;
    character::CameraController* cam = nullptr;
    character::Scheduler* scheduler = nullptr;
};

TEST_F(game_PlayerManager, WithoutTheCameraRigTheSetUpStopsAndTheManagerSwitchesOff) {
    engine::Entity* p = pm->SpawnPlayer(hero, {3, 0, 4}, Yaw(30));
    ASSERT_NE(p, nullptr) << "the character stays as created";
    // The manager creates its own character and leaves the template alone.
    EXPECT_NE(p, hero);
    EXPECT_EQ(pm->Player(), p);
    EXPECT_NEAR(glm::distance(p->transform().position(), Vec3(3, 0, 4)), 0.f, 1e-4f);
    EXPECT_TRUE(engine::Log::Contains("Error: Unable to find the CameraController."));
    // The missing rig costs the manager its enabled state, yet the character it has already
    // created is kept and still returned by Player().
    EXPECT_FALSE(pm->enabled());
}

TEST_F(game_PlayerManager, SpawningHooksTheRigToTheNewCharacter) {
    Rig();
    E().Step(0.01f);
    // Read after the rig's first frame, so a refresh done while starting up does not count towards
    // the one expected from spawning.
    const int refreshes = scheduler->refreshes;
    // Switched off on purpose, so that finding it enabled afterwards is the work of SpawnPlayer.
    cam->SetEnabled(false);
    engine::Entity* p = pm->SpawnPlayer(hero, {3, 0, 4}, Yaw(90));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(pm->enabled());
    EXPECT_TRUE(p->liveSelf());
    EXPECT_EQ(p->transform().Parent(), nullptr);
    EXPECT_TRUE(cam->enabled());
    EXPECT_EQ(cam->character.Get(), p);
    EXPECT_EQ(rig->Get<character::CameraMonitor>()->character.Get(), p);
    // The death anchor and the fade transform are the animator's head and chest bones.
    auto* animator = p->Get<engine::Animator>();
    // Stops here if the bone is missing, because the next line dereferences it.
    ASSERT_NE(animator->Bone(engine::HumanBone::Head), nullptr);
    EXPECT_EQ(cam->deathAnchor.Get(), &animator->Bone(engine::HumanBone::Head)->GetObject());
    EXPECT_EQ(cam->fadeTransform.Get(), &animator->Bone(engine::HumanBone::Chest)->GetObject());
    EXPECT_EQ(cam->deathAnchor->name, "Head");
    EXPECT_EQ(cam->fadeTransform->name, "Chest");
    EXPECT_EQ(scheduler->refreshes, refreshes + 1);
    EXPECT_TRUE(p->Get<character::CharacterIK>()->instantMove);
    EXPECT_NEAR(glm::distance(p->transform().position(), Vec3(3, 0, 4)), 0.f, 1e-4f);
    EXPECT_GT(glm::dot(p->transform().forward(), Vec3(1, 0, 0)), 0.99f);
    // The camera jumped behind the character at once.
    EXPECT_LT(cam->transform().position().x, 3.f);

    // Respawning switches the same character off and sets it up again elsewhere.
    pm->RespawnPlayer({-5, 0, 0}, Yaw(0));
    // The same pointer as before: respawning moves the existing character and does not create
    // another.
    EXPECT_EQ(pm->Player(), p);
    EXPECT_TRUE(p->liveSelf());
    EXPECT_NEAR(glm::distance(p->transform().position(), Vec3(-5, 0, 0)), 0.f, 1e-4f);
    EXPECT_EQ(cam->character.Get(), p);
}

TEST_F(game_PlayerManager, InputInAVehicleStaysOffWhateverIsAsked) {
    Rig();
    engine::Entity* p = pm->SpawnPlayer(hero, {0, 0, 0}, Yaw(0));
    std::vector<bool> raised;
    // The callback writes into the local vector through a reference, so it must be unregistered
    // before the vector goes out of scope.
    const auto token = character::ObjectEvents::Register<bool>(p, character::kAllowGameplayInput, [&](bool v) { raised.push_back(v); });
    struct Case {
        bool inCar, status, expected;
    };
    // Input comes on in just one of the four combinations: not in a car and asked for. Asking for
    // it while in a car still yields false.
    for (const Case c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}, Case{true, false, false}}) {
        raised.clear();
        pm->isPlayerInCar = c.inCar;
        pm->EnablePlayerInput(c.status);
        // Exactly one event per call, also when the answer is the same as last time, as in the
        // last two rows.
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], c.expected) << "in car " << c.inCar << ", asked " << c.status;
        EXPECT_EQ(p->Get<character::CharacterController>()->allowGameplayInput, c.expected);
    }
    character::ObjectEvents::Unregister(token);
}

TEST_F(game_PlayerManager, HidingInAVehicleAndComingOutAgain) {
    Rig();
    // The manager's fader is assigned by hand. The check after getting out reads its fading state
    // through this field.
    pm->m_ImageFader = rig->Get<character::ImageFader>();
    engine::Entity* p = pm->SpawnPlayer(hero, {0, 0, 0}, Yaw(0));
    // A carried part outside the model (the jetpack) with its own mesh.
    engine::Entity* pack = E().CreateObject("Jetpack", p);
    auto* packMesh = pack->Add<engine::MeshDrawer>();
    Seconds(0.2f);
    // The model is the character's first child. The jetpack was attached later, so it does not
    // take that place.
    engine::Entity* model = p->transform().Child(0);
    ASSERT_NE(model, nullptr);
    const auto modelMeshes = model->FindAllInChildren<engine::MeshDrawer>();
    ASSERT_FALSE(modelMeshes.empty());
    auto* rb = p->Get<engine::Body>();
    auto* capsule = p->Get<engine::CapsuleShape>();
    // An ability is running when the player gets in, which gives the later check that none is
    // active something to prove.
    p->Get<character::SpeedChange>()->StartAbility();

    pm->PutPlayerInCar();
    EXPECT_TRUE(engine::Log::Contains("Putting Player In CAr"));
    EXPECT_TRUE(pm->isPlayerInCar);
    EXPECT_FALSE(model->liveSelf());
    EXPECT_FALSE(packMesh->enabled());
    EXPECT_FALSE(rb->useGravity);
    EXPECT_FALSE(capsule->enabled());
    EXPECT_FALSE(p->Get<character::CharacterController>()->AnyAbilityActive());
    const Vec3 left = p->transform().position();
    // Gravity and the capsule have to go off together. With only the capsule off, the character
    // would fall through the floor during this half second.
    Seconds(0.5f);
    EXPECT_LT(glm::distance(p->transform().position(), left), 0.05f) << "stays where it got in";

    const int refreshes = scheduler->refreshes;
    // The camera is detached by hand, so finding the character on it again shows that getting out
    // hooks the rig up anew.
    cam->SetCharacter(nullptr);
    pm->PutPlayerOutOfCar({4, 0, 2}, Yaw(-90));
    EXPECT_FALSE(pm->isPlayerInCar);
    EXPECT_TRUE(model->liveSelf());
    EXPECT_TRUE(packMesh->enabled());
    // The meshes under the model are checked one by one, because a live model could still hold
    // switched-off drawers.
    for (engine::MeshDrawer* m : modelMeshes) EXPECT_TRUE(m->enabled());
    EXPECT_TRUE(rb->useGravity);
    EXPECT_TRUE(capsule->enabled());
    EXPECT_EQ(scheduler->refreshes, refreshes + 1);
    EXPECT_TRUE(pm->m_ImageFader->Fading());
    EXPECT_EQ(cam->character.Get(), p);
    EXPECT_EQ(cam->deathAnchor->name, "Head");
    EXPECT_EQ(cam->fadeTransform->name, "Chest");
    EXPECT_NEAR(glm::distance(p->transform().position(), Vec3(4, 0, 2)), 0.f, 1e-4f);
    // A turn of -90 degrees faces -x, so the exit rotation was applied and not the one the player
    // got in with.
    EXPECT_GT(glm::dot(p->transform().forward(), Vec3(-1, 0, 0)), 0.99f);
    EXPECT_TRUE(p->Get<character::CharacterIK>()->instantMove);
    // On the ground again, under gravity, with its input back once asked.
    pm->EnablePlayerInput(true);
    EXPECT_TRUE(p->Get<character::CharacterController>()->allowGameplayInput);
    Seconds(0.3f);
    // Gravity is back on, so staying near height 0 shows that the capsule really rests on the
    // floor again instead of sinking through it.
    EXPECT_NEAR(p->transform().position().y, 0.f, 0.05f);
}

}  // namespace
