// Armed enemies: closing in and giving up, attack cycles by weapon, the four ways of
// becoming aware of the player, the damage and death hooks, animator culling, hit zones,
// and the enemy templates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CombatFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "game/characters/Alert.h"
#include "game/characters/AssignTarget.h"
#include "game/characters/BodyPartHitPointDetect.h"
#include "game/characters/DetectEnemy.h"
#include "game/characters/EnemyShooter.h"
#include "game/shell/SoundManager.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/MeleeWeapon.h"
#include "packages/character/ShootableWeapon.h"

namespace gametest {
namespace {

using engine::Vec3;
using game::EnemyShooter;
using WeaponType = game::EnemyShooter::WeaponType;

// Tests armed enemies from first awareness to removal. The fixture builds an enemy in code with
// animator, health and a weapon on a child object; a test then engages it by hand or lets a hit, a
// detection volume, an alert or an assigned target do so. All of these lead to the same three
// fields, `target`, `followTarget` and `attack`, from which the shooter walks closer or starts an
// attack cycle. Time moves only through Step and Seconds, so waits are checked by counting frames.
// The last tests repeat the main paths on the real templates and on a scene loaded from text.
class game_Enemies : public CombatTest {
protected:
    // An enemy built the way the templates are: tagged "Enemy", an animator, health, the
    // shooter, and its weapon on a child object.
    EnemyShooter* Enemy(Vec3 position, WeaponType type = WeaponType::AssaultRifle, const std::string& name = "Enemy") {
        engine::Entity* o = E().CreateObject(name);
        o->tag = "Enemy";
        o->transform().SetPosition(position);
        AddAnimator(o);
        auto* health = o->Add<character::CharacterHealth>();
        // Below, 60 is the known starting value: one hit of 5 leaves 55. Current and maximum
        // health are set together so the enemy starts unhurt.
        health->maxHealth = health->health = 60;
        auto* es = o->Add<EnemyShooter>();
        es->weaponType = type;
        engine::Entity* w = E().CreateObject("Weapon", o);
        w->transform().SetLocalPosition({0, 1.4f, 0.3f});
        if (type == WeaponType::Melee) {
            // Weapons are told who carries them, because the owner is what a victim's damage hook
            // sees as the attacker.
            w->Add<character::MeleeWeapon>()->owner = o;
        } else {
            auto* gun = w->Add<character::ShootableWeapon>();
            gun->owner = o;
            // No scatter, so a shot goes exactly where the enemy faces. The scatter test sets its
            // own spread.
            gun->spread = 0;
            gun->showTracer = false;
        }
        // Linked by hand here. The template test leaves this field alone to check that the shooter
        // finds its weapon by itself.
        es->shooterWeapon = w;
        return es;
    }
    // Something to fight that is not the player.
    engine::Entity* Dummy(Vec3 position, const std::string& name = "Dummy") {
        // Has no tag, collider or health: shots pass through it and it can neither die nor be
        // taken for the player.
        engine::Entity* o = E().CreateObject(name);
        o->transform().SetPosition(position);
        return o;
    }
    // Counts shots or swings with the same call, so the tables can mix weapons. An enemy whose
    // weapon is gone counts as 0.
    static int Uses(EnemyShooter* e) {
        engine::Entity* w = e->shooterWeapon.Get();
        if (!w) return 0;
        if (auto* g = w->Get<character::ShootableWeapon>()) return g->shotsFired;
        if (auto* m = w->Get<character::MeleeWeapon>()) return m->strikes;
        return 0;
    }
    // Puts the enemy straight into the state that the ways of becoming aware lead to, without
    // raising a hook. No comrade is alerted and no mission controller is taken.
    static void Engaged(EnemyShooter* e, engine::Entity* target) {
        e->target = target;
        e->followTarget = true;
        e->attack = true;
    }
    static character::CharacterHealth* Health(EnemyShooter* e) { return e->Get<character::CharacterHealth>(); }
    static float ForwardInput(EnemyShooter* e) { return e->Get<engine::Animator>()->GetFloat("Forward Input"); }
};

// ---- closing in, attacking, giving up -------------------------------------------------------

TEST_F(game_Enemies, AttacksAtApproachDistanceAndWalksCloserJustBeyondIt) {
    struct Case {
        float distance;
        bool attacks;
    };
    // The limit of 5 units is inclusive: at 5 the attack starts on the first frame, at 5.01 the
    // enemy takes a step instead. That step is 4 units a second times 0.01 s, or 0.04.
    for (const Case c : {Case{5.f, true}, Case{5.01f, false}, Case{3.f, true}, Case{12.f, false}}) {
        SCOPED_TRACE(c.distance);
        EnemyShooter* e = Enemy({0, 0, 0});
        engine::Entity* t = Dummy({c.distance, 0, 0});
        Engaged(e, t);
        E().Step(0.01f);
        EXPECT_EQ(e->AttackCycles(), c.attacks ? 1 : 0);
        EXPECT_EQ(e->attack, !c.attacks) << "an attack under way holds `attack` down";
        const Vec3 p = e->transform().position();
        if (c.attacks) {
            EXPECT_EQ(p, Vec3(0, 0, 0));
            EXPECT_FLOAT_EQ(ForwardInput(e), 0);
        } else {
            EXPECT_NEAR(p.x, 4.f * 0.01f, 1e-5f) << "speed times the frame's time";
            EXPECT_NEAR(e->transform().forward().x, 1.f, 1e-4f) << "it faces where it goes";
            EXPECT_FLOAT_EQ(ForwardInput(e), 2);
        }
        // Both objects are removed and a frame is run to let that take effect, as the next case
        // builds a new pair at the same origin.
        E().Destroy(&e->entity());
        E().Destroy(t);
        E().Step(0.01f);
    }
}

// Walking ignores the height difference but reach does not. With the target 3 units up, the enemy
// has to come within 4 on the ground, because 3, 4 and 5 make a right triangle; from z = 12 that
// is z = 8.
TEST_F(game_Enemies, ClosesInOnTheGroundPlaneAndStopsAtReach) {
    EnemyShooter* e = Enemy({0, 0, 0});
    engine::Entity* t = Dummy({0, 3, 12});  // on a ledge above
    Engaged(e, t);
    Seconds(1.f);
    const Vec3 p = e->transform().position();
    EXPECT_FLOAT_EQ(p.y, 0) << "it moves at its own height";
    EXPECT_NEAR(p.z, 4.f, 0.05f);
    // The point it walks to is the target's position brought down to the enemy's own height.
    EXPECT_EQ(e->TargetPos(), Vec3(0, 0, 12));
    // 3D distance decides: sqrt(3^2 + (12 - z)^2) <= 5 once z >= 8.
    Seconds(2.f);
    EXPECT_GE(e->transform().position().z, 8.f - 1e-3f);
    // It may overshoot the reach by at most the frame it was crossed in, 0.04 units, which 0.05
    // allows for.
    EXPECT_LT(e->transform().position().z, 8.05f);
    EXPECT_GE(e->AttackCycles(), 1);
}

// The limit itself already counts as lost: 19.99 keeps following and 20 gives up. An alert raises
// the limit to 100, with the same rule at 99.9 and 100.
TEST_F(game_Enemies, GivesUpAtLostDistanceWhileAnAlertedComradeKeepsOnUpToAHundred) {
    struct Case {
        bool alerted;
        float distance;
        bool keepsFollowing;
    };
    const Case cases[] = {{false, 19.99f, true}, {false, 20.f, false}, {true, 99.9f, true}, {true, 100.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.alerted ? "alerted " : "") << c.distance);
        EnemyShooter* e = Enemy({0, 0, 0});
        engine::Entity* t = Dummy({0, 0, c.distance});
        if (c.alerted) {
            // The leader needs no shooter of its own. alertOthers hands the target to everyone on
            // the list and raises their `lostDistance`.
            auto* alert = Dummy({0, 0, -3}, "Leader")->Add<game::Alert>();
            alert->alertAlly = {&e->entity()};
            alert->alertOthers(t);
            EXPECT_FLOAT_EQ(e->lostDistance, 100);
        } else {
            Engaged(e, t);
        }
        // With `attack` down it neither walks nor shoots, so the distance under test is still
        // exact when the frame looks at it.
        e->attack = false;  // stand still: only the distance test is looked at
        E().Step(0.01f);
        EXPECT_EQ(e->followTarget, c.keepsFollowing);
        E().Destroy(&e->entity());
        E().Step(0.01f);
    }
}

// The chain under test runs from damage to the leader's hook, to its Alert, to the comrade. The
// comrade starts 60 units away, where an enemy with the usual limit of 20 would give up on the
// first frame.
TEST_F(game_Enemies, AlertedComradePursuesTheAttackerFromFarAway) {
    engine::Entity* player = Player({0, 0, 0});
    EnemyShooter* leader = Enemy({0, 0, 8}, WeaponType::AssaultRifle, "Leader");
    EnemyShooter* comrade = Enemy({0, 0, 60}, WeaponType::AssaultRifle, "Comrade");
    // The empty first entry must be passed over without stopping the entries after it.
    leader->entity().Add<game::Alert>()->alertAlly = {nullptr, &comrade->entity()};
    E().Step(0.01f);
    Health(leader)->Damage(5, {0, 1, 8}, {0, 0, 0}, 0, player);
    EXPECT_EQ(comrade->target.Get(), player);
    EXPECT_TRUE(comrade->followTarget);
    EXPECT_TRUE(comrade->attack);
    Seconds(2.f);
    // Two seconds at 4 units a second bring it from 60 to 52.
    EXPECT_NEAR(comrade->transform().position().z, 60.f - 8.f, 0.1f) << "pursues beyond 20 units";
    EXPECT_TRUE(comrade->followTarget);
}

// ---- attack cycles ----------------------------------------------------------------------------

TEST_F(game_Enemies, AttackCyclesByWeapon) {
    // Every cycle is half a second of waiting, the uses with their gap, then one second of rest.
    // For the rifle that is 0.5 + 0.2 + 1.0 = 1.7, for the pistol 1.5, for melee 0.5 + 0.1 + 1.0 =
    // 1.6.
    struct Case {
        WeaponType type;
        int usesPerCycle;
        float gap;    // between the uses of one cycle
        float cycle;  // between the starts of two cycles
    };
    const Case cases[] = {
        {WeaponType::AssaultRifle, 2, 0.2f, 1.7f},
        {WeaponType::Pistol, 1, 0.f, 1.5f},
        {WeaponType::Melee, 2, 0.1f, 1.6f},
    };
    constexpr float dt = 0.01f;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EnemyShooter* e = Enemy({0, 0, 0}, c.type);
        e->attackAnim = "Shoot";
        engine::Entity* t = Dummy({0, 0, 4});
        Engaged(e, t);
        const double start = E().Time();
        std::vector<double> uses;
        int seen = 0;
        // The window covers two whole cycles plus 0.45 s. The third cycle has then begun, but its
        // first use, due after half a second, has not happened: for the rifle it stops at 3.85 s,
        // before the shot at 3.9.
        while (E().Time() - start < 2 * c.cycle + 0.45) {
            E().Step(dt);
            // A loop and not a single test, so two uses in the same frame would be recorded as two
            // entries and show up as a missing gap.
            for (; seen < Uses(e); ++seen) uses.push_back(E().Time() - start);
        }
        ASSERT_EQ(uses.size(), static_cast<std::size_t>(2 * c.usesPerCycle));
        // Waits end on the first frame at or after their time; a new cycle starts on the
        // frame after the last one ends.
        EXPECT_NEAR(uses[0], 0.5 + dt, 1.5 * dt) << "half a second after the attack starts";
        if (c.usesPerCycle == 2) {
            EXPECT_NEAR(uses[1] - uses[0], c.gap, 1.5 * dt);
            EXPECT_NEAR(uses[3] - uses[2], c.gap, 1.5 * dt);
        }
        // The entry at `usesPerCycle` is the first use of the second cycle, so this measures from
        // one first use to the next.
        const double cycle = uses[static_cast<std::size_t>(c.usesPerCycle)] - uses[0];
        EXPECT_GE(cycle, c.cycle - 1e-3);
        // Each wait can end up to a frame late and the next cycle begins a frame after the last,
        // so the lateness adds up. It may never be early.
        EXPECT_LE(cycle, c.cycle + 4 * dt);
        EXPECT_EQ(e->AttackCycles(), 3) << "the third cycle is under way";
        E().Destroy(&e->entity());
        E().Destroy(t);
        E().Step(dt);
    }
}

