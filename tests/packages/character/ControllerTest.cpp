// The character controller: walking and running from the input, the input switch, placing
// the character, jumping and the abilities.
#include <gtest/gtest.h>

#include <cmath>

#include "CharacterFixture.h"
#include "packages/character/CharacterInput.h"
#include "packages/character/JumpAbility.h"
#include "packages/character/ObjectEvents.h"
#include "packages/character/SpeedChange.h"

namespace chartest {
namespace {

using engine::Vec2;
using engine::Vec3;

class character_Controller : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Floor();
        hero = Hero();
        Frames(30);  // settles on the floor
    }
    character::CharacterController* C() { return Controller(hero); }
    engine::Entity* hero = nullptr;
};

TEST_F(character_Controller, StandsOnTheFloorAtRest) {
    EXPECT_TRUE(C()->grounded);
    EXPECT_NEAR(hero->transform().position().y, 0.f, 0.05f);
    EXPECT_LT(glm::length(C()->Velocity()), 0.05f);
}

TEST_F(character_Controller, WalksAndRunsAlongTheInputAtTheirSpeeds) {
    struct Case {
        Vec2 input;
        Vec3 direction;
        float speed;  // m/s once settled
    };
    // With no camera the input is read against the look yaw (0: +Z forward, +X right).
    // A full push runs (the speed change's 4x); half a push walks.
    const float walk = C()->moveSpeed;
    const Case cases[] = {
        {{0, 0.5f}, {0, 0, 1}, walk * 0.5f},
        {{0, 1}, {0, 0, 1}, walk * 4},
        {{1, 0}, {1, 0, 0}, walk * 4},
        {{-0.5f, 0}, {-1, 0, 0}, walk * 0.5f},
    };
    for (const Case& c : cases) {
        C()->SetPosition({0, 0.02f, 0});
        Frames(5);
        C()->SetMovementInput(c.input);
        Seconds(1.0f);
        const Vec3 v = Planar(C()->Velocity());
        EXPECT_NEAR(glm::length(v), c.speed, 0.15f) << c.input.x << "," << c.input.y;
        EXPECT_GT(glm::dot(glm::normalize(v), c.direction), 0.99f);
        // And it turned to face where it goes.
        EXPECT_GT(glm::dot(hero->transform().forward(), c.direction), 0.98f);
        C()->SetMovementInput({0, 0});
        Seconds(0.5f);
    }
}

TEST_F(character_Controller, InputSwitchedOffStopsTheCharacterAndOnAgainResumes) {
    character::SetMoveInput({0, 1});  // held, as the script driver gives it
    Seconds(1.0f);
    ASSERT_GT(glm::length(Planar(C()->Velocity())), 3.f);

    character::AllowGameplayInput(hero, false);
    Seconds(0.5f);
    EXPECT_FALSE(C()->allowGameplayInput);
    EXPECT_LT(glm::length(Planar(C()->Velocity())), 0.05f) << "stopped, though the input is still held";
    const Vec3 stoppedAt = hero->transform().position();
    Seconds(1.0f);
    EXPECT_LT(glm::length(Planar(hero->transform().position() - stoppedAt)), 0.02f) << "and stays stopped";
    // Nothing gets through while it is off: not the trigger, not a jump.
    In().QueueKey(SDLK_SPACE, true);
    Frames(2);
    EXPECT_FALSE(C()->GetAbility<character::JumpAbility>()->IsActive());

    character::AllowGameplayInput(hero, true);
    Seconds(1.0f);
    EXPECT_GT(glm::length(Planar(C()->Velocity())), 3.f) << "moves again with the input still held";
}

TEST_F(character_Controller, InputSwitchedOffWhileThePlayerIsPutAwayStaysOff) {
    // The game switches the input off and hides the character, then shows it again.
    hero->SetLive(false);
    character::AllowGameplayInput(hero, false);
    hero->SetLive(true);
    character::SetMoveInput({0, 1});
    Seconds(0.5f);
    EXPECT_LT(glm::length(Planar(C()->Velocity())), 0.05f);
}

