// The animator: damped floats, playing states, full state names, timed transitions, bones
// and the controller file format.
#include <cmath>

#include "EngineFixture.h"
#include "engine/anim/Animator.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

// One fixed step serves both as the engine's frame time and as the delta time handed to damped
// SetFloat calls, so the frame counts in these tests convert directly to seconds: 15 frames are
// 0.25 s, 30 frames are 0.5 s. Changing it shifts the literal counts below, which were chosen to
// land before, inside or after a particular transition.
constexpr float kFrame = 1.f / 60.f;

// A pedestrian-like controller: locomotion states in a sub-state machine, a hurt state,
// and transitions on each kind of condition.
const char* kController = R"({
  "parameters": [
    {"name": "Speed", "type": "float"},
    {"name": "run", "type": "bool"},
    {"name": "Mode", "type": "int", "default": 0},
    {"name": "Hit", "type": "trigger"}
  ],
  "layers": [{
    "name": "Base",
    "default": "Locomotion.Idle",
    "states": [{"name": "Hurt", "length": 0.5, "loop": false}],
    "machines": [{"name": "Locomotion", "states": [
      {"name": "Idle"}, {"name": "WalkRun"}, {"name": "TurnOnSpot", "length": 2}]}],
    "transitions": [
      {"from": "*", "to": "Hurt", "conditions": [{"parameter": "Hit"}]},
      {"from": "Hurt", "to": "Locomotion.Idle", "exitTime": 1, "duration": 0.1},
      {"from": "Locomotion.Idle", "to": "Locomotion.WalkRun", "duration": 0.25,
       "conditions": [{"parameter": "run", "equals": true}]},
      {"from": "Locomotion.Idle", "to": "Locomotion.TurnOnSpot",
       "conditions": [{"parameter": "Speed", "greater": 0.5}, {"parameter": "Mode", "equals": 2}]},
      {"from": "Locomotion.WalkRun", "to": "Locomotion.Idle", "duration": 0.25,
       "conditions": [{"parameter": "run", "equals": false}]}
    ]
  }]
})";

// Loads a one-object scene around the controller above and hands its Animator to the tests, which
// then drive it by setting parameters, stepping frames and reading back state names. Parameterized
// suites derive from it too, so each of their cases starts from a newly loaded scene in the
// default state.
class AnimatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The controller has to be in the content folder before the scene loads, because the
        // Animator component names it by path and a controller that can't be loaded fails the
        // whole scene.
        content.Write("anim/Walker.json", kController);
        // Only Chest gets a configured bone path. Head is left out on purpose of the "bones" list,
        // so the bone test can reach it only through the object's own name. A failed load here is
        // fatal, and googletest then skips the test body, so no test runs with null pointers.
        ASSERT_TRUE(E().LoadSceneFromJson("Anim", R"({"objects": [
            {"name": "Walker", "components": [{"type": "Animator", "controller": "anim/Walker.json",
              "bones": [{"bone": "Chest", "path": "Armature/Hips/Spine/Chest"}]}],
             "children": [{"name": "Armature", "children": [{"name": "Hips", "children": [
                 {"name": "Spine", "children": [{"name": "Chest", "children": [
                     {"name": "Neck", "children": [{"name": "Head"}]}]}]}]}]}]}]})",
                                          "anim.json"));
        walker = E().Find("Walker");
        anim = walker->Get<Animator>();
        ASSERT_TRUE(anim);
    }
    void Frames(int n) { E().RunFrames(n, kFrame); }

    // Borrowed from the loaded scene; the fixture never frees them.
    Entity* walker = nullptr;
    Animator* anim = nullptr;
};

// A state answers to its full dotted name and to its short name, but the name of the enclosing
// machine alone is no match. The hash covers the full path, so a hash of plain "Idle" is not what
// fullPathHash holds.
TEST_F(AnimatorTest, StartsInTheDefaultStateUnderItsFullName) {
    EXPECT_EQ(anim->GetCurrentStateName(0), "Locomotion.Idle");
    const AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Locomotion.Idle"));
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_FALSE(info.IsName("Locomotion"));
    EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Locomotion.Idle"));
    EXPECT_FALSE(anim->IsInTransition(0));
    EXPECT_EQ(anim->GetCurrentStateName(1), "");  // no such layer
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndCancelsATransition) {
    // Two frames are far short of the 0.25 s blend, so Play is called while the transition is
    // still running.
    anim->SetBool("run", true);
    Frames(2);
    ASSERT_TRUE(anim->IsInTransition(0));
    anim->Play("Hurt");
    EXPECT_EQ(anim->GetCurrentStateName(), "Hurt");
    EXPECT_FALSE(anim->IsInTransition(0));
    // Read without stepping a frame, so this is the start time Play itself set.
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    anim->Play("TurnOnSpot", 0, 0.5f);  // a short name only one state has
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.TurnOnSpot");
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // An unknown name is logged and leaves the current state as it was, instead of falling back to
    // the default state.
    anim->Play("Flying");
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.TurnOnSpot");
    EXPECT_TRUE(Log::Contains("has no state 'Flying'"));
}