TEST_F(game_Enemies, ShotScatterDrawsFromTheEnginesSeededSource) {
    // Where a scattered burst goes, for one enemy engaged from the same spot.
    auto burst = [&](std::uint64_t seed) {
        // Seeded before the enemy is built, so any draw made while building or fighting comes from
        // the same point of the sequence in each run.
        E().Rng().Seed(seed);
        EnemyShooter* e = Enemy({0, 0, 0});
        auto* gun = e->shooterWeapon->Get<character::ShootableWeapon>();
        gun->spread = 3;
        engine::Entity* t = Dummy({0, 0, 4});
        Engaged(e, t);
        std::vector<Vec3> ends;
        // One second of frames holds exactly one rifle cycle, with shots near 0.5 s and 0.7 s; the
        // next would come after 2 s.
        for (int i = 0; i < 100; ++i) {
            E().Step(0.01f);
            // At most one end is taken per frame, which is enough because the two shots are 0.2 s
            // apart.
            if (gun->shotsFired > static_cast<int>(ends.size())) ends.push_back(gun->lastShotEnd);
        }
        E().Destroy(&e->entity());
        E().Destroy(t);
        E().Step(0.01f);
        return ends;
    };
    const std::vector<Vec3> first = burst(7);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]) << "each shot scatters";
    // Compared exactly, float for float: a replay must repeat the same draws in the same order.
    // One extra draw from this source would break it.
    EXPECT_EQ(burst(7), first) << "a replay with the same seed fires the same shots";
    EXPECT_NE(burst(8), first) << "another seed, other shots";
}

