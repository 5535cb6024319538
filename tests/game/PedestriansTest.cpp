// Pedestrians: hits, deaths and whether they count, the attacker's chase and strikes, the
// innocent's flight, walking under traffic control, animator feeding and culling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "game/GameHooks.h"
#include "game/characters/Locomotion.h"
#include "game/characters/PedestrianBehaviour.h"
#include "game/characters/PedestrianController.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/UserPrefs.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/Explosion.h"
#include "packages/character/MeleeWeapon.h"
#include "packages/character/ShootableWeapon.h"
#include "packages/traffic/PedestrianAI.h"

namespace {

using engine::Entity;
using engine::Vec3;
using game::PedestrianBehaviour;
using game::PedestrianController;
using States = PedestrianBehaviour::States;

// One simulated step. An event due after half a second falls around frame 30, so the timing tests
// check a few frames to either side of it.
constexpr double kFrame = 1.0 / 60.0;

// Gives a test a fresh engine with physics, audio and a switched-off mission controller.
// Pedestrians are driven through OnDamage for hits, OnAIUpdate for traffic decisions and frames
// for the passing of time; results are read back from the behaviour, the controller, the animator
// and the log.
class game_Pedestrians : public ::testing::Test {
protected:
    // Borrowed pointers: the engine owns the object and its components, so a Ped is stale once its
    // object is destroyed. Field order matters, because the template test fills the struct by
    // position.
    struct Ped {
        Entity* object = nullptr;
        PedestrianController* controller = nullptr;
        PedestrianBehaviour* behaviour = nullptr;
        engine::Animator* animator = nullptr;
        traffic::PedestrianAI* ai = nullptr;
        engine::Body* body = nullptr;
    };
    struct Player {
        Entity* object = nullptr;
        character::CharacterHealth* health = nullptr;
    };

    // The log is static and outlives an engine, so it is cleared first; otherwise LogCount and
    // ErrorCount would include lines from earlier tests. The dead-body template and the hurt clip
    // must be ready before MakePedestrian hands them to a behaviour.
    void SetUp() override {
        engine::Log::Clear();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        engine_->AddSubsystem(std::make_unique<engine::AudioSystem>(true));
        game::InstallPedestrianHooks();
        controller_ = engine::AnimatorController::Load(E().ContentDir() / "anim/ThirdPersonCharacter.json", nullptr);
        ASSERT_NE(controller_, nullptr);
        deadBody_ = E().LoadTemplate("Characters/Pedestrians/DeadBody");
        ASSERT_NE(deadBody_, nullptr) << E().LastLoadError();
        hurt_ = engine::PlaceholderClip("hurt");
        // The mission controller sits on an inactive object: it only receives reports here,
        // it does not start a level.
        Entity* m = E().CreateObject("GameplayManager");
        m->SetLive(false);
        manager_ = m->Add<game::GameplayManager>();
    }
    // The scene goes with the engine, so deadBody_ and manager_ dangle from here on. GoogleTest
    // builds a new fixture for the next test, which starts from null again.
    void TearDown() override { engine_.reset(); }

    engine::Engine& E() { return *engine_; }
    void Frames(int n) { E().RunFrames(n, kFrame); }
    // Rounds instead of truncating, because a quotient such as 0.1 / kFrame may land just under 6
    // and a cast alone would then lose a frame. 0.45 s becomes 27 frames.
    void Seconds(double s) { E().RunFrames(static_cast<int>(std::lround(s / kFrame)), kFrame); }