TEST_F(AnimatorTest, BoolTransitionReportsInTransitionForItsDuration) {
    anim->SetBool("run", true);
    int inTransition = 0;
    // Sixty frames outlast the 15-frame blend by a wide margin, so the count also shows that the
    // transition runs just once and that WalkRun then holds while run stays true.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (anim->IsInTransition(0)) {
            ++inTransition;
            EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.Idle");  // the source until done
            EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("Locomotion.WalkRun"));
        }
    }
    EXPECT_EQ(inTransition, 15);  // 0.25 s at 60 frames a second
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.WalkRun");
    anim->SetBool("run", false);
    Frames(1);
    EXPECT_TRUE(anim->IsInTransition(0));
    // Again more than the 15 frames the way back takes.
    Frames(20);
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.Idle");
}

// The timeline in frames: the trigger enters Hurt within one frame, since that transition has no
// duration. Hurt lasts 0.5 s, or 30 frames, and its exitTime of 1 means the end of the state.
// After 25 more frames it still plays; after 33 (0.55 s) the 6-frame blend to Idle is under way;
// after 39 it has finished.
TEST_F(AnimatorTest, TriggersFireOnceAndExitTimesWaitForTheEndOfTheState) {
    anim->SetTrigger("Hit");
    Frames(1);
    EXPECT_EQ(anim->GetCurrentStateName(), "Hurt");
    // The Hurt transition starts from any state, so a trigger that stayed set could fire it again.
    EXPECT_FALSE(anim->GetBool("Hit"));  // consumed
    Frames(25);                          // 0.42 s of the 0.5 s state
    EXPECT_EQ(anim->GetCurrentStateName(), "Hurt");
    EXPECT_FALSE(anim->IsInTransition(0));
    Frames(8);  // past its end: blending back for 0.1 s
    EXPECT_TRUE(anim->IsInTransition(0));
    EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("Locomotion.Idle"));
    Frames(6);
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.Idle");
}

struct ConditionCase {
    float speed;
    int mode;
    bool turns;
};
// googletest picks this up to describe a failing case in readable form instead of dumping its
// bytes.
void PrintTo(const ConditionCase& c, std::ostream* os) { *os << "Speed " << c.speed << ", Mode " << c.mode; }
class AnimatorConditions : public AnimatorTest, public ::testing::WithParamInterface<ConditionCase> {};

// Idle to TurnOnSpot needs Speed above 0.5 and Mode equal to 2. Speed 0.5 with Mode 2 fails
// because "greater" is strict, and 0.6 with Mode 1 fails on the second condition alone.
TEST_P(AnimatorConditions, AllConditionsOfATransitionMustHold) {
    anim->SetFloat("Speed", GetParam().speed);
    anim->SetInteger(Animator::StringToHash("Mode"), GetParam().mode);  // by id
    Frames(1);
    EXPECT_EQ(anim->GetCurrentStateName() == "Locomotion.TurnOnSpot", GetParam().turns);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorConditions,
                         ::testing::Values(ConditionCase{0.6f, 2, true}, ConditionCase{0.5f, 2, false},
                                           ConditionCase{0.6f, 1, false}, ConditionCase{0.f, 0, false}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // speed is written in tenths: 0.6 and 2 give "Speed6Mode2". Names
                             // must also be unique, so two cases that differ only beyond the first
                             // decimal would collide.
                             return "Speed" + std::to_string(static_cast<int>(info.param.speed * 10)) + "Mode" +
                                    std::to_string(info.param.mode);
                         });

struct DampCase {
    float from, to, dampTime;
};
void PrintTo(const DampCase& c, std::ostream* os) { *os << c.from << " to " << c.to << " in " << c.dampTime << " s"; }
class AnimatorDamping : public AnimatorTest, public ::testing::WithParamInterface<DampCase> {};