// The enemy starts facing +z with the target at +x, so the turn is a full 90 degrees and cannot be
// missed. It comes at the end of the half-second wait, just before the shot.
TEST_F(game_Enemies, FacesTheTargetBeforeEachAttackAndPlaysItsAttackState) {
    EnemyShooter* e = Enemy({0, 0, 0});
    e->attackAnim = "Attack";
    engine::Entity* t = Dummy({3, 0, 0});
    Engaged(e, t);
    E().Step(0.01f);
    EXPECT_NEAR(e->transform().forward().z, 1.f, 1e-4f) << "no turn before the wait";
    // With the frame above, 0.53 s have passed: after the first shot at 0.5 and before the second
    // at 0.7.
    Seconds(0.52f);
    EXPECT_NEAR(e->transform().forward().x, 1.f, 1e-4f);
    EXPECT_EQ(Uses(e), 1);
    auto* gun = e->shooterWeapon->Get<character::ShootableWeapon>();
    // The dummy has no collider, so the shot runs its full range. The whole length lying on x
    // shows the heading was already turned when it fired.
    EXPECT_NEAR(gun->lastShotEnd.x - gun->lastShotOrigin.x, gun->fireRange, 1e-3f) << "fired along its new heading";
}

// A hit on an engaged enemy goes through the same hook that raises `attack` on an unaware one.
// Here it lands 0.31 s into a cycle of 1.7 s. At 1.51 s there must still be one cycle with its two
// shots, and at 1.81 s the second has begun.
TEST_F(game_Enemies, AHitDuringABurstDoesNotStartASecondOverlappingOne) {
    engine::Entity* player = Player({0, 0, 4});
    EnemyShooter* e = Enemy({0, 0, 0});
    Engaged(e, player);
    E().Step(0.01f);
    ASSERT_EQ(e->AttackCycles(), 1);
    Seconds(0.3f);
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, player);
    Seconds(1.2f);
    EXPECT_EQ(e->AttackCycles(), 1);
    EXPECT_EQ(Uses(e), 2);
    Seconds(0.3f);
    EXPECT_EQ(e->AttackCycles(), 2) << "the next cycle starts once the first is over";
}

