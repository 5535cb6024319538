// The camera rig: following, the wall test, immediate placement, the aimed point, the
// scheduler's refresh, the monitor and the screen fader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CharacterFixture.h"
#include "engine/physics/Body.h"
#include "engine/render/MeshDrawer.h"
#include "engine/ui/UiImage.h"
#include "packages/character/CameraHandler.h"
#include "packages/character/CameraMonitor.h"
#include "packages/character/CharacterIK.h"
#include "packages/character/ImageFader.h"
#include "packages/character/MathUtil.h"
#include "packages/character/Queries.h"
#include "packages/character/Inventory.h"
#include "packages/character/Scheduler.h"
#include "packages/character/ShootableWeapon.h"

namespace chartest {
namespace {

using engine::Vec3;

class character_CameraRig : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Floor();
        hero = Hero();
        cam = Rig(hero);
        Frames(20);
    }
    Vec3 Pivot() const { return hero->transform().position() + Vec3(0, cam->anchorHeight, 0); }
    Vec3 CameraAt() const { return cam->transform().position(); }
    // Nothing of the world between the character's head and the camera, and the camera's
    // sphere touches nothing.
    void ExpectClearView(const char* what) {
        const Vec3 from = Pivot(), to = CameraAt();
        const Vec3 d = to - from;
        for (const engine::RayHit& h : engine::Physics::CastRayAll(from, d, glm::length(d)))
            if (!character::BelongsTo(*h.collider, hero)) ADD_FAILURE() << what << ": " << h.collider->entity().name << " between the character and the camera";
        for (engine::Collider* c : engine::Physics::OverlapSphere(to, 0.1f))
            if (!character::BelongsTo(*c, hero)) ADD_FAILURE() << what << ": the camera is inside " << c->entity().name;
    }
    engine::Entity* hero = nullptr;
    character::CameraController* cam = nullptr;
};

TEST_F(character_CameraRig, FollowsFromBehindAndOverTheShoulder) {
    // The hero stands at the origin facing +Z, so behind is negative z and its right side is
    // positive x.
    const Vec3 c = CameraAt();
    EXPECT_LT(c.z, -2.5f) << "behind";
    EXPECT_GT(c.x, 0.2f) << "over the right shoulder";
    EXPECT_GT(c.y, 1.5f);
    EXPECT_NEAR(cam->CurrentDistance(), cam->distance, 0.01f);
    // Orbiting: yaw 90 puts the camera to the west, looking east.
    cam->SetLook(90, 10);
    Frames(5);
    EXPECT_LT(CameraAt().x, -2.5f);
    EXPECT_GT(glm::dot(cam->transform().forward(), Vec3(1, 0, 0)), 0.95f);
    // Pitch stays within its limits.
    cam->SetLook(0, 500);
    // No frame has run since SetLook, so the limits are applied in the call itself.
    EXPECT_FLOAT_EQ(cam->pitch, cam->maxPitch);
    cam->SetLook(0, -500);
    EXPECT_FLOAT_EQ(cam->pitch, cam->minPitch);
}

// Looking as far up or down as the limits allow never puts the view through the hero: the
// camera stays clear of the character's body (it would fade, fill the screen, or look out of
// its head) and above the floor, walking or aiming.
TEST_F(character_CameraRig, PitchLimitsNeverLookThroughTheHero) {
    for (const bool aiming : {false, true}) {
        Controller(hero)->SetAim(aiming);
        for (float pitch = -90; pitch <= 90; pitch += 5) {
            cam->SetLook(0, pitch);
            Seconds(0.5f);
            const Vec3 c = CameraAt(), feet = hero->transform().position();
            // Distance from the camera to the body's axis, feet to head.
            const float h = std::clamp(c.y - feet.y, 0.f, 1.8f);
            const float fromBody = glm::length(c - (feet + Vec3(0, h, 0)));
            EXPECT_GT(fromBody, cam->fadeDistance + 0.2f) << "pitch " << pitch << (aiming ? ", aiming" : "") << ": the camera is "
                                                          << fromBody << " m from the body";
            EXPECT_GT(c.y, 0.3f) << "pitch " << pitch << (aiming ? ", aiming" : "") << ": below the floor's reach";
        }
    }
    Controller(hero)->SetAim(false);
}