TEST_F(character_Controller, SetPositionAndRotationPlaceItAtOnce) {
    character::SetMoveInput({1, 0});
    Seconds(0.5f);
    const Vec3 target{12, 3, -7};
    const engine::Quat facing = glm::angleAxis(glm::radians(135.f), engine::kUp);
    C()->SetPosition(target);
    C()->SetRotation(facing);
    // At once: no frame has passed.
    EXPECT_EQ(hero->transform().position(), target);
    EXPECT_NEAR(glm::dot(hero->transform().forward(), facing * engine::kForward), 1.f, 1e-4f);
    EXPECT_LT(glm::length(C()->Velocity()), 1e-4f) << "the old run does not carry over";
    character::SetMoveInput({0, 0});
    Frames(1);
    // The body went with it (it does not spring back to where it was).
    EXPECT_NEAR(hero->transform().position().x, target.x, 0.05f);
    EXPECT_NEAR(hero->transform().position().z, target.z, 0.05f);
    EXPECT_NEAR(glm::dot(hero->transform().forward(), facing * engine::kForward), 1.f, 1e-3f);
}

TEST_F(character_Controller, PlacementIgnoresAPositionThatIsNotANumber) {
    const Vec3 before = hero->transform().position();
    C()->SetPosition({NAN, 0, 0});
    C()->SetRotation(engine::Quat(NAN, 0, 0, 0));
    EXPECT_EQ(hero->transform().position(), before);
    Frames(2);
    EXPECT_TRUE(std::isfinite(hero->transform().position().x));
}

TEST_F(character_Controller, JumpLeavesTheGroundAndLandsAgain) {
    auto* jump = C()->GetAbility<character::JumpAbility>();
    In().QueueKey(SDLK_SPACE, true);
    Frames(2);
    In().QueueKey(SDLK_SPACE, false);
    Seconds(0.25f);
    EXPECT_TRUE(jump->IsActive());
    EXPECT_FALSE(C()->grounded);
    EXPECT_GT(hero->transform().position().y, 0.5f);
    Seconds(1.5f);
    EXPECT_FALSE(jump->IsActive()) << "over once landed";
    EXPECT_TRUE(C()->grounded);
    EXPECT_NEAR(hero->transform().position().y, 0.f, 0.05f);
    // Not from the air.
    C()->SetPosition({0, 5, 0});
    Frames(3);
    EXPECT_FALSE(C()->Jump());
}

TEST_F(character_Controller, AirSpeedLimitsSteeringInTheAir) {
    // Dropped from a height with the input pushed sideways: the gain of sideways speed per
    // second in the air is the ground's scaled by the air share.
    auto gainAfterFall = [&](Vec3 airSpeed) {
        C()->airSpeed = airSpeed;
        C()->SetPosition({0, 30, 0});
        Frames(3);
        C()->SetMovementInput({0.5f, 0});  // a walk: no run ability in the way
        Frames(6);
        const float v = std::abs(C()->Velocity().x);
        C()->SetMovementInput({0, 0});
        return v;
    };
    const float low = gainAfterFall({0.1f, 0, 0.1f});
    const float high = gainAfterFall({0.25f, 0, 0.25f});
    EXPECT_GT(low, 0.f);
    EXPECT_LT(low, C()->moveSpeed * 0.5f) << "a little steering, not full control";
    EXPECT_GT(high, low * 1.5f);
}

struct StopCase {
    const char* name;
    bool jump;
};

class character_StopAllAbilities : public character_Controller, public ::testing::WithParamInterface<StopCase> {};

TEST_P(character_StopAllAbilities, ForcedStopEndsARunningJumpOrRunAtOnce) {
    auto* jump = C()->GetAbility<character::JumpAbility>();
    auto* run = C()->GetAbility<character::SpeedChange>();
    C()->SetMovementInput({0, 1});
    Seconds(0.5f);
    if (GetParam().jump) {
        ASSERT_TRUE(C()->Jump());
        Frames(3);
        ASSERT_TRUE(jump->IsActive());
    }
    ASSERT_TRUE(run->IsActive());
    C()->StopAllAbilities(true);
    EXPECT_FALSE(run->IsActive());
    EXPECT_FALSE(jump->IsActive());
    EXPECT_FALSE(C()->AnyAbilityActive());
    if (GetParam().jump) {
        EXPECT_LE(C()->Velocity().y, 0.f) << "the rest of the jump is taken back";
    }
    // A run that was cut short waits for the stick to be let go before it runs again.
    Seconds(0.5f);
    EXPECT_FALSE(run->IsActive());
    EXPECT_NEAR(glm::length(Planar(C()->Velocity())), C()->moveSpeed, 0.2f) << "walks on";
    C()->SetMovementInput({0, 0});
    Frames(2);
    C()->SetMovementInput({0, 1});
    Frames(2);
    EXPECT_TRUE(run->IsActive());
}