// The moment of death is chosen against the rifle's timing: 0.3 s is before the first shot at 0.5,
// and 0.6 s is between that and the second at 0.7. At 15 units the enemy is still walking and has
// not attacked.
TEST_F(game_Enemies, ATargetThatDiedOrWentGetsNoMoreShotsAndTheEnemyStandsDown) {
    // The hero dies in the middle of a burst, or before it, or is switched off: the
    // enemy fires nothing more at the body and stops closing in and attacking.
    enum class Gone { killed, switchedOff };
    struct Case {
        const char* name;
        WeaponType weapon;
        float distance;  // from the enemy at the start
        float goneAt;    // seconds after it engaged
        Gone gone;
        int uses;        // shots or swings it made in all
    };
    for (const Case c : {Case{"rifle, killed before the first shot", WeaponType::AssaultRifle, 4, 0.3f, Gone::killed, 0},
                         Case{"rifle, killed between the two shots", WeaponType::AssaultRifle, 4, 0.6f, Gone::killed, 1},
                         Case{"melee, killed before the swing", WeaponType::Melee, 4, 0.3f, Gone::killed, 0},
                         Case{"pistol, switched off before the shot", WeaponType::Pistol, 4, 0.3f, Gone::switchedOff, 0},
                         Case{"rifle, killed while it closes in", WeaponType::AssaultRifle, 15, 0.5f, Gone::killed, 0}}) {
        SCOPED_TRACE(c.name);
        engine::Entity* player = Player({0, 0, c.distance});
        auto* health = player->Add<character::CharacterHealth>();
        health->invincible = true;  // only the test ends its life
        EnemyShooter* e = Enemy({0, 0, 0}, c.weapon);
        Engaged(e, player);
        Seconds(c.goneAt);
        if (c.gone == Gone::killed) health->Kill();
        else player->SetLive(false);
        // One frame for the enemy to notice. Position and cycles are recorded only after it, as
        // the values that must no longer change.
        E().Step(0.01f);
        const Vec3 stopped = e->transform().position();
        const int cycles = e->AttackCycles();
        // Four seconds are longer than two full cycles of any weapon, so an attack that went on
        // would be counted.
        Seconds(4.f);
        EXPECT_EQ(Uses(e), c.uses);
        EXPECT_EQ(e->AttackCycles(), cycles) << "no new attack on the body";
        EXPECT_EQ(e->transform().position(), stopped) << "no more closing in";
        EXPECT_FALSE(e->followTarget);
        E().Destroy(&e->entity());
        E().Destroy(player);
        E().Step(0.01f);
    }
}

// ---- becoming aware ---------------------------------------------------------------------------

class game_EnemyDetection : public game_Enemies {
protected:
    // A detection volume 6 units wide around the origin.
    game::DetectEnemy* Volume(EnemyShooter* enemy) {
        // The box reaches 3 units from the origin on x and z. The tests keep the player out at z =
        // -20 and move him to the origin to enter.
        engine::Entity* v = E().CreateObject("Detection");
        auto* box = v->Add<engine::BoxShape>();
        box->isTrigger = true;
        box->size = {6, 4, 6};
        auto* d = v->Add<game::DetectEnemy>();
        d->enemy = enemy;
        return d;
    }
};

// Detection sets the target and removes the volume with its object. The player begins outside and
// frames run first, so that the later move is a real entry.
TEST_F(game_EnemyDetection, FiresOnceForThePlayerAndIsGone) {
    EnemyShooter* e = Enemy({0, 0, 12});
    e->followTarget = true;  // authored
    game::DetectEnemy* d = Volume(e);
    // A Ref turns false once its object is gone, while the raw pointer `d` must not be used after
    // that.
    engine::Ref<engine::Entity> volume(&d->entity());
    engine::Entity* player = Player({0, 0, -20});
    Seconds(0.1f);
    player->transform().SetPosition({0, 0, 0});
    Seconds(0.1f);
    EXPECT_EQ(e->target.Get(), player);
    EXPECT_FALSE(volume) << "the volume removes itself";
    // A second entry finds no volume: nothing changes.
    e->target = nullptr;
    // Leaves and enters again with the target cleared. If the volume were still there, the target
    // would be set a second time.
    player->transform().SetPosition({0, 0, -20});
    Seconds(0.1f);
    player->transform().SetPosition({0, 0, 0});
    Seconds(0.1f);
    EXPECT_EQ(e->target.Get(), nullptr);
}

TEST_F(game_EnemyDetection, TwoEntriesBeforeTheRemovalCountOnce) {
    EnemyShooter* e = Enemy({0, 0, 12});
    game::DetectEnemy* d = Volume(e);
    engine::Entity* player = Player({0, 0, 0});
    engine::Entity* other = Player({1, 0, 0});
    auto* c1 = player->Get<engine::CapsuleShape>();
    auto* c2 = other->Get<engine::CapsuleShape>();
    d->OnZoneEnter(*c1);
    d->OnZoneEnter(*c2);
    EXPECT_EQ(e->target.Get(), player);
}

TEST_F(game_EnemyDetection, OnlyThePlayerCountsAndAnEnemyNotAuthoredToFollowStaysIdle) {
    EnemyShooter* e = Enemy({0, 0, 12});
    ASSERT_FALSE(e->followTarget);
    game::DetectEnemy* d = Volume(e);
    engine::Ref<engine::Entity> volume(&d->entity());
    engine::Entity* walker = Player({0, 0, -20});
    walker->tag = "Civilian";
    Seconds(0.1f);
    walker->transform().SetPosition({0, 0, 0});
    Seconds(0.1f);
    EXPECT_TRUE(volume) << "a pedestrian does not set it off";
    EXPECT_EQ(e->target.Get(), nullptr);

    walker->tag = "Player";
    // Moved out and back in after the tag is changed: the volume reacts to an entry, not to a tag
    // changing inside it.
    walker->transform().SetPosition({0, 0, -20});
    Seconds(0.1f);
    walker->transform().SetPosition({0, 0, 0});
    Seconds(0.1f);
    EXPECT_EQ(e->target.Get(), walker);
    EXPECT_TRUE(e->attack);
    Seconds(2.f);
    // The player is 12 units away, beyond the reach of 5, so without following there is neither a
    // step nor an attack.
    EXPECT_EQ(e->transform().position(), Vec3(0, 0, 12)) << "detected only: it does not pursue";
    EXPECT_EQ(e->AttackCycles(), 0);
}