struct WallCase {
    const char* name;
    Vec3 position, size, euler;
    // Degrees, passed to SetLook. A positive pitch looks down, which lifts the camera.
    float yaw, pitch;
    bool inTheWay;  // stands between the character and the camera's free place
};

class character_CameraWalls : public character_CameraRig, public ::testing::WithParamInterface<WallCase> {};

TEST_P(character_CameraWalls, NeverEndsUpInsideAWallBetweenItAndTheCharacter) {
    const WallCase& w = GetParam();
    engine::Entity* wall = Box("Wall", w.position, w.size);
    wall->transform().SetEulerAngles(w.euler);
    cam->SetLook(w.yaw, w.pitch);
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        ExpectClearView(w.name);
        if (HasFailure()) break;
    }
    if (w.inTheWay) {
        EXPECT_LT(cam->CurrentDistance(), cam->distance - 0.3f) << "pulled in front of the wall";
    }
    // Walking along it, the camera never slips through.
    character::SetMoveInput({1, 0});
    for (int i = 0; i < 60 && !HasFailure(); ++i) {
        Frames(1);
        ExpectClearView(w.name);
    }
    character::SetMoveInput({0, 0});
    // Once the wall is gone it goes back out to its full distance.
    E().Destroy(wall);
    Seconds(2.0f);
    EXPECT_NEAR(cam->CurrentDistance(), cam->distance, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, character_CameraWalls,
    ::testing::Values(WallCase{"behind", {0, 1.5f, -1.4f}, {12, 5, 0.3f}, {0, 0, 0}, 0, 12, true},
                      WallCase{"behind and thin", {0, 1.5f, -2.0f}, {12, 5, 0.02f}, {0, 0, 0}, 0, 12, true},
                      WallCase{"at an angle", {0, 1.5f, -1.6f}, {12, 5, 0.3f}, {0, 35, 0}, 20, 25, true},
                      WallCase{"beside the shoulder", {0.8f, 1.5f, -1.5f}, {0.3f, 5, 8}, {0, 0, 0}, 0, 10, false},
                      WallCase{"corner behind the shoulder", {1.2f, 1.5f, -2.5f}, {2, 5, 2}, {0, 0, 0}, 0, 10, true},
                      WallCase{"low ceiling looking down", {0, 2.6f, -1.5f}, {12, 0.3f, 12}, {0, 0, 0}, 0, 60, true},
                      // Thin things that miss the rays from the shoulder but hide the head.
                      WallCase{"lamp post before the head", {0.15f, 3, -1.2f}, {0.15f, 6, 0.15f}, {0, 0, 0}, 0, 12, true},
                      WallCase{"tree trunk near the camera", {0.35f, 1.2f, -2.3f}, {0.3f, 2.4f, 0.3f}, {0, 0, 0}, 0, 12, true},
                      WallCase{"pole turned to from the side", {-0.9f, 3, -0.6f}, {0.18f, 6, 0.18f}, {0, 0, 0}, 60, 12, true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// The city's blocks are closed triangle meshes: nothing inside them reports an overlap, so
// only the rays keep the camera out. Walking along a block, with the shoulder towards it or
// away, the camera is never inside its volume and always sees the head.
struct BlockCase {
    const char* name;
    Vec3 lo, hi;  // the block's corners
    float yaw, pitch;
    engine::Vec2 walk;
};
void PrintTo(const BlockCase& b, std::ostream* os) { *os << b.name; }

class character_CameraBlocks : public character_CameraRig, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(character_CameraBlocks, NeverRestsInsideAMeshBlockWalkingBesideIt) {
    const BlockCase& b = GetParam();
    engine::Entity* block = E().CreateObject("Block");
    const Vec3 lo = b.lo, hi = b.hi, mid = (lo + hi) * 0.5f;
    // The collider centres its vertices' box on its object, so the object stands there.
    block->transform().SetPosition(mid);
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back(Vec3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z) - mid);
    const std::vector<int> t = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    ASSERT_TRUE(block->Add<engine::MeshShape>()->SetMesh(v, t));
    cam->SetLook(b.yaw, b.pitch);
    character::SetMoveInput(b.walk);
    auto inside = [&](const Vec3& p) {
        return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z;
    };
    for (int i = 0; i < 150 && !HasFailure(); ++i) {
        Frames(1);
        EXPECT_FALSE(inside(CameraAt())) << b.name << ": frame " << i << ", the camera is inside the block at " << CameraAt().x << " " << CameraAt().y << " " << CameraAt().z << " hero " << hero->transform().position().x << " " << hero->transform().position().z;
        ExpectClearView(b.name);
    }
    character::SetMoveInput({0, 0});
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, character_CameraBlocks,
    ::testing::Values(BlockCase{"shoulder_side", {0.75f, 0, -30}, {12, 20, 30}, 0, 12, {0, 1}},
                      BlockCase{"shoulder_side_looking_back", {0.75f, 0, -30}, {12, 20, 30}, 150, 12, {0, 1}},
                      BlockCase{"other_side", {-12, 0, -30}, {-0.6f, 20, 30}, 0, 12, {0, 1}},
                      BlockCase{"turned_towards_it", {0.7f, 0, -30}, {12, 20, 30}, 60, 20, {0, 1}},
                      BlockCase{"sidestepping_into_it", {1.2f, 0, -30}, {12, 20, 30}, 0, 12, {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Climbing or dropping fast (a jetpack has no ceiling, a long fall no limit) the character
// stays in the picture, head and feet, instead of leaving it through the top or bottom.
struct VerticalRun {
    const char* name;
    float speed;  // metres per second, up positive
};
// The test framework finds this by argument type, so it has to stay in the namespace of
// VerticalRun. Without it the parameter would be printed as raw bytes.
void PrintTo(const VerticalRun& r, std::ostream* os) { *os << r.name; }

class character_CameraVerticalRun : public character_CameraRig, public ::testing::WithParamInterface<VerticalRun> {};

TEST_P(character_CameraVerticalRun, KeepsTheCharacterInTheFrame) {
    const VerticalRun& run = GetParam();
    auto* body = hero->Get<engine::Body>();
    ASSERT_NE(body, nullptr);
    body->useGravity = false;
    // Starts high enough that a drop does not reach the floor.
    Controller(hero)->SetPosition({0, 400, 0});
    cam->SetImmediatePosition();
    const float halfView = glm::radians(cam->Get<engine::Camera>()->fieldOfView) * 0.5f;
    for (int i = 0; i < 120 && !HasFailure(); ++i) {
        body->SetVelocity({0, run.speed, 0});
        Frames(1);
        const Vec3 from = CameraAt(), fwd = cam->transform().forward(), up = cam->transform().rotation() * engine::kUp;
        for (float h : {0.f, 1.8f}) {
            const Vec3 d = hero->transform().position() + Vec3(0, h, 0) - from;
            const float angle = std::atan2(glm::dot(d, up), glm::dot(d, fwd));
            EXPECT_LT(std::abs(angle), halfView) << run.name << ": frame " << i << ", " << (h > 0 ? "head" : "feet")
                                                 << " out of the picture";
        }
    }
}

// These names are used as test names unchanged, so they must not contain spaces.
INSTANTIATE_TEST_SUITE_P(Speeds, character_CameraVerticalRun,
                         ::testing::Values(VerticalRun{"hovering", 0}, VerticalRun{"climbing", 20},
                                           VerticalRun{"climbing_fast", 60}, VerticalRun{"falling_fast", -100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(character_CameraRig, OtherCharactersDoNotPushTheCameraIn) {
    Hero({0.5f, 0, -2.2f});  // stands right where the camera is
    Frames(10);
    EXPECT_NEAR(cam->CurrentDistance(), cam->distance, 0.01f);
}

TEST_F(character_CameraRig, ImmediatePositionJumpsWithTheCharacter) {
    auto* c = Controller(hero);
    c->SetPosition({100, 0, 50});
    // Turning by -90 degrees about the up axis takes the +Z heading to -X.
    c->SetRotation(glm::angleAxis(glm::radians(-90.f), engine::kUp));
    cam->SetImmediatePosition();
    // In the same call: behind the character's new heading (it faces -X, so the camera is
    // on its +X side).
    const Vec3 at = CameraAt();
    // Height and shoulder offset change the flat distance a little, hence the wide tolerance.
    EXPECT_NEAR(glm::length(Planar(at - Vec3(100, 0, 50))), cam->distance, 0.8f);
    EXPECT_GT(at.x, 102.f);
    EXPECT_GT(glm::dot(cam->transform().forward(), Vec3(-1, 0, 0)), 0.9f);
    // Without it the camera glides there instead.
    c->SetPosition({0, 0, 0});
    Frames(1);
    // The hero jumped about 112 units, from (100, 50) back to the origin. After one gliding frame
    // the camera must still be more than 20 away.
    EXPECT_GT(glm::length(CameraAt() - Vec3(0, 0, 0)), 20.f);
}

TEST_F(character_CameraRig, ShotsGoWhereTheCrosshairPoints) {
    auto* inv = hero->Get<character::Inventory>();
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    rifle->spread = 0;
    // A target to the right of the character's heading; the camera looks at it.
    engine::Entity* target = Box("Target", {6, 1.5f, 14}, {1.5f, 1.5f, 0.4f});
    Controller(hero)->SetAim(true);
    // Turned towards it, settled, and fine-tuned from where the aiming camera now is.
    for (int i = 0; i < 3; ++i) {
        const Vec3 toTarget = target->transform().position() - cam->transform().position();
        cam->SetLook(glm::degrees(std::atan2(toTarget.x, toTarget.z)), 0);
        Seconds(1.0f);
    }
    ASSERT_TRUE(cam->AimHitSomething());
    EXPECT_EQ(engine::Physics::OverlapSphere(cam->AimPoint(), 0.05f).size(), 1u) << "the aimed point is on the target";
    rifle->FireOneShot();
    EXPECT_EQ(rifle->lastHitObject.Get(), target);
    EXPECT_LT(glm::length(rifle->lastShotEnd - cam->AimPoint()), 0.05f);
    // The character turned to where the camera looks.
    const float heading = glm::degrees(std::atan2(hero->transform().forward().x, hero->transform().forward().z));
    EXPECT_NEAR(heading, cam->yaw, 2.f);
}

TEST_F(character_CameraRig, AimingClosesInAndNarrowsTheView) {
    auto* view = cam->Get<engine::Camera>();
    const float far = cam->CurrentDistance();
    Controller(hero)->SetAim(true);
    Seconds(1.0f);
    EXPECT_LT(cam->CurrentDistance(), far);
    EXPECT_NEAR(cam->CurrentDistance(), cam->aimDistance, 0.05f);
    EXPECT_NEAR(view->fieldOfView, cam->aimFieldOfView, 0.5f);
}

TEST_F(character_CameraRig, DeathViewLooksAtTheDeathAnchor) {
    engine::Entity* head = E().Find("Hero/Model/Hips/Spine/Chest/Neck/Head");
    ASSERT_NE(head, nullptr);
    cam->SetDeathAnchor(head);
    Health(hero)->Kill();
    Seconds(1.5f);
    const Vec3 toHead = glm::normalize(head->transform().position() - CameraAt());
    EXPECT_GT(glm::dot(cam->transform().forward(), toHead), 0.99f);
    EXPECT_NEAR(glm::length(head->transform().position() - CameraAt()), cam->deathDistance, 0.3f);
}

TEST_F(character_CameraRig, CharacterFadesWhenTheCameraComesClose) {
    Box("Wall", {0, 1.5f, -0.55f}, {12, 5, 0.3f});
    cam->SetFadeTransform(E().Find("Hero/Model/Hips/Spine/Chest"));
    Frames(5);
    auto* skull = E().Find("Hero/Model/Hips/Spine/Chest/Neck/Head/Skull")->Get<engine::MeshDrawer>();
    EXPECT_LT(skull->color.a, 1.f) << "see-through with the camera in its face";
    cam->SetCharacter(nullptr);
    EXPECT_FLOAT_EQ(skull->color.a, 1.f) << "restored when the camera lets go";
}

TEST_F(character_CameraRig, LookInputTurnsTheCameraAndStopsWithTheInputSwitch) {
    const float yaw = cam->yaw;
    In().QueueMouseMotion({100, 0});
    Frames(2);
    EXPECT_NEAR(character::DeltaAngle(yaw, cam->yaw), 100 * cam->Get<character::CameraHandler>()->mouseSensitivity, 0.01f);
    character::AllowGameplayInput(hero, false);
    const float held = cam->yaw;
    In().QueueMouseMotion({100, 0});
    In().QueueGamepadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    Frames(5);
    EXPECT_FLOAT_EQ(cam->yaw, held);
}

TEST_F(character_CameraRig, SchedulerRefreshesTheRigWhenReEnabled) {
    auto* scheduler = cam->Get<character::Scheduler>();
    auto* ik = hero->Get<character::CharacterIK>();
    Frames(2);
    ASSERT_FALSE(ik->instantMove);
    const int before = scheduler->refreshes;
    int fired = 0;
    scheduler->Schedule(0.5f, [&] { ++fired; });
    scheduler->SetEnabled(false);
    scheduler->SetEnabled(true);
    EXPECT_EQ(scheduler->refreshes, before + 1);
    EXPECT_TRUE(ik->instantMove) << "the IK takes its next pose at once";
    // The camera starts clean: it is at its place for the character's new spot next frame.
    Controller(hero)->SetPosition({40, 0, 0});
    Frames(1);
    EXPECT_LT(glm::length(Planar(CameraAt() - Vec3(40, 0, 0))), cam->distance + 1.f);
    Seconds(1.0f);
    EXPECT_EQ(fired, 0) << "events pending when it was disabled are dropped";
}

TEST_F(character_CameraRig, SchedulerRunsEventsOnTimeAndSkipsGoneOwners) {
    auto* scheduler = cam->Get<character::Scheduler>();
    std::vector<std::string> fired;
    engine::Entity* owner = E().CreateObject("Owner");
    scheduler->Schedule(0.3f, [&] { fired.push_back("b"); });
    scheduler->Schedule(0.1f, [&] { fired.push_back("a"); });
    scheduler->Schedule(0.2f, [&] { fired.push_back("owned"); }, owner);
    const auto cancelled = scheduler->Schedule(0.2f, [&] { fired.push_back("cancelled"); });
    EXPECT_TRUE(scheduler->Cancel(cancelled));
    E().Destroy(owner);
    Seconds(0.15f);
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
    Seconds(0.3f);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(scheduler->Pending(), 0u);
}

TEST_F(character_CameraRig, MonitorHoldsTheCharacterAndTheSpawnersAndReportsItsDeath) {
    auto* monitor = cam->Get<character::CameraMonitor>();
    engine::Entity* spawner = E().CreateObject("TrafficSpawner");
    monitor->TrafficSpawner = spawner;
    int changes = 0, deaths = 0;
    monitor->CharacterChanged.Subscribe([&](character::CameraMonitor&) { ++changes; });
    monitor->CharacterDied.Subscribe([&](character::CameraMonitor&) { ++deaths; });
    monitor->SetCharacter(hero);
    EXPECT_EQ(monitor->character.Get(), hero);
    EXPECT_EQ(monitor->TrafficSpawner.Get(), spawner);
    Health(hero)->Kill();
    Frames(3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(monitor->characterDead);
}

TEST_F(character_CameraRig, ImageFaderFadesFromBlackToClear) {
    auto* fader = cam->Get<character::ImageFader>();
    fader->fadeDuration = 0.5f;
    EXPECT_FLOAT_EQ(fader->Opacity(), 0.f);
    fader->Fade();
    EXPECT_FLOAT_EQ(fader->Opacity(), 1.f);
    Seconds(0.25f);
    EXPECT_GT(fader->Opacity(), 0.3f);
    EXPECT_LT(fader->Opacity(), 0.7f);
    // The fade runs on the clock of the screen, not the game's.
    E().SetTimeScale(0);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(fader->Opacity(), 0.f);
    EXPECT_FALSE(fader->Fading());
    E().SetTimeScale(1);
}

}  // namespace
}  // namespace chartest