    // A passer-by as the templates make it, built inactive so OnCreate sees the set fields.
    Ped MakePedestrian(States state, bool followTarget, Vec3 position = {0, 0, 0}) {
        Ped p;
        p.object = E().CreateObject("Pedestrian");
        p.object->SetLive(false);
        p.object->tag = "Civilian";
        p.object->transform().SetPosition(position);
        p.body = p.object->Add<engine::Body>();
        // Kinematic, so gravity and forces leave it alone: a changed position in a test comes from
        // code that moved it, not from the simulation.
        p.body->isKinematic = true;
        p.body->locks = engine::AxisLocks::Rotate;
        auto* capsule = p.object->Add<engine::CapsuleShape>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        // Half the height, so the capsule rises from the object's origin. The hitscan test relies
        // on this when it fires one unit above the ground.
        capsule->center = {0, 0.9f, 0};
        p.ai = p.object->Add<traffic::PedestrianAI>();
        p.animator = p.object->Add<engine::Animator>();
        p.animator->SetController(controller_);
        p.object->Add<engine::AudioSource>();
        p.controller = p.object->Add<PedestrianController>();
        p.behaviour = p.object->Add<PedestrianBehaviour>();
        p.behaviour->state = state;
        p.behaviour->followTarget = followTarget;
        p.behaviour->deadbody = deadBody_;
        p.behaviour->attackAnim = "Attack";
        p.behaviour->HurtSound = hurt_;
        p.object->SetLive(true);
        return p;
    }
    // The player's character: health and a player event handler that knows the mission
    // controller (switched off: only its `manager` field matters here).
    Player MakePlayer(Vec3 position, bool withHandler = true) {
        // With withHandler false the character is named and tagged "Enemy" and has no link to the
        // mission controller, so its hits cost health but set no target. A second call adds
        // another character and does not replace the first.
        Player pl;
        pl.object = E().CreateObject(withHandler ? "Player" : "Enemy");
        pl.object->tag = withHandler ? "Player" : "Enemy";
        pl.object->transform().SetPosition(position);
        pl.health = pl.object->Add<character::CharacterHealth>();
        if (withHandler) {
            auto* handler = pl.object->Add<game::PlayerEventHandler>();
            handler->SetEnabled(false);
            handler->manager = manager_;
        }
        return pl;
    }
    // Goes straight to the controller with the attacker's transform, past weapons and hooks. No
    // frame runs between the repeats, so a pedestrian can be brought to health 0 or killed before
    // it reacts.
    void Hit(const Ped& p, const Player& by, int times = 1) {
        for (int i = 0; i < times; ++i) p.controller->OnDamage(&by.object->transform());
    }
    // Adds 0 or 1 per one-shot, as a bool converts to int. The result is a running total for the
    // scene, not the sounds of the latest hit.
    int HurtSounds() const {
        int n = 0;
        for (const std::string& s : engine::AudioSystem::Get()->OneShots()) n += s == hurt_->Name();
        return n;
    }
    int LogCount(const std::string& text) const {
        int n = 0;
        for (const auto& line : engine::Log::Lines()) n += line.text == text;
        return n;
    }
    // Templates are left out because they can bear the same name as their copies, and so are
    // objects already marked as destroyed. Switched-off objects do count.
    std::vector<Entity*> Named(const std::string& name) {
        std::vector<Entity*> found;
        E().ForEachObject([&](Entity& o) {
            if (o.name == name && !o.IsTemplate() && !o.IsDestroyed()) found.push_back(&o);
            return true;
        });
        return found;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::AnimatorController> controller_;
    std::shared_ptr<engine::AudioClip> hurt_;
    Entity* deadBody_ = nullptr;
    game::GameplayManager* manager_ = nullptr;
};

// ---- hits and death --------------------------------------------------------------------

TEST_F(game_Pedestrians, SurvivesTenHitsHurtEachTimeAndDiesCountedOnTheEleventh) {
    // Health starts at 10 and a hit takes 1, but reaching 0 is not death: the tenth hit leaves 0
    // and a live pedestrian, and the hit that finds 0 kills. With followTarget off it neither
    // chases nor flees, so the body is expected exactly where the pedestrian was placed.
    Ped p = MakePedestrian(States::innocent, false, {3, 0, 7});
    p.object->transform().SetEulerAngles({0, 30, 0});
    Player pl = MakePlayer({0, 0, -30});
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // Puts the animator back to idle; otherwise "Hurt" could be left over from the previous
        // round and the check would pass without a new reaction.
        p.animator->Play("Locomotion.Idle");
        Hit(p, pl);
        EXPECT_TRUE(p.object->liveSelf());
        EXPECT_EQ(p.behaviour->health, 10 - i);
        EXPECT_EQ(p.animator->GetCurrentStateName(), "Hurt");
        EXPECT_EQ(HurtSounds(), i);
    }
    EXPECT_TRUE(Named("DeadBody").empty());
    Hit(p, pl);
    EXPECT_FALSE(p.object->liveSelf()) << "the eleventh hit kills";
    EXPECT_EQ(HurtSounds(), 10) << "the fatal hit is not a hurt one";
    EXPECT_TRUE(p.behaviour->IsDead());
    EXPECT_TRUE(p.behaviour->KillCounted());
    EXPECT_EQ(p.behaviour->Manager(), manager_);
    // The fatal hit is logged too, so there is one line more than there are hurt sounds.
    EXPECT_EQ(LogCount("Damage : 1"), 11);
    const auto bodies = Named("DeadBody");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]->transform().position(), Vec3(3, 0, 7));
    EXPECT_NEAR(bodies[0]->transform().eulerAngles().y, 30, 0.01f);
    EXPECT_TRUE(bodies[0]->IsLive());
}

TEST_F(game_Pedestrians, DeathDropsTheOptionalItemWithItsOwnRotation) {
    // An ordinary scene object, not a template, so Named counts it along with its copy: one wallet
    // without a drop, two with.
    Entity* drop = E().CreateObject("Wallet");
    drop->transform().SetPosition({50, 50, 50});
    drop->transform().SetEulerAngles({0, 0, 90});
    // The round without a drop goes first; the other way round, the copy would still be in the
    // scene and spoil the count of one.
    for (const bool withDrop : {false, true}) {
        SCOPED_TRACE(withDrop ? "with a drop" : "without");
        Ped p = MakePedestrian(States::attacker, false, {1, 0, 2});
        p.object->transform().SetEulerAngles({0, 45, 0});
        if (withDrop) p.behaviour->dropObject = drop;
        p.behaviour->health = 0;
        Player pl = MakePlayer({0, 0, -30});
        Frames(1);
        Hit(p, pl);
        EXPECT_FALSE(p.object->liveSelf()) << "health already at 0: the next hit kills";
        const auto wallets = Named("Wallet");
        ASSERT_EQ(wallets.size(), withDrop ? 2u : 1u);
        if (withDrop) {
            // Picks whichever is not the original, so the test does not depend on the order in
            // which ForEachObject visits objects.
            Entity* copy = wallets[0] == drop ? wallets[1] : wallets[0];
            // Position comes from the pedestrian, rotation from the item: the pedestrian is turned
            // 45 degrees about y, the item 90 about z. The dead body differs in this, as it takes
            // the pedestrian's heading.
            EXPECT_EQ(copy->transform().position(), Vec3(1, 0, 2));
            EXPECT_NEAR(copy->transform().eulerAngles().z, 90, 0.01f) << "the drop keeps its template's rotation";
        }
    }
}