// The handover is due at 1 s and is checked on both sides, at 0.95 and 1.05. The player comes from
// the controller's `player` field, which can be read although the controller sits on an inactive
// object.
TEST_F(game_Enemies, AssignTargetHandsThePlayerOverOneSecondAfterStart) {
    game::GameplayManager* gm = Manager({"Enemy"});
    engine::Entity* player = Player({0, 0, 15});
    gm->player = player;
    EnemyShooter* assigned = Enemy({0, 0, 0});
    assigned->entity().Add<game::AssignTarget>()->gameManager = gm;
    EnemyShooter* unassigned = Enemy({5, 0, 0});
    unassigned->entity().Add<game::AssignTarget>();  // no mission controller
    Seconds(0.95f);
    EXPECT_EQ(assigned->target.Get(), nullptr);
    Seconds(0.1f);
    EXPECT_EQ(assigned->target.Get(), player);
    EXPECT_TRUE(assigned->followTarget);
    EXPECT_TRUE(assigned->attack);
    Seconds(1.f);
    // About 0.95 s of walking at 4 units a second is some 3.8 units, so 3 leaves room for the
    // frame the handover fell in.
    EXPECT_GT(assigned->transform().position().z, 3.f) << "it pursues";
    EXPECT_EQ(unassigned->target.Get(), nullptr);
    EXPECT_FALSE(unassigned->followTarget);
}

// With nobody to follow, both flags must stay down, or the enemy would be pursuing an empty
// target.
TEST_F(game_Enemies, FollowPlayerOnStartWithNobodyLeavesItIdle) {
    EnemyShooter* e = Enemy({0, 0, 0});
    e->FollowPlayerOnStart(nullptr);
    EXPECT_FALSE(e->followTarget);
    EXPECT_FALSE(e->attack);
}

// ---- the damage hook --------------------------------------------------------------------------

TEST_F(game_Enemies, FirstHitOnAnUnawareEnemyEngagesItTakesTheMissionControllerAndAlertsComrades) {
    game::GameplayManager* gm = Manager({"Enemy"});
    engine::Entity* player = Player({0, 0, 10});
    // The enemy can only get the controller through the attacker: the player's event handler holds
    // it, and the controller's own object is inactive.
    peh->manager = gm;
    EnemyShooter* e = Enemy({0, 0, 0});
    EnemyShooter* comrade = Enemy({4, 0, 0}, WeaponType::Pistol, "Comrade");
    e->entity().Add<game::Alert>()->alertAlly = {&comrade->entity()};
    E().Step(0.01f);
    ASSERT_EQ(e->manager.Get(), nullptr) << "no active mission controller in the scene";

    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, player);
    EXPECT_EQ(CountLog("Enemy got Shot"), 1);
    EXPECT_EQ(CountLog("Enemy dAttack"), 1);
    EXPECT_EQ(e->target.Get(), player);
    EXPECT_TRUE(e->followTarget);
    EXPECT_TRUE(e->attack);
    EXPECT_EQ(e->manager.Get(), gm);
    // Read without a frame in between, so the hook must have switched the animator to this state
    // during the Damage call.
    EXPECT_EQ(e->Get<engine::Animator>()->GetCurrentStateName(), "Hurt");
    EXPECT_EQ(comrade->target.Get(), player);
    EXPECT_TRUE(comrade->followTarget);
    EXPECT_FLOAT_EQ(comrade->lostDistance, 100);
    EXPECT_FLOAT_EQ(Health(e)->health, 55) << "the damage is applied after the hook";

    // Later hits find a target: the comrades are not told again.
    comrade->target = nullptr;
    // Target and limit are put back to their unalerted values, so that a second alert would show
    // in either of them.
    comrade->lostDistance = 20;
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, player);
    EXPECT_EQ(comrade->target.Get(), nullptr);
    EXPECT_FLOAT_EQ(comrade->lostDistance, 20);
    EXPECT_EQ(CountLog("Enemy got Shot"), 2);
}

// The attacker becomes the target even when it is another enemy, and even when the player was the
// target before. The controller is taken from a player only, so the one set by hand has to survive
// both hits.
TEST_F(game_Enemies, AStrayShotFromAnotherEnemyTurnsItOnThatEnemyWithoutTouchingItsMissionController) {
    game::GameplayManager* gm = Manager({"Enemy"});
    EnemyShooter* e = Enemy({0, 0, 0});
    EnemyShooter* shooter = Enemy({0, 0, 15}, WeaponType::AssaultRifle, "Shooter");
    E().Step(0.01f);
    e->manager = gm;
    // The other enemy's rifle really fires: the shot is what hits.
    e->entity().Add<engine::CapsuleShape>()->center = {0, 1, 0};
    // Turned to face the first enemy on level ground, so the rifle at its height of 1.4 fires
    // level along the line between them.
    shooter->transform().LookAt({0, 0, 0});
    // Fires at once, outside the attack cycle, and the damage hook has run by the time the next
    // line reads the health.
    shooter->shooterWeapon->Get<character::ShootableWeapon>()->FireOneShot();
    ASSERT_LT(Health(e)->health, 60) << "the shot hits";
    EXPECT_EQ(e->target.Get(), &shooter->entity());
    EXPECT_TRUE(e->followTarget);
    EXPECT_EQ(e->manager.Get(), gm);

    // Already fighting the player: a stray shot still turns it on the shooter.
    engine::Entity* player = Player({0, 0, -6});
    e->target = player;
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, &shooter->entity());
    EXPECT_EQ(e->target.Get(), &shooter->entity());
    EXPECT_EQ(e->manager.Get(), gm);
}

