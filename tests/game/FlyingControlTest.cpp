// Jetpack thrust: when thrust engages, how fast it climbs, the release and descend drags,
// and the thrust key read through the engine's input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Dormant.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/platform/Stores.h"
#include "engine/ui/UiSystem.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerManager.h"
#include "game/movement/FlyingControl.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace {

using engine::Vec3;
using game::FlyingControl;

// A player stand-in (a body in the open air and an animator whose "Forward Input" the
// test sets), reached the way the game reaches it: the flying set's HUD, its mission
// controller, its player. The HUD and the mission controller never run.
class game_Flying : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        engine::Stores::Close();
        game::UserPrefs::ResetToStartValues();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        input_ = engine_->AddSubsystem(std::make_unique<engine::Input>());
        engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());

        player = E().CreateObject("Player");
        player->tag = "Player";
        player->transform().SetPosition({0, 100, 0});
        body = player->Add<engine::Body>();
        body->mass = 0.1f;
        body->locks = engine::AxisLocks::Rotate;
        anim = player->Add<engine::Animator>();
        anim->SetController(E().LoadAsset<engine::AnimatorController>("anim/ThirdPersonCharacter.json"));
        ASSERT_NE(anim->controller, nullptr);

        Dormant<game::GameManager>("GameManager");  // the mission controller registers with it
        auto* manager = Dormant<game::GameplayManager>("GameplayManager");
        manager->player = player;
        auto* hud = Dormant<game::HudMenuEventListener>("Hud");
        hud->manager = manager;
        flying = E().CreateObject("FlyingControls")->Add<FlyingControl>();
        flying->HUD = hud;
        E().Step(0.02f);
    }
    void TearDown() override {
        engine_.reset();
        game::UserPrefs::ResetToStartValues();
    }

    engine::Engine& E() { return *engine_; }
    template <class T>
    T* Dormant(const std::string& name) {
        return gametest::Dormant<T>(E(), name);
    }
    // Whole physics steps of 0.02 s, one per frame.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) E().Step(0.02f);
    }
    void Forward(float v) {
        anim->SetFloat("Forward Input", v);
        Steps(1);
    }
    // Standing still in the air: not moving forward, no speed yet.
    void Hover() {
        Forward(0.f);
        body->SetVelocity(Vec3(0));
    }
    float Climb() const { return glm::dot(body->velocity(), player->transform().up()); }

    std::unique_ptr<engine::Engine> engine_;
    engine::Input* input_ = nullptr;
    engine::Entity* player = nullptr;
    engine::Body* body = nullptr;
    engine::Animator* anim = nullptr;
    FlyingControl* flying = nullptr;
};

TEST(game_FlyingRounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{-0.5f, 0}, Case{-1.5f, -2}, Case{0.49f, 0},
                         Case{0.51f, 1}, Case{-0.51f, -1}, Case{3.f, 3}, Case{-2.7f, -3}, Case{0.f, 0}})
        EXPECT_EQ(FlyingControl::RoundHalfToEven(c.in), c.out) << c.in;
    EXPECT_EQ(FlyingControl::RoundHalfToEven(std::numeric_limits<float>::quiet_NaN()), 0.f);
}

TEST_F(game_Flying, TakesThePlayerFromTheHudsMissionController) {
    EXPECT_EQ(flying->Player(), player);
    EXPECT_EQ(flying->playerAnim.Get(), anim);
}

TEST_F(game_Flying, OnlyAForwardInputThatRoundsAboveZeroCountsAsMovingForward) {
    struct Case {
        float forward;
        bool up;
    };
    for (const Case c : {Case{0.5f, true}, Case{0.51f, false}, Case{0.f, true}, Case{-0.5f, true}, Case{-1.f, true},
                         Case{1.5f, false}, Case{4.f, false}}) {
        Forward(c.forward);
        EXPECT_EQ(flying->up, c.up) << c.forward;
    }
}

TEST_F(game_Flying, ThrustWithoutGravityClimbsAtTwoUnitsPerSecondSquaredWhateverTheMass) {
    for (float mass : {0.1f, 1.f, 5.f}) {
        SCOPED_TRACE("mass " + std::to_string(mass));
        body->mass = mass;
        Hover();
        flying->ThrustButtonDown();
        EXPECT_TRUE(flying->thrust);
        EXPECT_FALSE(body->useGravity);
        EXPECT_FLOAT_EQ(body->drag, 0.f);
        Steps(50);
        EXPECT_NEAR(Climb(), 2.f, 0.03f);
        Steps(50);
        EXPECT_NEAR(Climb(), 4.f, 0.03f) << "no ceiling";
        flying->ThrustButtonUp();
    }
}