// Time advances only through the delta passed to SetFloat; no engine frame runs in the loop. Each
// call must bring the value closer to the target or leave it there, and after about twelve damping
// times it must have covered 99.9% of the distance.
TEST_P(AnimatorDamping, DampedFloatsConvergeWithoutOvershoot) {
    const DampCase& c = GetParam();
    anim->SetFloat("Speed", c.from);
    float previous = c.from;
    // A damping time of 0.1 s gives about 72 calls. With 0 the product is 0 and max raises it to
    // one call, which must then reach the target at once.
    const int frames = std::max(1, static_cast<int>(12 * c.dampTime / kFrame));
    for (int i = 0; i < frames; ++i) {
        anim->SetFloat("Speed", c.to, c.dampTime, kFrame);
        const float v = anim->GetFloat("Speed");
        // Always between the last value and the target: monotone, never past it.
        EXPECT_LE(std::abs(c.to - v), std::abs(c.to - previous) + 1e-6f) << "frame " << i;
        // The product is negative only when the value and the start lie on opposite sides of the
        // target. From 0 to -3, a value of -3.1 gives -0.1 * 3, which fails; the test works the
        // same for rising and falling targets.
        EXPECT_GE((v - c.to) * (c.from - c.to), 0.f) << "overshoot at frame " << i;
        previous = v;
    }
    // The absolute part keeps the tolerance above zero for the case that starts at its target, 2
    // to 2.
    EXPECT_NEAR(anim->GetFloat("Speed"), c.to, 1e-3f * std::abs(c.from - c.to) + 1e-6f);
}