// Without an attacker the hook looks for an object tagged as the player. The first hit finds none:
// only `followTarget` goes up, and `attack` stays down because there is nothing to shoot at. The
// second hit comes when a player exists and engages fully.
TEST_F(game_Enemies, AHitWithoutAnAttackerFallsBackToThePlayerElseOnlyRaisesFollow) {
    EnemyShooter* e = Enemy({0, 0, 0});
    Health(e)->Damage(5);
    EXPECT_EQ(CountLog("Enemy got Shot"), 1);
    EXPECT_EQ(CountLog("Enemy dAttack"), 0);
    EXPECT_TRUE(e->followTarget);
    EXPECT_EQ(e->target.Get(), nullptr);
    EXPECT_FALSE(e->attack);

    engine::Entity* player = Player({0, 0, 10});
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, nullptr);
    EXPECT_EQ(CountLog("Enemy dAttack"), 1);
    EXPECT_EQ(e->target.Get(), player);
    EXPECT_TRUE(e->attack);
}

// At 25 units the first frame is enough to give up. The hit has to raise `followTarget` again, and
// the next frame must bring a step closer, although the player is still beyond 20.
TEST_F(game_Enemies, AnEnemyThatGaveUpIsReengagedByAHit) {
    engine::Entity* player = Player({0, 0, 25});
    EnemyShooter* e = Enemy({0, 0, 0});
    Engaged(e, player);
    E().Step(0.01f);
    ASSERT_FALSE(e->followTarget);
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, player);
    EXPECT_TRUE(e->followTarget);
    const float z = e->transform().position().z;
    E().Step(0.01f);
    EXPECT_GT(e->transform().position().z, z) << "pursues again until 20 units away";
}

TEST_F(game_Enemies, AHitPlaysTheHurtSoundOnlyThroughASoundManagerThatIsAlreadyThere) {
    E().AddSubsystem(std::make_unique<engine::AudioSystem>(true));
    engine::Entity* player = Player({0, 0, 10});
    EnemyShooter* e = Enemy({0, 0, 0});
    E().Step(0.01f);
    // Counts the one-shot sounds by clip name, so the clip made below has to carry the same name.
    auto hurts = [] {
        int n = 0;
        for (const std::string& s : engine::AudioSystem::Get()->OneShots()) n += s == "hurt";
        return n;
    };
    // No sound manager in the scene: the hit stays silent and must not make one, or the
    // scene's own manager below would give way to it.
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, player);
    EXPECT_EQ(hurts(), 0);

    engine::Entity* holder = E().CreateObject("SoundManager");
    auto* sound = holder->Add<game::SoundManager>();
    sound->GameplayEffects = holder->Add<engine::AudioSource>();
    sound->HurtSound = engine::PlaceholderClip("hurt");
    E().Step(0.01f);
    // Still there after its first frame, which shows that the silent hit did not leave another
    // manager behind.
    ASSERT_TRUE(engine::Ref<game::SoundManager>(sound));
    Health(e)->Damage(5, {0, 1, 0}, {0, 0, 0}, 0, player);
    EXPECT_EQ(hurts(), 1);
    EXPECT_EQ(e->Get<engine::Animator>()->GetCurrentStateName(), "Hurt");
}

TEST_F(game_Enemies, ShotsThatKillThePlayerFailTheLevel) {
    // The fixture installs only the enemies' hooks. Without the player's, the hero would die and
    // nothing would report it to the event handler.
    game::InstallPlayerHooks();
    engine::Entity* player = Player({0, 0, 4});
    auto* health = player->Add<character::CharacterHealth>();
    // One point of health, so the first shot kills whatever damage the rifle deals.
    health->maxHealth = health->health = 1;
    EnemyShooter* e = Enemy({0, 0, 0});
    Engaged(e, player);
    // Stops at 0.45 s, short of the first shot at 0.5; the next wait ends at 0.55, past that shot
    // and before the second at 0.7.
    Seconds(0.45f);
    EXPECT_FALSE(peh->isLevelFinished) << "no shot before half a second";
    Seconds(0.1f);
    ASSERT_EQ(Uses(e), 1);
    EXPECT_LE(health->health, 0) << "the first shot kills";
    EXPECT_TRUE(peh->isLevelFinished) << "the player's death is the level's failure";
}

// ---- death ------------------------------------------------------------------------------------

TEST_F(game_Enemies, DeathDeactivatesItsItemStopsItAndRemovesItFourSecondsLater) {
    // Death must cut off a cycle that is already under way: the enemy dies about 0.31 s into it,
    // with both shots still to come.
    engine::Entity* player = Player({0, 0, 4});
    EnemyShooter* e = Enemy({0, 0, 0});
    engine::Entity* item = Dummy({0, 0, 0}, "Marker");
    e->itemToDestroy = item;
    Engaged(e, player);
    E().Step(0.01f);
    ASSERT_EQ(e->AttackCycles(), 1);
    Seconds(0.3f);  // within the wait before the first shot
    // Taken while the enemy is alive, because `e` must not be touched once the object has been
    // removed.
    engine::Ref<engine::Entity> enemy(&e->entity());
    Health(e)->Kill(player);
    EXPECT_FALSE(item->liveSelf());
    EXPECT_FALSE(e->enabled());
    // Covers the times at which both shots of the interrupted cycle would have been fired.
    Seconds(1.f);
    EXPECT_EQ(Uses(e), 0) << "a dead enemy fires nothing";
    // Brings the time since death to 3.93 s, and the wait after it to 4.03 s, so the removal is
    // caught between the two.
    Seconds(2.93f);
    EXPECT_TRUE(enemy);
    Seconds(0.1f);
    EXPECT_FALSE(enemy) << "removed 4 s after its death";
}