TEST_F(game_Flying, ThrustClimbsAlongTheCharactersOwnUpAxis) {
    player->transform().SetRotation(glm::angleAxis(glm::radians(90.f), Vec3(0, 0, 1)));
    Hover();
    flying->ThrustButtonDown();
    Steps(50);
    const Vec3 v = body->velocity();
    EXPECT_NEAR(glm::dot(v, player->transform().up()), 2.f, 0.03f);
    EXPECT_NEAR(v.y, 0.f, 0.03f);
}

TEST_F(game_Flying, PressedWhileMovingForwardItOnlyHoldsTheHeight) {
    Forward(1.f);
    body->SetVelocity(Vec3(0));
    flying->ThrustButtonDown();
    EXPECT_FALSE(flying->thrust);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    Steps(25);
    EXPECT_NEAR(body->velocity().y, 0.f, 1e-3f);
}

TEST_F(game_Flying, ReleaseSinksSlowlyAndDescendDropsFast) {
    Forward(0.f);
    flying->ThrustButtonDown();
    Steps(25);
    flying->ThrustButtonUp();
    EXPECT_FALSE(flying->thrust);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->drag, 26.f);
    Steps(50);
    // Gravity against drag 26 settles at a slow sink of about g / 26.
    EXPECT_LT(body->velocity().y, 0.f);
    EXPECT_GT(body->velocity().y, -0.5f);
    flying->DeclineButtonDown();
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    Steps(25);
    EXPECT_LT(body->velocity().y, -4.f) << "free fall";
    flying->DeclineButtonUp();
    EXPECT_FLOAT_EQ(body->drag, 26.f);
}

TEST_F(game_Flying, ThrustAndDescendTogetherKeepClimbing) {
    Hover();
    flying->ThrustButtonDown();
    flying->DeclineButtonDown();
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    EXPECT_FALSE(body->useGravity);
    Steps(25);
    EXPECT_NEAR(Climb(), 1.f, 0.03f);
    flying->DeclineButtonUp();  // thrust held: drag 26 now eats the climb, gravity stays off
    EXPECT_FLOAT_EQ(body->drag, 26.f);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(flying->thrust);
}

// Letting go of thrust sinks slowly even with descend still held (drag 26 on every
// release, as the thrust button's release always sets it): whether thrust was the on-screen
// button or the U key (whose release reaches the flight on the physics step after a descend
// press of the same frame). The drop needs a fresh press of descend.
TEST_F(game_Flying, LettingGoOfThrustWithDescendHeldSinksSlowly) {
    struct Case {
        const char* name;
        bool key;             // thrust by the U key, not the button
        bool descendFirst;    // descend pressed while thrust is still held
    };
    const Case cases[] = {{"button, descend held before", false, true},
                          {"key, descend held before", true, true},
                          {"key let go in the frame descend goes down", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hover();
        if (c.key) input_->QueueKey(SDLK_u, true), Steps(1);
        else flying->ThrustButtonDown();
        Steps(10);
        ASSERT_TRUE(flying->thrust);
        if (c.descendFirst) flying->DeclineButtonDown();
        if (c.key) input_->QueueKey(SDLK_u, false);
        else flying->ThrustButtonUp();
        if (!c.descendFirst) flying->DeclineButtonDown();  // before the frame's physics step
        Steps(1);
        EXPECT_FALSE(flying->thrust);
        EXPECT_TRUE(body->useGravity);
        EXPECT_FLOAT_EQ(body->drag, 26.f);
        Steps(25);
        EXPECT_GT(body->velocity().y, -0.5f) << "sinking slowly, not falling";
        flying->DeclineButtonUp();
        EXPECT_FLOAT_EQ(body->drag, 26.f);
        flying->DeclineButtonDown();
        EXPECT_FLOAT_EQ(body->drag, 0.f) << "a fresh press of descend drops";
        flying->DeclineButtonUp();
    }
}

TEST_F(game_Flying, TheThrustKeyPressesAndReleases) {
    Hover();
    input_->QueueKey(SDLK_u, true);
    Steps(1);
    EXPECT_TRUE(flying->thrust);
    EXPECT_FALSE(body->useGravity);
    Steps(24);
    EXPECT_NEAR(Climb(), 0.96f, 0.01f);
    input_->QueueKey(SDLK_u, false);
    Steps(1);
    EXPECT_FALSE(flying->thrust);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->drag, 26.f);
}