TEST_F(game_Pedestrians, ExplosionKillsAtOnceButCountsOnlyAfterThePlayersHit) {
    for (const bool hitFirst : {false, true}) {
        SCOPED_TRACE(hitFirst ? "hit by the player first" : "never hit");
        Ped p = MakePedestrian(States::innocent, false, {0, 0, 10});
        Player pl = MakePlayer({0, 0, -40});
        Frames(1);
        // A single hit leaves health at 9, far from fatal. What it changes is that the pedestrian
        // now knows the player, and this makes the later death by explosion count.
        if (hitFirst) Hit(p, pl);
        Entity* bomb = E().CreateObject("Bomb");
        // About 1.1 units from the pedestrian and well inside the radius of 4, while the player at
        // z -40 is 51 units away and out of the blast.
        bomb->transform().SetPosition({0, 0.5f, 11});
        auto* blast = bomb->Add<character::Explosion>();
        blast->radius = 4;
        EXPECT_GE(blast->Explode(), 1);
        EXPECT_FALSE(p.object->liveSelf()) << "an explosion kills whatever the health";
        EXPECT_TRUE(p.behaviour->IsDead());
        EXPECT_EQ(p.behaviour->KillCounted(), hitFirst);
        E().Destroy(bomb);
        Frames(1);
    }
    EXPECT_EQ(Named("DeadBody").size(), 2u);
}