TEST_F(game_Enemies, DeathCountsAsTheLevelsEnemyTarget) {
    // Probed before Manager is called, so the check does not touch the level whose targets are
    // counted below.
    if (!MissionReportsBuilt()) GTEST_SKIP() << "the mission controller's reports are not built yet";
    game::GameplayManager* gm = Manager({"Vehicle", "Enemy", "Enemy"});
    EnemyShooter* e = Enemy({0, 0, 0});
    E().Step(0.01f);
    // Set by hand because the controller sits on an inactive object and no player hit has passed
    // it on.
    e->manager = gm;
    Health(e)->Kill();
    // One death marks one entry, the first "Enemy" in the list. The vehicle before it and the
    // second enemy after it stay open.
    EXPECT_EQ(level->targets, (std::vector<std::string>{"Vehicle", "Done", "Enemy"}));
    Health(e)->Kill();  // the dead die once
    EXPECT_EQ(DoneCount(), 1);
}

// Two near misses: a shooter without the enemy tag, and the enemy tag without a shooter. Both
// conditions are needed before the death hook disables the shooter and removes the body.
TEST_F(game_Enemies, TheDeathOfAnEnemyWithoutAShooterOrOfAnotherTagIsNotAnEnemyDeath) {
    EnemyShooter* e = Enemy({0, 0, 0});
    e->entity().tag = "Untagged";
    engine::Entity* bare = Dummy({3, 0, 0}, "Bare");
    bare->tag = "Enemy";
    bare->Add<character::CharacterHealth>();
    E().Step(0.01f);
    Health(e)->Kill();
    bare->Get<character::CharacterHealth>()->Kill();
    EXPECT_TRUE(e->enabled());
    // Longer than the 4 s after which a counted enemy death removes the object.
    Seconds(4.5f);
    EXPECT_TRUE(engine::Ref<EnemyShooter>(e));
}

// ---- animator culling -------------------------------------------------------------------------

TEST_F(game_Enemies, AnimatorRunsOnlyNearTheViewUnlessAttacking) {
    engine::Entity* camObj = E().CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->Add<engine::Camera>();
    // x and y are viewport coordinates, with 0 to 1 on screen, and z is the depth in front of the
    // camera. The cases sit on both sides of each limit: on the left -0.45 still animates and
    // -0.55 does not, on the right 1.05 is already out, and behind the camera -0.4 is in and -3 is
    // out.
    struct Case {
        float x, y, z;
        bool attack;
        bool animates;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 10, false, true},    {-0.45f, 0.5f, 10, false, true}, {-0.55f, 0.5f, 10, false, false},
        {1.05f, 0.5f, 10, false, false},  {1.05f, 0.5f, 10, true, true},   {0.5f, 1.05f, 10, false, false},
        {0.5f, 0.5f, -0.4f, false, true}, {0.5f, 0.5f, -3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z << (c.attack ? " attacking" : ""));
        // Placed by way of the camera, so the table holds whatever its field of view is. The
        // attacking case stands at the same spot as the culled one before it, which leaves
        // `attack` as the only difference.
        EnemyShooter* e = Enemy(cam->ViewportToWorldPoint({c.x, c.y, c.z}));
        e->attack = c.attack;
        E().Step(0.01f);
        EXPECT_EQ(e->Get<engine::Animator>()->enabled(), c.animates);
        E().Destroy(&e->entity());
        E().Step(0.01f);
    }
}

// ---- hit zones --------------------------------------------------------------------------------

