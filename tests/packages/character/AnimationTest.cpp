// The animator monitor, the IK, the inventory and the procedural body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CharacterFixture.h"
#include "engine/anim/Animator.h"
#include "engine/render/MeshDrawer.h"
#include "packages/character/AnimatorMonitor.h"
#include "packages/character/CharacterIK.h"
#include "packages/character/CharacterVisuals.h"
#include "packages/character/Inventory.h"
#include "packages/character/MeleeWeapon.h"
#include "packages/character/ShootableWeapon.h"

namespace chartest {
namespace {

using engine::Vec3;

// Fixture with one hero standing on a floor, given 20 frames to settle so that tests begin from
// the idle state. A() and V() look the components up on each call and hold no pointers.
class character_Animation : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Floor();
        hero = Hero();
        Frames(20);
    }
    engine::Animator* A() { return hero->Get<engine::Animator>(); }
    character::CharacterVisuals* V() { return hero->FindInChildren<character::CharacterVisuals>(); }
    engine::Entity* hero = nullptr;
};

TEST_F(character_Animation, TemplatesLoadAndRunWithoutAnyComplaint) {
    for (const char* t : {"Characters/Enemy", "Characters/EnemyPistol", "Characters/Pedestrian", "Characters/CameraRig"})
        ASSERT_NE(Spawn(t, {4, 0, 4}), nullptr) << t;
    // Walking and jumping take the animator through several states, so a missing state or
    // parameter would show up as a log line above Info.
    Controller(hero)->SetMovementInput({0, 1});
    Controller(hero)->Jump();
    Seconds(1.0f);
    for (const engine::LogLine& line : engine::Log::Lines())
        EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

TEST_F(character_Animation, MonitorFeedsForwardInputAndLocomotionFromTheMotion) {
    auto* c = Controller(hero);
    struct Case {
        engine::Vec2 input;
        float forward;  // "Forward Input" once settled (walks: 1 a walk)
        const char* state;
        const char* pose;
    };
    // Half stick and full stick share the WalkRun state, and the pose tells them apart. "Forward
    // Input" is speed in units of moveSpeed, so a full stick settles at 4 and "Speed" at 4 times
    // moveSpeed.
    const Case cases[] = {
        {{0, 0}, 0, "Locomotion.Idle", "idle"},
        {{0, 0.5f}, 0.5f, "Locomotion.WalkRun", "walk"},
        {{0, 1}, 4, "Locomotion.WalkRun", "run"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        c->SetMovementInput(k.input);
        // Long enough for the smoothed parameters to settle; checking sooner would read a value
        // still on its way.
        Seconds(1.5f);
        EXPECT_NEAR(A()->GetFloat("Forward Input"), k.forward, 0.1f);
        EXPECT_NEAR(A()->GetFloat("Speed"), k.forward * c->moveSpeed, 0.15f);
        EXPECT_EQ(A()->GetCurrentStateName(), k.state);
        EXPECT_STREQ(V()->PoseName(), k.pose);
        EXPECT_TRUE(A()->GetBool("Grounded"));
    }
}

TEST_F(character_Animation, MonitorReadsAHandMovedCharacterToo) {
    // Game code walking the character by its transform (as enemies close in).
    for (int i = 0; i < 60; ++i) {
        // 60 steps of 4/60 m make 4 m in one second. No movement input is given, so the monitor
        // has to derive the speed from the change of position.
        hero->transform().Translate(Vec3(0, 0, 4.f / 60.f));
        Frames(1);
    }
    EXPECT_NEAR(A()->GetFloat("Forward Input"), 4.f / Controller(hero)->moveSpeed, 0.3f);
}

TEST_F(character_Animation, JumpAndFallStatesFollowTheGround) {
    Controller(hero)->Jump();
    // Early enough that the hero is still in the air; the two seconds below cover the landing and
    // the return to idle.
    Frames(8);
    EXPECT_EQ(A()->GetCurrentStateName(), "Jump");
    EXPECT_STREQ(V()->PoseName(), "jump");
    Seconds(2.0f);
    EXPECT_EQ(A()->GetCurrentStateName(), "Locomotion.Idle");
    // Off a ledge: falling.
    Controller(hero)->SetPosition({0, 12, 0});
    // From 12 m up the hero is still dropping after 0.6 s, and must have landed 2 s later.
    Seconds(0.6f);
    EXPECT_EQ(A()->GetCurrentStateName(), "Fall");
    Seconds(2.0f);
    EXPECT_EQ(A()->GetCurrentStateName(), "Locomotion.Idle");
}

TEST_F(character_Animation, OneShotStatesPoseTheBodyAndReturnToLocomotion) {
    struct Case {
        const char* state;
        const char* pose;
    };
    for (const Case& k : {Case{"Hurt", "hurt"}, Case{"Attack", "attack"}, Case{"Pickup", "pickup"}}) {
        SCOPED_TRACE(k.state);
        A()->Play(k.state);
        Frames(6);
        EXPECT_STREQ(V()->PoseName(), k.pose);
        // Nothing asks for locomotion here: the state has to end by itself within this time.
        Seconds(1.3f);
        EXPECT_EQ(A()->GetCurrentStateName(), "Locomotion.Idle");
        EXPECT_STREQ(V()->PoseName(), "idle");
    }
}

TEST_F(character_Animation, AHitThatLandsJoltsTheBodyAwayFromTheBlowWhateverItDoes) {
    engine::Entity* head = E().Find("Hero/Model/Hips/Spine/Chest/Neck/Head");
    ASSERT_NE(head, nullptr);
    const Vec3 forward = hero->transform().forward();
    struct Case {
        const char* what;
        const char* state;  // what the body is doing meanwhile ("" nothing)
        Vec3 push;
    };
    const Case cases[] = {
        {"shot from the front: the head goes back", "", -forward * 3.f},
        {"shot from behind: the head goes forward", "", forward * 3.f},
        {"hit while firing", "Shoot", -forward * 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty name begins with the terminating zero, so the test is false and the body stays
        // in locomotion.
        if (*c.state) A()->Play(c.state);
        Frames(2);
        // Taken after the state has begun and just before the hit, so the movement measured below
        // comes mainly from the jolt and not from the pose.
        const Vec3 rest = head->transform().position();
        const int before = V()->flinches;
        Health(hero)->Damage(1, head->transform().position(), c.push, 0, nullptr);
        EXPECT_EQ(V()->flinches, before + 1);
        // Half way through the jolt, the head is thrown along the push.
        Seconds(character::CharacterVisuals::kFlinchTime * 0.5f);
        // Projects the head's movement onto the unit push, so the same check serves both
        // directions: at least 3 cm the way the blow went.
        EXPECT_GT(glm::dot(head->transform().position() - rest, glm::normalize(c.push)), 0.03f);
        // Lets the jolt and the firing pose run out, so the next case starts from rest.
        Seconds(1.2f);
        EXPECT_FALSE(V()->Flinching());
    }
    // A dead body does not flinch: nothing lands on it.
    Health(hero)->Kill();
    // Counted after the kill, so that anything the killing itself adds is not mistaken for a
    // reaction to the later hit.
    const int dead = V()->flinches;
    Health(hero)->Damage(5, Vec3(0), -forward, 0, nullptr);
    EXPECT_EQ(V()->flinches, dead);
}

TEST_F(character_Animation, DeathLaysTheBodyDown) {
    engine::Entity* head = E().Find("Hero/Model/Hips/Spine/Chest/Neck/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_GT(head->transform().position().y, 1.5f);
    Health(hero)->Kill();
    Seconds(1.5f);
    EXPECT_STREQ(V()->PoseName(), "death");
    // The same head was above 1.5 m when standing, so a death pose that left the body upright
    // would fail.
    EXPECT_LT(head->transform().position().y, 0.5f) << "lying on the ground";
}

TEST_F(character_Animation, BodyHasTheHumanoidBonesTheAnimatorFinds) {
    for (engine::HumanBone b : {engine::HumanBone::Head, engine::HumanBone::Chest, engine::HumanBone::LeftUpperArm,
                                engine::HumanBone::RightHand, engine::HumanBone::LeftFoot, engine::HumanBone::RightLowerLeg}) {
        engine::Transform* t = A()->Bone(b);
        ASSERT_NE(t, nullptr) << engine::HumanBoneName(b);
        EXPECT_EQ(t->GetObject().name, engine::HumanBoneName(b));
    }
    // The model is the character's first child (the game hides it in vehicles).
    EXPECT_EQ(hero->transform().Child(0)->name, "Model");
    // Colours come from the template.
    auto* torso = E().Find("Hero/Model/Hips/Spine/Chest/Torso")->Get<engine::MeshDrawer>();
    EXPECT_EQ(torso->color, V()->shirtColor);
    engine::Entity* enemy = Spawn("Characters/Enemy", {5, 0, 0});
    auto* enemyTorso = enemy->transform().Find("Model/Hips/Spine/Chest/Torso")->Get<engine::MeshDrawer>();
    EXPECT_FALSE(enemyTorso->color == torso->color);
    // The weapons sit in the right hand.
    auto* inv = hero->Get<character::Inventory>();
    // Bone() gives a transform while Parent() gives an entity, so the comparison goes through the
    // bone's object.
    for (int i = 0; i < inv->Count(); ++i)
        EXPECT_EQ(inv->WeaponAt(i)->entity().transform().Parent(), A()->Bone(engine::HumanBone::RightHand) ? &A()->Bone(engine::HumanBone::RightHand)->GetObject() : nullptr);
}

TEST_F(character_Animation, CopyOfABuiltCharacterKeepsOneBody) {
    // The hero's body is already built, so the copy brings its bones along; building again on top
    // of them would give it a second set.
    engine::Entity* copy = E().Copy(hero, {3, 0, 0}, engine::Quat(1, 0, 0, 0));
    Frames(2);
    auto* visuals = copy->FindInChildren<character::CharacterVisuals>();
    ASSERT_NE(visuals, nullptr);
    EXPECT_EQ(visuals->bones.size(), character::CharacterVisuals::BoneNames().size());
    int hips = 0;
    E().ForEachObject([&](engine::Entity& o) {
        // Counts a "Hips" only when its grandparent is the copy (copy, Model, Hips), which leaves
        // out the hero's own.
        if (o.name == "Hips" && o.transform().Parent() && o.transform().Parent()->transform().Parent() == copy) ++hips;
        return true;
    });
    EXPECT_EQ(hips, 1);
    // Each handle must point to a live bone that hangs in a hierarchy, not to one left over from a
    // discarded body.
    for (const auto& b : visuals->bones) {
        ASSERT_TRUE(b);
        EXPECT_NE(b->transform().Parent(), nullptr);
    }
}

TEST_F(character_Animation, IkFollowsTheAimSmoothlyOrAtOnceWithInstantMove) {
    auto* ik = hero->Get<character::CharacterIK>();
    engine::Entity* target = E().CreateObject("LookTarget");
    target->transform().SetPosition({6, 1.4f, 6});  // 45 degrees to the right
    ik->lookAtTarget = target;
    Frames(1);
    const Vec3 want = ik->TargetDirection();
    // 0.99 is the cosine of about 8 degrees, so after one frame the look must still be further off
    // than that. The 0.999 below means within about 2.6 degrees.
    EXPECT_LT(glm::dot(ik->LookDirection(), want), 0.99f) << "still turning after one frame";
    Seconds(1.0f);
    EXPECT_GT(glm::dot(ik->LookDirection(), want), 0.999f);
    // Put somewhere else and told to move at once: there on the very next update.
    target->transform().SetPosition({-6, 1.4f, 6});
    ik->SetInstantMove(true);
    Frames(1);
    // Asks for the direction again, since want still holds the one to the old place.
    EXPECT_GT(glm::dot(ik->LookDirection(), ik->TargetDirection()), 0.9999f);
    EXPECT_FALSE(ik->instantMove) << "the flag is used up";
    // The head turned that way.
    const Vec3 face = A()->Bone(engine::HumanBone::Head)->forward();
    // The target is now 45 degrees to the left, where a full turn would give x of about -0.7; -0.3
    // accepts a head that takes part of the turn.
    EXPECT_LT(face.x, -0.3f);
}

// Standing or walking with the rifle and not aiming, the hero carries it at the low ready:
// pointing ahead along his heading and down, the right hand on the grip and the left on the
// fore-end, both in front of the body. The pistol and the bat stay one-handed.
TEST_F(character_Animation, TheRifleIsCarriedInBothHandsPointingAhead) {
    auto* inv = hero->Get<character::Inventory>();
    ASSERT_NE(inv, nullptr);
    // Four switches are enough to go round the three weapons, and the limit ends the loop if the
    // rifle is not among them.
    for (int i = 0; i < 4 && !(inv->CurrentWeapon() && inv->CurrentWeapon()->kind == character::WeaponKind::AssaultRifle); ++i) {
        inv->SwitchWeapon();
        Frames(2);
    }
    ASSERT_TRUE(inv->CurrentWeapon() && inv->CurrentWeapon()->kind == character::WeaponKind::AssaultRifle);
    for (const float walk : {0.f, 0.6f}) {
        Controller(hero)->SetMovementInput({0, walk});
        Seconds(0.5f);
        const Vec3 ahead = hero->transform().forward();
        const Vec3 chest = A()->Bone(engine::HumanBone::Chest)->position();
        const Vec3 right = A()->Bone(engine::HumanBone::RightHand)->position();
        const Vec3 left = A()->Bone(engine::HumanBone::LeftHand)->position();
        const Vec3 barrel = inv->CurrentWeapon()->entity().transform().forward();
        const char* how = walk > 0 ? "walking" : "standing";
        // 0.7 allows about 45 degrees between barrel and heading; the next check wants the barrel
        // at least some 11 degrees below level.
        EXPECT_GT(glm::dot(barrel, ahead), 0.7f) << how << ": the rifle points away from the heading";
        EXPECT_LT(barrel.y, -0.2f) << how << ": the rifle is not held low";
        EXPECT_GT(glm::dot(right - chest, ahead), 0.1f) << how << ": the right hand is not in front";
        EXPECT_GT(glm::dot(left - chest, ahead), 0.1f) << how << ": the left hand is not in front";
        // The left hand on the rifle: near the line of the barrel ahead of the right hand.
        const Vec3 toLeft = left - right;
        // Splits the line between the hands into a part along the barrel and a rest across it. A
        // left hand 0.30 m forward and 0.05 m to the side gives along = 0.30 and a rest of 0.05,
        // which passes both limits.
        const float along = glm::dot(toLeft, barrel);
        EXPECT_GT(along, 0.08f) << how << ": the left hand is not ahead of the grip";
        EXPECT_LT(glm::length(toLeft - barrel * along), 0.12f) << how << ": the left hand is off the rifle";
    }
    Controller(hero)->SetMovementInput({0, 0});
}

TEST_F(character_Animation, IkKeepsTheLookWithinWhatANeckCanDo) {
    auto* ik = hero->Get<character::CharacterIK>();
    engine::Entity* target = E().CreateObject("Behind");
    target->transform().SetPosition({0, 1.4f, -10});
    ik->lookAtTarget = target;
    const Vec3 d = ik->TargetDirection();
    // The target is straight behind, 180 degrees from the heading, so the yaw must be cut to
    // maxYaw. Either side is a fair answer, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::degrees(std::atan2(d.x, d.z))), ik->maxYaw, 0.5f);
}

TEST_F(character_Animation, InventorySwitchesThroughItsWeapons) {
    auto* inv = hero->Get<character::Inventory>();
    ASSERT_EQ(inv->Count(), 3);
    EXPECT_EQ(inv->CurrentWeapon()->kind, character::WeaponKind::AssaultRifle);
    EXPECT_EQ(A()->GetInteger("Weapon Type"), 2);
    // The key stays down for two frames and must still switch one step, from the rifle to the bat.
    In().QueueKey(SDLK_q, true);
    Frames(2);
    In().QueueKey(SDLK_q, false);
    Frames(2);
    EXPECT_EQ(inv->CurrentWeapon()->kind, character::WeaponKind::Melee);
    for (int i = 0; i < inv->Count(); ++i)
        EXPECT_EQ(inv->WeaponAt(i)->entity().liveSelf(), i == inv->currentIndex) << "only the one in hand shows";
    // The order is pistol 0, rifle 1, bat 2, so switching on from the bat wraps round to the
    // pistol.
    inv->SwitchWeapon();
    EXPECT_EQ(inv->CurrentWeapon()->kind, character::WeaponKind::Pistol);
    inv->EquipWeapon(99);  // out of range: the first
    EXPECT_EQ(inv->currentIndex, 0);
    // A weapon whose object is gone is skipped.
    E().Destroy(&inv->WeaponAt(1)->entity());
    Frames(1);
    // From the pistol at 0 the next would be the rifle at 1, which was just destroyed, so the
    // switch lands on the bat at 2.
    inv->SwitchWeapon();
    EXPECT_EQ(inv->CurrentWeapon()->kind, character::WeaponKind::Melee);
}

TEST_F(character_Animation, FireButtonUsesTheWeaponInHand) {
    Box("Wall", {0, 1, 10}, {10, 4, 1});
    auto* inv = hero->Get<character::Inventory>();
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon());
    In().QueueKey(SDLK_UNKNOWN, false);
    In().QueuePointerButton({640, 360}, true);
    Seconds(0.5f);
    In().QueuePointerButton({640, 360}, false);
    Frames(2);
    // One press held for half a second has to give several shots; a weapon firing once per press
    // would stop at 1.
    EXPECT_GE(rifle->shotsFired, 4) << "held: automatic fire";
    EXPECT_EQ(A()->GetInteger("Weapon Type"), 2);
    inv->EquipWeapon(2);
    auto* bat = dynamic_cast<character::MeleeWeapon*>(inv->CurrentWeapon());
    // The axis is held for three frames. An axis has no press event of its own, so the strike must
    // come from its crossing into the pressed range and not from each frame it is held.
    In().QueueGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    Frames(3);
    In().QueueGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Frames(3);
    EXPECT_EQ(bat->strikes, 1) << "the gamepad's trigger strikes once";
    EXPECT_EQ(A()->GetCurrentStateName(), "Attack");
}

}  // namespace
}  // namespace chartest