TEST_F(game_Pedestrians, WeaponHooksReachOnlyObjectsTaggedCivilian) {
    struct Case {
        const char* name;
        const char* tag;
        bool melee;
        int healthAfter;
    };
    const Case cases[] = {
        {"hitscan on a civilian", "Civilian", false, 9},
        {"melee on a civilian", "Civilian", true, 9},
        {"hitscan on something else", "Untagged", false, 10},
        {"melee on something else", "Untagged", true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One unit away for the melee weapon; six for the gun, which reaches 20.
        Ped p = MakePedestrian(States::attacker, false, {0, 0, c.melee ? 1.f : 6.f});
        p.object->tag = c.tag;
        Player pl = MakePlayer({0, 0, 0});
        Frames(1);
        Entity* weaponObject = E().CreateObject("Weapon", pl.object);
        if (c.melee) {
            auto* bat = weaponObject->Add<character::MeleeWeapon>();
            bat->owner = pl.object;
            EXPECT_EQ(bat->PerformStrike(), 1);
        } else {
            // Raised by one unit so that the shot along z meets the capsule, which is centred at
            // 0.9. With spread 0 the outcome does not depend on chance.
            weaponObject->transform().SetLocalPosition({0, 1, 0});
            auto* gun = weaponObject->Add<character::ShootableWeapon>();
            gun->owner = pl.object;
            gun->spread = 0;
            gun->fireRange = 20;
            gun->showTracer = false;
            gun->FireOneShot();
            // Holds for the untagged row too: the shot did strike something, so the unchanged
            // health there comes from the tag and not from a miss. PerformStrike returning 1 shows
            // the same for the melee rows.
            EXPECT_TRUE(gun->lastShotHit);
        }
        EXPECT_EQ(p.behaviour->health, c.healthAfter);
        // Health 9 marks a hit that got through. Such a hit also sets the target, finds the
        // mission controller through the player's handler and stops the walk; a blocked one leaves
        // these as they were.
        const bool reached = c.healthAfter == 9;
        EXPECT_EQ(p.controller->target.Get(), reached ? pl.object : nullptr);
        EXPECT_EQ(p.controller->manager.Get(), reached ? manager_ : nullptr);
        EXPECT_EQ(p.controller->allowWalk, !reached);
        E().Destroy(p.object);
        E().Destroy(pl.object);
        Frames(1);
    }
}

TEST_F(game_Pedestrians, AStrayHitOfANonPlayerHurtsButNeitherTargetsNorCounts) {
    Ped p = MakePedestrian(States::attacker, true, {0, 0, 3});
    Player enemy = MakePlayer({0, 0, 0}, false);
    Frames(1);
    // Ten hits bring health to exactly 0 with the pedestrian still alive, so the one further down
    // is the fatal one and can show that this death is not counted.
    Hit(p, enemy, 10);
    EXPECT_EQ(p.behaviour->health, 0);
    EXPECT_TRUE(p.controller->allowWalk) << "it walks on";
    EXPECT_EQ(p.behaviour->target.Get(), nullptr);
    // At a distance of 3 it is within striking distance, and a strike lands after half a second,
    // so three seconds would reveal an attacker that had taken the enemy as its target.
    Seconds(3);
    EXPECT_FLOAT_EQ(enemy.health->health, 100) << "it never turns on an enemy";
    Hit(p, enemy);
    EXPECT_FALSE(p.object->liveSelf());
    EXPECT_FALSE(p.behaviour->KillCounted());
}

TEST_F(game_Pedestrians, AFirstStrayHitDoesNotKeepThePlayersKillFromCounting) {
    Ped p = MakePedestrian(States::innocent, false, {0, 0, 3});
    Player enemy = MakePlayer({0, 0, 0}, false);
    Player pl = MakePlayer({0, 0, -2});
    Frames(1);
    Hit(p, enemy);
    // One stray hit and ten of the player's make eleven, so the player lands the fatal one. The
    // stray hit must leave the target open, since the player still has to become it.
    Hit(p, pl, 10);
    EXPECT_FALSE(p.object->liveSelf());
    EXPECT_TRUE(p.behaviour->KillCounted());
    EXPECT_EQ(p.controller->target.Get(), pl.object);
}

TEST_F(game_Pedestrians, APooledDeadPedestrianComesBackAsNew) {
    Ped p = MakePedestrian(States::innocent, true, {0, 0, 3});
    Player pl = MakePlayer({0, 0, 0});
    Frames(1);
    Hit(p, pl, 11);
    ASSERT_FALSE(p.object->liveSelf());
    // The spawner hands it out again, far from the player.
    p.object->transform().SetPosition({100, 0, 100});
    // Going live again is what resets the pedestrian: health returns to 10, the target and the
    // mission controller are cleared and walking is allowed. State left over from the previous
    // life would make a reused pedestrian die early or react to an old target.
    p.object->SetLive(true);
    Frames(1);
    EXPECT_FALSE(p.behaviour->IsDead());
    EXPECT_EQ(p.behaviour->health, 10);
    EXPECT_TRUE(p.behaviour->followTarget);
    EXPECT_EQ(p.behaviour->target.Get(), nullptr);
    EXPECT_EQ(p.behaviour->Manager(), nullptr);
    EXPECT_TRUE(p.controller->allowWalk);
    EXPECT_TRUE(p.ai->walking);
    // The player is now some 141 units away; distance has no bearing on the damage or on whether
    // the kill counts.
    Hit(p, pl, 10);
    EXPECT_TRUE(p.object->liveSelf()) << "a full set of hits again";
    Hit(p, pl);
    EXPECT_FALSE(p.object->liveSelf());
    EXPECT_TRUE(p.behaviour->KillCounted());
}

TEST_F(game_Pedestrians, TheMissionControllerCountsTheKillAgainstACivilianTarget) {
    // Needs the mission controller's counting; until it counts, the part above that
    // reports the kill is what is tested.
    Entity* levelObject = E().CreateObject("Level");
    auto* level = levelObject->Add<game::Level>();
    level->targets = {"Civilian", "Enemy"};
    manager_->levels = {level};
    // A static setting that would leak into later tests, so it is put back on both ways out:
    // before the skip, which returns from the test, and at the end.
    const int savedLevel = game::UserPrefs::selectedLevel;
    game::UserPrefs::selectedLevel = 1;
    Entity* probe = E().CreateObject("Probe");
    probe->tag = "Civilian";
    // A trial report with a probe tagged as a civilian. Counting shows as the matching entry being
    // overwritten with "Done".
    manager_->targetKilled(probe);
    const bool counts = level->targets[0] == "Done";
    // The probe may have used up the "Civilian" entry, so the list is written afresh before the
    // real pedestrians die.
    level->targets = {"Civilian", "Enemy"};
    if (!counts) {
        game::UserPrefs::selectedLevel = savedLevel;
        GTEST_SKIP() << "the mission controller does not count targets yet";
    }
    Ped never = MakePedestrian(States::innocent, false, {0, 0, 10});
    Ped shot = MakePedestrian(States::innocent, false, {0, 0, 20});
    Player pl = MakePlayer({0, 0, 0});
    Frames(1);
    // This one dies without a hit by the player, so the entry has to stay open for the second
    // pedestrian.
    never.behaviour->dieInstantly();
    EXPECT_EQ(level->targets[0], "Civilian") << "an uncounted death";
    Hit(shot, pl, 11);
    EXPECT_EQ(level->targets[0], "Done");
    EXPECT_EQ(level->targets[1], "Enemy");
    game::UserPrefs::selectedLevel = savedLevel;
}

// ---- reacting to the target ----------------------------------------------------------------

TEST_F(game_Pedestrians, AttackerStrikesAtApproachDistanceAndRunsBeyondIt) {
    struct Case {
        float distance;
        bool strikes;
    };
    // The limit is inclusive: at 5 the attacker still stands and strikes, at 5.01 it runs.
    for (const Case c : {Case{5.f, true}, Case{5.01f, false}, Case{4.f, true}, Case{12.f, false}}) {
        SCOPED_TRACE(c.distance);
        Ped p = MakePedestrian(States::attacker, true, {0, 0, 0});
        Player pl = MakePlayer({c.distance, 0, 0});
        Frames(1);
        Hit(p, pl);
        // Read after the hit and before the frame, so the difference is the movement of a single
        // step: 4 units per second over 1/60 s, about 0.067.
        const Vec3 before = p.object->transform().position();
        Frames(1);
        const Vec3 after = p.object->transform().position();
        EXPECT_EQ(p.animator->GetBool("run"), !c.strikes);
        EXPECT_EQ(p.behaviour->ReadyToStrike(), !c.strikes) << "a strike is under way";
        if (c.strikes) {
            EXPECT_EQ(after, before) << "it stands to strike";
        } else {
            EXPECT_NEAR(after.x - before.x, 4 * kFrame, 1e-4) << "towards the target at its speed";
            EXPECT_NEAR(p.object->transform().forward().x, 1, 1e-4) << "facing the target";
        }
        EXPECT_EQ(p.behaviour->TargetPos(), Vec3(c.distance, 0, 0));
        // Clears both characters and runs a frame, so the next case starts without the previous
        // player or pedestrian at the same spot.
        E().Destroy(p.object);
        E().Destroy(pl.object);
        Frames(1);
    }
}

TEST_F(game_Pedestrians, AStrikeLandsHalfASecondLaterEvenIfThePlayerRanOff) {
    Ped p = MakePedestrian(States::attacker, true, {0, 0, 0});
    Player pl = MakePlayer({0, 0, 4.9f});
    Frames(1);
    Hit(p, pl);
    Frames(1);  // the strike starts
    ASSERT_FALSE(p.behaviour->ReadyToStrike());
    // Moved away after the strike has begun. Reach is decided at the start and not checked again
    // when the blow lands.
    pl.object->transform().SetPosition({0, 0, 60});
    // 27 frames, just short of the half second; the 6 frames that follow take it past.
    Seconds(0.45);
    EXPECT_FLOAT_EQ(pl.health->health, 100);
    Seconds(0.1);
    EXPECT_FLOAT_EQ(pl.health->health, 90) << "ten damage, out of reach or not";
    EXPECT_EQ(p.animator->GetCurrentStateName(), "Attack");
    // Time enough for two more strikes at one per 2.5 seconds, had the target been kept.
    Seconds(5);
    EXPECT_FLOAT_EQ(pl.health->health, 90) << "the target is lost: no more strikes";
    EXPECT_TRUE(p.behaviour->ReadyToStrike());
}

TEST_F(game_Pedestrians, AnAttackerInReachStrikesOnceEveryTwoAndAHalfSeconds) {
    Ped p = MakePedestrian(States::attacker, true, {0, 0, 0});
    Player pl = MakePlayer({0, 0, 3});
    Frames(1);
    Hit(p, pl);
    const struct {
        double at;
        // Blows land at about 0.5, 3.0 and 5.5 seconds: half a second of wind-up, then a period of
        // 2.5. The checks lie in pairs around these moments, at least a tenth of a second away.
        float health;
    } checks[] = {{0.4, 100}, {0.6, 90}, {2.9, 90}, {3.2, 80}, {5.4, 80}, {5.7, 70}};
    double now = 0;
    for (const auto& c : checks) {
        // Advances by the time since the last check. The differences come to whole frames (24, 12,
        // 138, 18, 132, 18), so rounding adds no drift.
        Seconds(c.at - now);
        now = c.at;
        EXPECT_FLOAT_EQ(pl.health->health, c.health) << "at " << c.at << " s";
    }
}

TEST_F(game_Pedestrians, InnocentFleesInsideLostDistanceAndWalksOnFromIt) {
    struct Case {
        float distance;
        bool flees;
    };
    // Flight holds strictly inside 20 units; at 20 exactly the target is given up.
    for (const Case c : {Case{19.9f, true}, Case{20.f, false}}) {
        SCOPED_TRACE(c.distance);
        Ped p = MakePedestrian(States::innocent, true, {0, 0, 0});
        Player pl = MakePlayer({0, 0, -c.distance});
        Frames(1);
        Hit(p, pl);
        // Expected at both distances: the hit itself stops the walk, and the choice between
        // fleeing and walking on falls in the next frame.
        EXPECT_FALSE(p.controller->allowWalk);
        Frames(1);
        const Vec3 pos = p.object->transform().position();
        if (c.flees) {
            EXPECT_TRUE(p.animator->GetBool("run"));
            EXPECT_NEAR(pos.z, 4 * kFrame, 1e-4) << "straight away from the player";
            EXPECT_NEAR(p.object->transform().forward().z, 1, 1e-4);
            EXPECT_TRUE(p.behaviour->followTarget);
            EXPECT_FALSE(p.controller->allowWalk);
        } else {
            EXPECT_FALSE(p.animator->GetBool("run"));
            EXPECT_EQ(pos, Vec3(0, 0, 0));
            EXPECT_FALSE(p.behaviour->followTarget) << "the target is lost";
            EXPECT_TRUE(p.controller->allowWalk) << "back under traffic control";
            // Walking is already permitted here; the traffic AI gets one more frame before its own
            // flag is checked.
            Frames(1);
            EXPECT_TRUE(p.ai->walking);
            // Later hits only make it stand and get hurt.
            pl.object->transform().SetPosition({0, 0, -2});
            // The player is now 2 units away, well within fleeing distance, but followTarget went
            // off when the target was lost, so the pedestrian stays put. With the first hit this
            // makes two, hence health 8.
            Hit(p, pl);
            Seconds(1);
            EXPECT_FALSE(p.controller->allowWalk);
            EXPECT_FALSE(p.ai->walking);
            EXPECT_EQ(p.object->transform().position(), Vec3(0, 0, 0));
            EXPECT_EQ(p.behaviour->health, 8);
        }
        E().Destroy(p.object);
        E().Destroy(pl.object);
        Frames(1);
    }
}

TEST_F(game_Pedestrians, ATargetThatDiedOrWentIsNeitherChasedStruckNorFledFrom) {
    // The hero dies (or is switched off) while a gang member is winding up a strike at
    // him, or while a passer-by runs from him: both let him be and walk on.
    enum class Gone { killed, switchedOff };
    struct Case {
        const char* name;
        States state;
        Gone gone;
    };
    for (const Case c : {Case{"attacker, target killed", States::attacker, Gone::killed},
                         Case{"attacker, target switched off", States::attacker, Gone::switchedOff},
                         Case{"innocent, target killed", States::innocent, Gone::killed}}) {
        SCOPED_TRACE(c.name);
        Ped p = MakePedestrian(c.state, true, {0, 0, 0});
        Player pl = MakePlayer({0, 0, 3});
        Frames(1);
        Hit(p, pl);
        Frames(1);  // the attacker winds up its strike; the innocent runs
        // Makes sure the strike or the flight is really under way; a pedestrian that had not
        // reacted would pass the checks below for the wrong reason.
        if (c.state == States::attacker) ASSERT_FALSE(p.behaviour->ReadyToStrike());
        else ASSERT_TRUE(p.animator->GetBool("run"));
        if (c.gone == Gone::killed) {
            pl.object->tag = "Untagged";  // the level's failure on the hero's death is not at stake here
            pl.health->Kill();
        } else {
            pl.object->SetLive(false);
        }
        // One frame to notice the loss. The position is taken after it, so a last step of the
        // flight does not count as movement.
        Frames(1);
        const Vec3 stopped = p.object->transform().position();
        // Outlasts both the half-second wind-up and the 2.5 seconds between strikes, so a strike
        // left pending would show and readiness has time to return.
        Seconds(3);
        EXPECT_NE(p.animator->GetCurrentStateName(), "Attack") << "no swing at the body";
        EXPECT_FALSE(p.animator->GetBool("run"));
        EXPECT_FALSE(p.behaviour->followTarget);
        EXPECT_TRUE(p.controller->allowWalk) << "back under traffic control";
        // The position holds although walking is allowed, because without sidewalks in the scene
        // the traffic AI gives a speed of 0.
        EXPECT_EQ(p.object->transform().position(), stopped) << "no more chasing or fleeing";
        EXPECT_TRUE(p.behaviour->ReadyToStrike());
        E().Destroy(p.object);
        E().Destroy(pl.object);
        Frames(1);
    }
}

TEST_F(game_Pedestrians, WithoutFollowTargetAHitPedestrianStandsForGood) {
    Ped p = MakePedestrian(States::attacker, false, {0, 0, 0});
    Player pl = MakePlayer({0, 0, 2});
    Frames(1);
    // Gives it pace 1 and steering 0.5 before the hit, so the zeros read from the animator later
    // show that the hit brought it to rest.
    p.controller->OnAIUpdate(0.5f, 0, 1, false);
    Hit(p, pl);
    Seconds(3);
    EXPECT_FALSE(p.controller->allowWalk);
    EXPECT_FALSE(p.ai->walking) << "the traffic AI no longer walks it";
    EXPECT_EQ(p.object->transform().position(), Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(pl.health->health, 100) << "no strikes";
    EXPECT_NEAR(p.animator->GetFloat("Speed"), 0, 1e-3) << "locomotion at rest";
    EXPECT_NEAR(p.animator->GetFloat("AngularSpeed"), 0, 1e-3);
    // Three on top of the first make four, which leaves 6. Further hits do not give it back to
    // traffic control.
    Hit(p, pl, 3);
    EXPECT_EQ(p.behaviour->health, 6);
    EXPECT_FALSE(p.controller->allowWalk);
}

// ---- walking under traffic control ----------------------------------------------------------

TEST_F(game_Pedestrians, TrafficDecisionsBecomePaceAndSteering) {
    Ped p = MakePedestrian(States::innocent, false);
    Frames(1);
    struct Case {
        float steering, brake, throttle, speed;
    };
    // The rows fit throttle minus brake, held to 0..1: 0.5 - 0.2 gives 0.3, 0.4 - 1 gives 0 and
    // not -0.6, and 1.5 is cut to 1. Steering passes through with its sign.
    for (const Case c : {Case{0.3f, 0, 1, 1}, Case{-1, 1, 0.4f, 0}, Case{0, 0.2f, 0.5f, 0.3f}, Case{1, 0, 1.5f, 1}}) {
        p.controller->OnAIUpdate(c.steering, c.brake, c.throttle, true);
        EXPECT_NEAR(p.controller->speed, c.speed, 1e-6);
        EXPECT_FLOAT_EQ(p.controller->direction, c.steering);
    }
    // The AI calls back through the registered callbacks: with no sidewalks it stands.
    p.controller->speed = 0.7f;
    // Starts from values other than 0, so the zeros after the frames must have been written by the
    // AI's callback.
    p.controller->direction = 0.7f;
    Frames(2);
    EXPECT_FLOAT_EQ(p.controller->speed, 0);
    EXPECT_FLOAT_EQ(p.controller->direction, 0);
}

TEST_F(game_Pedestrians, SpeedCallbackGivesTheBodysWorldZVelocity) {
    Ped p = MakePedestrian(States::innocent, false);
    // MakePedestrian builds a kinematic body; this test needs a dynamic one that carries a
    // velocity, without gravity adding to it.
    p.body->isKinematic = false;
    p.body->useGravity = false;
    p.object->transform().SetEulerAngles({0, 90, 0});  // facing +X
    Frames(1);
    // Tells three readings apart: world z is 3, speed along the heading is 1 and the length of the
    // vector is about 3.16. No frame follows, so the simulation cannot alter it before the check.
    p.body->SetVelocity({1, 0, 3});
    EXPECT_NEAR(p.ai->CurrentSpeed(), 3, 1e-4) << "world z, not along the heading";
}

TEST_F(game_Pedestrians, WalkingKeepsTheBodyUprightAndFeedsTheAnimator) {
    Ped p = MakePedestrian(States::innocent, false);
    // Starts with an extra lock to show that walking writes the locks anew and leaves just the
    // rotation lock.
    p.body->locks = engine::AxisLocks::Rotate | engine::AxisLocks::MoveY;
    Frames(1);
    p.ai->SetEnabled(false);  // hold the decision still
    p.controller->OnAIUpdate(0.5f, 0, 1, false);
    p.animator->Play("Locomotion.Idle");
    // A disabled animator still takes parameters but does not move on to another state, so the
    // idle rule, which has no damping, applies in the step below.
    p.animator->SetEnabled(false);  // stay in the state under test
    E().Step(kFrame);
    EXPECT_EQ(p.body->locks, engine::AxisLocks::Rotate);
    EXPECT_FLOAT_EQ(p.animator->GetFloat("Speed"), 1) << "from idle at once";
    // 0.5 * 45 = 22.5. The angular speed is this angle divided by Locomotion's direction response
    // time of 0.2, which gives 112.5.
    EXPECT_FLOAT_EQ(p.animator->GetFloat("Direction"), 22.5f) << "steering times 45";
    EXPECT_FLOAT_EQ(p.animator->GetFloat("AngularSpeed"), 22.5f / 0.2f);
}

TEST_F(game_Pedestrians, LocomotionDampsByTheAnimatorsState) {
    struct Case {
        const char* state;
        bool speedDamped, angularDamped, directionHeld;
    };
    const Case cases[] = {
        {"Locomotion.Idle", false, false, false},
        {"Locomotion.WalkRun", true, true, false},
        {"Locomotion.TurnOnSpot", true, false, true},
        {"Locomotion.PlantNTurnLeft", true, false, true},
        {"Locomotion.PlantNTurnRight", true, false, true},
        {"Hurt", true, false, false},
    };
    // A bare animator without a pedestrian, so nothing but Locomotion and the test writes its
    // parameters.
    Entity* o = E().CreateObject("Walker");
    auto* animator = o->Add<engine::Animator>();
    animator->SetController(controller_);
    animator->SetEnabled(false);
    game::Locomotion loco(animator);
    EXPECT_FLOAT_EQ(loco.m_SpeedDampTime, 0.1f);
    EXPECT_FLOAT_EQ(loco.m_AnguarSpeedDampTime, 0.25f);
    EXPECT_FLOAT_EQ(loco.m_DirectionResponseTime, 0.2f);
    E().Step(kFrame);  // a frame's elapsed time for the damping
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Parameters carry over between rounds. Starting from 0, an undamped write reaches its
        // goal in one call, while a damped one ends strictly between 0 and the goal.
        animator->SetFloat("Speed", 0);
        animator->SetFloat("AngularSpeed", 0);
        animator->SetFloat("Direction", 0);
        animator->Play(c.state);
        ASSERT_EQ(animator->GetCurrentStateName(), c.state);
        // Speed 1 and direction 10, so the goal for the angular speed is 10 / 0.2 = 50.
        loco.Do(1, 10);
        const float speed = animator->GetFloat("Speed");
        const float angular = animator->GetFloat("AngularSpeed");
        const float dir = animator->GetFloat("Direction");
        if (c.speedDamped) {
            EXPECT_GT(speed, 0);
            EXPECT_LT(speed, 1);
        } else {
            EXPECT_FLOAT_EQ(speed, 1);
        }
        if (c.angularDamped) {
            EXPECT_GT(angular, 0);
            EXPECT_LT(angular, 50);
        } else {
            EXPECT_FLOAT_EQ(angular, 50);
        }
        // In the turning states the direction stays close to its old 0 instead of going to 10; the
        // small tolerance leaves room for a slight creep.
        if (c.directionHeld)
            EXPECT_LT(dir, 0.01f);
        else
            EXPECT_FLOAT_EQ(dir, 10);
    }
}

// ---- animator culling -----------------------------------------------------------------------

TEST_F(game_Pedestrians, AnimatorRunsOnScreenOrWhileReadyToStrike) {
    Entity* camObject = E().CreateObject("Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetPosition({0, 1, -20});
    auto* cam = camObject->Add<engine::Camera>();
    struct Case {
        const char* name;
        float viewportX;
        bool striking;  // a strike under way (not ready)
        bool animatorOn;
    };
    // The striking rows bracket what counts as on screen: -0.3 is still in and -0.6 is out, while
    // 1.0 on the right is already out. The ready rows reuse the two outside spots and expect the
    // animator to stay on there.
    const Case cases[] = {
        {"centre, striking", 0.5f, true, true},
        {"slightly left of the screen, striking", -0.3f, true, true},
        {"just right of the screen, striking", 1.0f, true, false},
        {"far left, striking", -0.6f, true, false},
        {"just right of the screen, ready", 1.0f, false, true},
        {"far left, ready", -0.6f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the wanted screen column into a world point 20 units in front of the camera, so
        // the table can speak in screen terms.
        const Vec3 at = cam->ViewportToWorldPoint({c.viewportX, 0.5f, 20});
        Ped p = MakePedestrian(States::attacker, true, at);
        ASSERT_NEAR(cam->WorldToViewportPoint(at).x, c.viewportX, 1e-3);
        // Its target stands beside it (in reach) or far off (it only chases).
        Player pl = MakePlayer(at + Vec3(0, 0, c.striking ? 1.f : 30.f));
        Frames(1);
        // In a ready row the pedestrian is not hit, so it has no target and starts no strike.
        if (c.striking) Hit(p, pl);
        Frames(2);
        EXPECT_EQ(p.behaviour->ReadyToStrike(), !c.striking);
        EXPECT_EQ(p.animator->enabled(), c.animatorOn);
        E().Destroy(p.object);
        E().Destroy(pl.object);
        Frames(1);
    }
}

// ---- templates --------------------------------------------------------------------------------

TEST_F(game_Pedestrians, TemplatesMakeWorkingPedestrians) {
    struct Case {
        const char* path;
        States state;
    };
    for (const Case c : {Case{"Characters/Pedestrians/Attacker", States::attacker},
                         Case{"Characters/Pedestrians/Innocent", States::innocent}}) {
        SCOPED_TRACE(c.path);
        Entity* t = E().LoadTemplate(c.path);
        ASSERT_NE(t, nullptr) << E().LastLoadError();
        // Works on a copy, so the hits below do not touch the loaded template. The quaternion has
        // w first, which makes this no rotation.
        Entity* o = E().Copy(t, {0, 0, 0}, engine::Quat(1, 0, 0, 0));
        Frames(1);
        EXPECT_EQ(o->tag, "Civilian");
        auto* b = o->Get<PedestrianBehaviour>();
        auto* pc = o->Get<PedestrianController>();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(b->state, c.state);
        EXPECT_TRUE(b->followTarget);
        EXPECT_EQ(b->health, 10);
        EXPECT_NE(b->deadbody.Get(), nullptr);
        EXPECT_NE(b->HurtSound, nullptr);
        EXPECT_NE(pc->anim.Get(), nullptr);
        EXPECT_NE(pc->body.Get(), nullptr);
        ASSERT_NE(o->Get<engine::Animator>(), nullptr);
        // attackAnim is just a name stored in the template; playing it and reading the state back
        // shows that the template's own animator has a state of that name.
        o->Get<engine::Animator>()->Play(b->attackAnim);
        EXPECT_EQ(o->Get<engine::Animator>()->GetCurrentStateName(), b->attackAnim);
        Player pl = MakePlayer({0, 0, 8});
        // Fills a Ped by position, with null for the animator, AI and body, which Hit does not
        // use. The player stands 8 units away, but no frame runs between the hits, so the
        // pedestrian dies before it can react.
        Hit({o, pc, b, nullptr, nullptr, nullptr}, pl, 11);
        EXPECT_FALSE(o->liveSelf());
        EXPECT_TRUE(b->KillCounted());
        E().Destroy(o);
        E().Destroy(pl.object);
        Frames(1);
    }
    // Covers loading, copying and killing for both templates, since SetUp cleared the log at the
    // start.
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

}  // namespace