TEST_F(game_Enemies, HitZoneMultiplierIsTheNearestListedBonesWithTiesToTheEarlierEntry) {
    using Entry = game::BodyPartHitPointDetect::BodyPartMultiplier;
    using engine::HumanBone;
    engine::Entity* body = Dummy({0, 0, 0}, "Body");
    body->Add<engine::Animator>();
    // The animator finds its bones as children with these names. There is no LeftFoot, so that
    // entry has nothing to match, and its multiplier of 9 would stand out if it were ever used.
    Dummy({0, 1, 0}, "Hips")->transform().SetParent(body);
    Dummy({0, 1.5f, 0}, "Chest")->transform().SetParent(body);
    Dummy({0, 2, 0}, "Head")->transform().SetParent(body);
    auto* zones = Dummy({0, 0, 0}, "Zones")->Add<game::BodyPartHitPointDetect>();
    // The order matters for ties. A hit at height 1.25 is 0.25 from both Chest (1.5) and Hips
    // (1.0), and Chest is listed first, so 1.2 wins.
    zones->SetEntries({Entry{HumanBone::LeftFoot, 9}, Entry{HumanBone::Head, 2}, Entry{HumanBone::Chest, 1.2f},
                       Entry{HumanBone::Hips, 0.8f}});
    struct Case {
        Vec3 hit;
        float multiplier;
    };
    // The last hit is 198 units from the nearest bone: a hit that far away belongs to no body part
    // and gets the neutral 1.
    const Case cases[] = {{{0, 2.25f, 0}, 2}, {{0, 1.25f, 0}, 1.2f}, {{0, 0.9f, 0}, 0.8f}, {{0, 200, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit.y);
        EXPECT_FLOAT_EQ(zones->GetDamageMultiplierToClosestBodyPart(c.hit, body), c.multiplier);
    }
    EXPECT_TRUE(engine::Log::Contains(
        "Hit position: (0.00, 2.25, 0.00), Bone position: (0.00, 2.00, 0.00), Bone name: Head, Distance: 0.25"));
    EXPECT_TRUE(engine::Log::Contains("Closest bone is 0.25 away from hit point, bone name Head"));
    EXPECT_FALSE(engine::Log::Contains("Bone name: LeftFoot")) << "a bone the model lacks is skipped";
    // A body without an animator, no body at all and an empty list all give 1, so the damage stays
    // as it was.
    EXPECT_FLOAT_EQ(zones->GetDamageMultiplierToClosestBodyPart({0, 2, 0}, Dummy({0, 0, 0}, "NoAnimator")), 1);
    EXPECT_FLOAT_EQ(zones->GetDamageMultiplierToClosestBodyPart({0, 2, 0}, nullptr), 1);
    auto* none = Dummy({0, 0, 0}, "NoZones")->Add<game::BodyPartHitPointDetect>();
    EXPECT_FLOAT_EQ(none->GetDamageMultiplierToClosestBodyPart({0, 2, 0}, body), 1) << "no entries";
}

// ---- templates --------------------------------------------------------------------------------

TEST_F(game_Enemies, EnemyTemplatesFindTheirWeaponAndShootThePlayer) {
    struct Case {
        const char* path;
        WeaponType type;
    };
    const Case cases[] = {{"Characters/Enemies/EnemyRifle", WeaponType::AssaultRifle},
                          {"Characters/Enemies/EnemyPistol", WeaponType::Pistol},
                          {"Characters/Enemies/EnemyMelee", WeaponType::Melee}};
    engine::Entity* floor = Dummy({0, -0.5f, 0}, "Floor");
    // A slab 1 unit thick centred at -0.5, so its top is at height 0, where the characters stand.
    floor->Add<engine::BoxShape>()->size = {200, 1, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::Entity* tmpl = E().LoadTemplate(c.path);
        ASSERT_NE(tmpl, nullptr) << E().LastLoadError();
        // An attack may start at 5 units with any weapon, but a swing has to touch the body to do
        // harm, so the melee case stands much closer.
        engine::Entity* player = Player({0, 0, c.type == WeaponType::Melee ? 1.2f : 4.f});
        auto* health = player->Add<character::CharacterHealth>();
        engine::Entity* o = E().Copy(tmpl, Vec3(0, 0, 0), engine::Quat(1, 0, 0, 0));
        EXPECT_EQ(o->tag, "Enemy");
        auto* e = o->Get<EnemyShooter>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->weaponType, c.type);
        EXPECT_TRUE(e->followTarget) << "authored";
        // Only target and attack are set, since `followTarget` already comes from the template.
        e->target = player;
        e->attack = true;
        E().Step(0.01f);
        ASSERT_TRUE(e->shooterWeapon) << "the weapon inside the character is found";
        // Time for at least one full cycle of every weapon, the longest being the rifle's 1.7 s.
        Seconds(2.f);
        EXPECT_GE(Uses(e), 1);
        EXPECT_LT(health->health, health->maxHealth) << "the attack reaches the player";
        E().Destroy(o);
        E().Destroy(player);
        E().Step(0.01f);
    }
}

// Objects refer to each other by id in the scene text: the guard's list names an enemy defined
// after it, and the volume names the guard. Components given on an instance are added to those of
// its template or fill in their fields.
TEST_F(game_Enemies, SceneWiresDetectionVolumesAndAlertListsOntoTemplateInstances) {
    const char* scene = R"({"objects": [
        {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
         "components": [{"type": "BoxShape", "size": [200, 1, 200]}]},
        {"id": "e1", "instance": "Characters/Enemies/EnemyRifle", "name": "Guard",
         "transform": {"position": [0, 0, 14]},
         "components": [{"type": "Alert", "alertAlly": ["e2", null]}]},
        {"id": "e2", "instance": "Characters/Enemies/EnemyPistol", "name": "Lookout",
         "transform": {"position": [8, 0, 14]}},
        {"instance": "Characters/Enemies/DetectionVolume", "name": "GuardPost",
         "components": [{"type": "DetectEnemy", "enemy": "e1"}]}
    ]})";
    ASSERT_TRUE(E().LoadSceneFromJson("EnemyFixture", scene, "EnemyFixture.json")) << E().LastLoadError();
    auto* guard = E().Find("Guard")->Get<EnemyShooter>();
    auto* lookout = E().Find("Lookout")->Get<EnemyShooter>();
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(lookout, nullptr);
    // The null in the list is kept as an empty entry, so the size stays 2 and alerting has to cope
    // with it.
    ASSERT_EQ(guard->Get<game::Alert>()->alertAlly.size(), 2u);
    EXPECT_EQ(guard->Get<game::Alert>()->alertAlly[0].Get(), &lookout->entity());

    // Starts well outside the volume and waits, so that the move to the origin counts as an entry.
    engine::Entity* player = Player({0, 0, -30});
    Seconds(0.1f);
    player->transform().SetPosition({0, 0, 0});
    Seconds(0.1f);
    EXPECT_EQ(guard->target.Get(), player);
    EXPECT_EQ(E().Find("GuardPost"), nullptr);
    EXPECT_EQ(lookout->target.Get(), nullptr) << "detection alerts nobody";
    Seconds(1.f);
    // From 14 units away, one second of walking covers about 4, which brings the guard to around z
    // = 10.
    EXPECT_LT(guard->transform().position().z, 13.f) << "the guard closes in";
}

}  // namespace
}  // namespace gametest