INSTANTIATE_TEST_SUITE_P(Abilities, character_StopAllAbilities,
                         ::testing::Values(StopCase{"run", false}, StopCase{"jumpWhileRunning", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(character_Controller, SpeedChangeScalesTheInputUpToItsMaximum) {
    auto* run = C()->GetAbility<character::SpeedChange>();
    struct Case {
        float multiplier, max;
        float expected;  // resulting input length for a full push
    };
    for (const Case& c : {Case{4, 4, 4}, Case{7, 7, 7}, Case{7, 3, 3}, Case{2, 5, 2}}) {
        run->speedChangeMultiplier = c.multiplier;
        run->maxSpeedChangeValue = c.max;
        EXPECT_NEAR(glm::length(run->ModifyInput({0, 1})), c.expected, 1e-4f);
        EXPECT_NEAR(glm::length(run->ModifyInput({0.6f, 0.8f})), c.expected, 1e-4f);
    }
    // The jetpack's values, applied while running.
    run->speedChangeMultiplier = run->maxSpeedChangeValue = 7;
    C()->SetMovementInput({0, 1});
    Seconds(1.5f);
    EXPECT_NEAR(glm::length(Planar(C()->Velocity())), C()->moveSpeed * 7, 0.3f);
}

TEST_F(character_Controller, AimingTurnsTheCharacterToTheLookYawAndWalks) {
    C()->SetLookYaw(90);
    C()->SetAim(true);
    C()->SetMovementInput({0, 1});
    Seconds(1.0f);
    EXPECT_GT(glm::dot(hero->transform().forward(), Vec3(1, 0, 0)), 0.99f);
    EXPECT_FALSE(C()->GetAbility<character::SpeedChange>()->IsActive()) << "no running while aiming";
    EXPECT_NEAR(glm::length(Planar(C()->Velocity())), C()->moveSpeed, 0.15f);
}

TEST_F(character_Controller, KeyboardMovesAndShiftWalks) {
    In().QueueKey(SDLK_w, true);
    Seconds(1.0f);
    EXPECT_NEAR(C()->Velocity().z, C()->moveSpeed * 4, 0.2f);
    In().QueueKey(SDLK_LSHIFT, true);
    Seconds(1.0f);
    EXPECT_NEAR(C()->Velocity().z, C()->moveSpeed * 0.5f, 0.15f);
    In().QueueKey(SDLK_w, false);
    In().QueueKey(SDLK_LSHIFT, false);
    In().QueueGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 1.f);
    Seconds(1.0f);
    EXPECT_NEAR(C()->Velocity().x, C()->moveSpeed * 4, 0.2f) << "the gamepad's stick moves it too";
}

TEST_F(character_Controller, HeadingSetByGameCodeIsLeftAloneWithoutInput) {
    // An enemy's own logic turns it to face its target; the controller must not turn it back.
    hero->transform().SetRotation(glm::angleAxis(glm::radians(-120.f), engine::kUp));
    Seconds(0.5f);
    EXPECT_GT(glm::dot(hero->transform().forward(), glm::angleAxis(glm::radians(-120.f), engine::kUp) * engine::kForward), 0.999f);
}

TEST_F(character_Controller, RightMouseButtonAimsAndTheGamepadTriggerToo) {
    In().QueuePointerButton({640, 360}, true, engine::MouseButton::Right);
    Frames(2);
    EXPECT_TRUE(C()->aiming);
    In().QueuePointerButton({640, 360}, false, engine::MouseButton::Right);
    Frames(2);
    EXPECT_FALSE(C()->aiming);
    In().QueueGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    Frames(2);
    EXPECT_TRUE(C()->aiming);
    character::AllowGameplayInput(hero, false);
    Frames(1);
    EXPECT_FALSE(C()->aiming) << "the input switch lets go of the aim too";
}

TEST_F(character_Controller, DoesNotSlideDownAWalkableSlope) {
    engine::Entity* ramp = Box("Ramp", {30, 0, 0}, {10, 1, 10});
    ramp->transform().SetEulerAngles({0, 0, 20});
    C()->SetPosition({30, 1.6f, 0});
    Seconds(1.5f);
    const Vec3 at = hero->transform().position();
    Seconds(1.0f);
    EXPECT_TRUE(C()->grounded);
    EXPECT_LT(glm::length(hero->transform().position() - at), 0.05f);
}

}  // namespace
}  // namespace chartest