TEST_F(game_Flying, AKeyPressInAFrameWithoutAPhysicsStepIsNotLost) {
    Forward(0.f);
    // Frames of 5 ms: most of them run no physics step.
    input_->QueueKey(SDLK_u, true);
    for (int i = 0; i < 5; ++i) E().Step(0.005f);
    EXPECT_TRUE(flying->thrust);
    // A quick tap: down on one frame, up on the next, both between physics steps.
    input_->QueueKey(SDLK_u, false);
    for (int i = 0; i < 5; ++i) E().Step(0.005f);
    EXPECT_FALSE(flying->thrust);
    input_->QueueKey(SDLK_u, true);
    input_->QueueKey(SDLK_u, false);
    E().Step(0.005f);
    E().Step(0.005f);
    for (int i = 0; i < 5; ++i) E().Step(0.005f);
    EXPECT_FALSE(flying->thrust) << "the release came after the press";
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->drag, 26.f);
}

TEST_F(game_Flying, KeysPressedWhileTheSetIsHiddenDoNothing) {
    Forward(0.f);
    flying->entity().SetLive(false);
    input_->QueueKey(SDLK_u, true);
    Steps(3);
    flying->entity().SetLive(true);
    Steps(3);
    EXPECT_FALSE(flying->thrust);
    EXPECT_TRUE(body->useGravity);
}

// Flight switched off (the jetpack-off button, car entry) or the whole HUD hidden under a
// popup while thrust is held, by the U key or by the on-screen button (whose release the
// UI delivers a frame later, to the hidden button). The hero must not go on thrusting or
// hover on foot, a drag meant for flight must not stay on the hero on foot, and a
// character hidden in a car must not get gravity back without its collider.
TEST_F(game_Flying, ThrustHeldWhenTheFlyingSetGoesAway) {
    struct Case {
        const char* what;
        bool byKey;       // U held, else the thrust button
        bool jetpackOff;  // the set itself switched off, else hidden with the HUD
        bool inCar;       // the character was hidden in a car just before (car entry)
        bool gravity;     // afterwards, once the key or finger has let go
        float drag;
    };
    const Case cases[] = {
        {"U held, jetpack off", true, true, false, true, 0.f},
        {"button held, jetpack off", false, true, false, true, 0.f},
        {"U held, HUD under a popup", true, false, false, true, 26.f},
        {"button held, HUD under a popup", false, false, false, true, 26.f},
        {"U held, car entry", true, true, true, false, 0.f},
        {"button held, car entry", false, true, true, false, 0.f},
    };
    engine::Entity* hudRoot = E().CreateObject("HudRoot");
    engine::Entity& set = flying->entity();
    set.transform().SetParent(hudRoot);
    auto* players = gametest::Dormant<game::PlayerManager>(E(), "PlayerManager");
    flying->HUD->manager->playerManager = players;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        players->isPlayerInCar = false;
        body->useGravity = true;
        body->drag = 0;
        body->mass = 0.1f;
        Hover();
        if (c.byKey) {
            input_->QueueKey(SDLK_u, true);
            Steps(1);
        } else {
            flying->ThrustButtonDown();
        }
        Steps(10);
        ASSERT_TRUE(flying->thrust);
        if (c.inCar) {  // what hiding the character in a car does first
            players->isPlayerInCar = true;
            body->useGravity = false;
        }
        if (c.jetpackOff) {  // the jetpack-off values, then the set goes
            body->mass = 1;
            body->drag = 0;
            set.SetLive(false);
        } else {
            hudRoot->SetLive(false);
        }
        Steps(2);
        if (c.byKey) input_->QueueKey(SDLK_u, false);
        else flying->ThrustButtonUp();
        Steps(2);
        EXPECT_FALSE(flying->thrust);
        EXPECT_EQ(body->useGravity, c.gravity);
        EXPECT_FLOAT_EQ(body->drag, c.drag);
        // Shown again (the popup closes, or the jetpack goes back on): no thrust without a
        // new press.
        set.SetLive(true);
        hudRoot->SetLive(true);
        if (c.inCar) {
            players->isPlayerInCar = false;
            body->useGravity = true;
        }
        body->SetVelocity(Vec3(0));
        Steps(25);
        EXPECT_FALSE(flying->thrust);
        EXPECT_TRUE(body->useGravity);
        EXPECT_LT(Climb(), 0.f) << "falling or sinking, not climbing";
    }
}

TEST_F(game_Flying, LettingGoOfDescendAfterTheJetpackWentOffLeavesTheDragAlone) {
    Hover();
    flying->DeclineButtonDown();
    body->drag = 0;  // the jetpack-off values, then the set goes
    body->mass = 1;
    flying->entity().SetLive(false);
    Steps(1);
    flying->DeclineButtonUp();  // the UI lets go of the hidden button
    EXPECT_FLOAT_EQ(body->drag, 0.f) << "on foot, no flight drag";
}

}  // namespace