// The last case has a damping time of 0.01 s, shorter than the 1/60 s step. A plain step of
// distance * delta / dampTime would go past the target there, to 75 instead of 45.
INSTANTIATE_TEST_SUITE_P(Cases, AnimatorDamping,
                         ::testing::Values(DampCase{0, 1, 0.1f}, DampCase{1, 0, 0.25f}, DampCase{0, -3, 1.f},
                                           DampCase{2, 2, 0.1f}, DampCase{0, 1, 0.f}, DampCase{0, 45, 0.01f}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(AnimatorTest, DampingFollowsAMovingTargetAndAHugeTimeBarelyMoves) {
    anim->SetFloat("Speed", 0);
    for (int i = 0; i < 30; ++i) anim->SetFloat("Speed", 1, 0.1f, kFrame);
    const float halfway = anim->GetFloat("Speed");
    // Turning around in mid-motion must not carry the value below the new target, which is what
    // the lower bound of 0 checks.
    for (int i = 0; i < 30; ++i) anim->SetFloat("Speed", 0, 0.1f, kFrame);  // turned around
    EXPECT_LT(anim->GetFloat("Speed"), halfway);
    EXPECT_GE(anim->GetFloat("Speed"), 0.f);
    anim->SetFloat("Speed", 0);
    anim->SetFloat("Speed", 10, 1000000, kFrame);  // the "hold the value" damping
    EXPECT_LT(anim->GetFloat("Speed"), 1e-3f);
    // The value left by the previous call must survive a zero delta, with no jump to 10.
    anim->SetFloat("Speed", 10, 0.1f, 0);  // no time passed, no change
    EXPECT_LT(anim->GetFloat("Speed"), 1e-3f);
}

TEST_F(AnimatorTest, UnknownParametersWarnOnceAndReadAsZero) {
    // Clears earlier lines so that the count below covers this loop alone.
    Log::Clear();
    for (int i = 0; i < 5; ++i) anim->SetFloat("Forward Input", 1, 0.1f, kFrame);
    EXPECT_FLOAT_EQ(anim->GetFloat("Forward Input"), 0.f);
    std::size_t warnings = 0;
    for (const auto& line : Log::Lines())
        if (line.text.find("'Forward Input'") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1u);
    // A setter of the wrong type is refused with a message; the 1 is not converted to true, as the
    // last check shows.
    anim->SetFloat("run", 1);  // a bool, not a float
    EXPECT_TRUE(Log::Contains("is a bool, not a float"));
    EXPECT_FALSE(anim->GetBool("run"));
}

// The 30 frames while disabled would be enough to finish the 0.25 s blend. The same number after
// enabling completes it without setting run again, so the parameter written in between was kept.
TEST_F(AnimatorTest, ADisabledAnimatorStandsStillButKeepsItsParameters) {
    anim->SetEnabled(false);
    anim->SetBool("run", true);
    Frames(30);
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.Idle");
    EXPECT_FALSE(anim->IsInTransition(0));
    anim->SetEnabled(true);
    Frames(30);
    EXPECT_EQ(anim->GetCurrentStateName(), "Locomotion.WalkRun");
}

TEST_F(AnimatorTest, HumanBonesAreChildObjectsFoundByConfiguredNames) {
    Transform* head = anim->Bone(HumanBone::Head);  // by its own name
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetObject().name, "Head");
    Transform* chest = anim->Bone(HumanBone::Chest);  // by the configured path
    ASSERT_TRUE(chest);
    EXPECT_EQ(chest->GetObject().Path(), "Walker/Armature/Hips/Spine/Chest");
    // The walker has no object of that name and no configured path for it, so the lookup gives
    // null.
    EXPECT_EQ(anim->Bone(HumanBone::LeftHand), nullptr);
    // Head was already looked up once, so a pointer remembered from that call must not be returned
    // after its object is gone. The local head is not to be used past this point either.
    E().Destroy(&head->GetObject());
    Frames(1);
    EXPECT_EQ(anim->Bone(HumanBone::Head), nullptr);
}

// ---- the controller format -------------------------------------------------------------------

struct BadCase {
    // Text of a controller with a single mistake, so that the expected message is the one
    // reported.
    const char* json;
    const char* message;  // expected in the error, right after "FILE:"
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.message; }
// Needs no engine or content folder: FromJson parses text directly, and the file name passed along
// is there for the message.
class AnimatorControllerErrors : public ::testing::TestWithParam<BadCase> {};

// A rejected controller gives null plus an error of the form file, place, reason. The place is a
// slash path with indices from zero, such as /states/1 for the second state. Broken JSON has no
// such path and gives line and column instead: in the last case the text stops after 12
// characters, hence 1:13.
TEST_P(AnimatorControllerErrors, NameTheFileAndThePlace) {
    std::string error;
    EXPECT_EQ(AnimatorController::FromJson(GetParam().json, "anim/Bad.json", &error), nullptr);
    EXPECT_NE(error.find(std::string("anim/Bad.json:") + GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorControllerErrors,
    ::testing::Values(
        BadCase{R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
                " /transitions/0/to: no state named 'B'"},
        BadCase{R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
                " /transitions/0: a transition needs conditions"},
        BadCase{R"({"parameters": [{"name": "s", "type": "float"}], "states": [{"name": "A"}],
                   "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "t", "greater": 1}]}]})",
                " /transitions/0/conditions/0/parameter: no parameter named 't'"},
        BadCase{R"({"parameters": [{"name": "s", "type": "float"}], "states": [{"name": "A"}],
                   "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "s", "equals": 1}]}]})",
                " /transitions/0/conditions/0/equals: a float parameter takes only"},
        BadCase{R"({"parameters": [{"name": "s", "type": "double"}], "states": [{"name": "A"}]})",
                " /parameters/0/type: 'double' is not a parameter type"},
        BadCase{R"({"states": [{"name": "A", "lenght": 2}]})", " /states/0/lenght: unknown key"},
        BadCase{R"({"states": [{"name": "A.B"}]})", " /states/0/name: 'A.B': names may not contain '.'"},
        BadCase{R"({"states": [{"name": "A"}, {"name": "A"}]})", " /states/1: a second state named 'A'"},
        BadCase{R"({"layers": []})", " /layers: expected a list of at least one layer"},
        BadCase{R"({"states": []})", " /: a layer needs at least one state"},
        BadCase{R"({"states": [{"name": "A"}], "default": "Z"})", " /default: no state named 'Z'"},
        BadCase{R"({"states": [)", "1:13: parse error"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The scene error must carry the place of the component in the scene as well as the place inside
// the controller file, since either may be the one to edit.
TEST_F(AnimatorTest, ABadControllerFileFailsTheSceneWithBothPlaces) {
    content.Write("anim/Broken.json", R"({"states": [{"name": "A", "loop": "yes"}]})");
    EXPECT_FALSE(E().LoadSceneFromJson("X", R"({"objects": [
        {"name": "P", "components": [{"type": "Animator", "controller": "anim/Broken.json"}]}]})",
                                       "x.json"));
    const std::string& error = E().LastLoadError();
    EXPECT_NE(error.find("x.json: /objects/0/components/0/controller: controller 'anim/Broken.json'"), std::string::npos)
        << error;
    EXPECT_NE(error.find("Broken.json: /states/0/loop: expected true or false"), std::string::npos) << error;
    // A controller path that climbs out of the content folder with ".." is rejected for the path
    // itself.
    EXPECT_FALSE(E().LoadSceneFromJson("Y", R"({"objects": [
        {"name": "P", "components": [{"type": "Animator", "controller": "../secrets.json"}]}]})",
                                       "y.json"));
    EXPECT_NE(E().LastLoadError().find("is not a path inside the content folder"), std::string::npos);
}

TEST(AnimatorHashes, AreStableFnvOfTheName) {
    // Kept in code and data as numbers, so they must never change between builds.
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(2166136261u));
    // This value tells FNV-1a, which mixes in the byte before multiplying, from FNV-1, which
    // multiplies first. The hash is computed as 32 unsigned bits and kept as int, so large values
    // such as this one appear negative.
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_NE(Animator::StringToHash("Speed"), Animator::StringToHash("speed"));
}

}  // namespace
