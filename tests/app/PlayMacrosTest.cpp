#include "app/PlayMacros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/Script.h"
#include "packages/character/MathUtil.h"

namespace {

using app::ParseScript;
using app::ScriptCommand;
using engine::Vec3;
namespace macro = app::macro;

ScriptCommand One(const std::string& line) {
    app::ScriptParseResult r = ParseScript(line, "m.script");
    EXPECT_TRUE(r.ok()) << line << "\n" << r.ErrorText();
    if (!r.ok() || r.program.commands.size() != 1) return {};
    return r.program.commands[0];
}

std::string ErrorOf(const std::string& line) {
    app::ScriptParseResult r = ParseScript(line, "m.script");
    EXPECT_FALSE(r.ok()) << line;
    return r.ok() ? std::string() : r.errors.at(0);
}

// ---------------------------------------------------------------------------------------
// The rows: arguments, the optional `speed` and `within`, and how they read back.

TEST(PlayMacroParse, ArgumentsDefaultsAndCanonicalLines) {
    struct Case {
        std::string line;
        std::vector<double> numbers;  // every number argument in table order, defaults filled in
        std::string canonical;
    };
    const Case cases[] = {
        {"walk-to 140 100", {140, 100, 60}, "walk-to 140 100"},
        {"walk-to -3.5 2 within 12", {-3.5, 2, 12}, "walk-to -3.5 2 within 12"},
        {"drive-to 4 30", {4, 30, 12, 60}, "drive-to 4 30"},
        {"drive-to 4 30 speed 8", {4, 30, 8, 60}, "drive-to 4 30 speed 8"},
        {"drive-to 4 30 within 20", {4, 30, 12, 20}, "drive-to 4 30 within 20"},
        {"drive-to 4 30 speed 20.5 within 45", {4, 30, 20.5, 45}, "drive-to 4 30 speed 20.5 within 45"},
        {"fly-to 22 10 34", {22, 10, 34, 60}, "fly-to 22 10 34"},
        {"fly-to 22 10 34 within 40", {22, 10, 34, 40}, "fly-to 22 10 34 within 40"},
    };
    for (const Case& c : cases) {
        const ScriptCommand cmd = One(c.line);
        ASSERT_EQ(cmd.args.size(), c.numbers.size()) << c.line;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) EXPECT_DOUBLE_EQ(cmd.Number(i), c.numbers[i]) << c.line << " #" << i;
        EXPECT_EQ(app::ToScriptLine(cmd), c.canonical);
        EXPECT_EQ(cmd.phase, app::Phase::Any) << c.line;
    }
    const ScriptCommand aim = One("aim-at Levels/Level2/Gunman");
    EXPECT_EQ(aim.Str(0), "Levels/Level2/Gunman");
    const ScriptCommand shoot = One("shoot \"Gun man\" within 15");
    EXPECT_EQ(shoot.Str(0), "Gun man");
    EXPECT_DOUBLE_EQ(shoot.Number(1), 15);
    EXPECT_EQ(app::ToScriptLine(shoot), "shoot \"Gun man\" within 15");
    EXPECT_DOUBLE_EQ(One("shoot Gunman").Number(1), 60);
}

TEST(PlayMacroParse, BadLinesSayWhatIsWrong) {
    const std::pair<std::string, std::string> cases[] = {
        {"walk-to 1", "walk-to needs Z"},
        {"walk-to 1 2 3", "unexpected '3'"},
        {"walk-to 1 2 within", "'within' needs S"},
        {"walk-to 1 2 within -1", "walk-to"},
        {"drive-to 1 2 speed 0", "drive-to"},  // no speed: it would never arrive
        {"drive-to 1 2 speed fast", "drive-to"},
        // The keywords come in the table's order: speed before within.
        {"drive-to 1 2 within 30 speed 8", "unexpected 'speed'"},
        {"fly-to 1 2", "fly-to needs Z"},
        {"aim-at", "aim-at needs NAME"},
        {"shoot", "shoot needs NAME"},
        {"walk-to x 2", "walk-to"},
    };
    for (const auto& [line, part] : cases) {
        const std::string error = ErrorOf(line);
        EXPECT_NE(error.find(part), std::string::npos) << line << " -> " << error;
        EXPECT_EQ(error.rfind("m.script:1: ", 0), 0u) << error;
    }
}

// ---------------------------------------------------------------------------------------
// Steering

TEST(PlayMacroSteering, HeadingErrorIsSignedTowardsTheRight) {
    struct Case {
        Vec3 forward, from, to;
        float error;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}, {0, 0, 10}, 0},
        {{0, 0, 1}, {0, 0, 0}, {10, 0, 0}, 90},    // +x is to the right when facing +z
        {{0, 0, 1}, {0, 0, 0}, {-10, 0, 0}, -90},
        {{0, 0, 1}, {0, 0, 0}, {0, 0, -10}, 180},  // straight behind: a turn either way, reported as +180
        {{0, 0, 1}, {0, 0, 0}, {10, 5, 10}, 45},   // height does not count
        {{1, 0, 0}, {5, 0, 5}, {5, 0, 15}, -90},   // facing +x, +z lies to the left
        {{0, 0, -1}, {0, 0, 0}, {-1, 0, -1}, 45},  // across the +-180 seam
        {{0, 0, 1}, {3, 0, 3}, {3, 9, 3}, 0},      // on top of it: no direction
    };
    for (const Case& c : cases) EXPECT_NEAR(macro::HeadingError(c.forward, c.from, c.to), c.error, 1e-3f);
    EXPECT_NEAR(macro::YawTowards({0, 0, 0}, {10, 0, 0}), 90, 1e-4f);
    EXPECT_NEAR(macro::GroundDistance({0, 5, 0}, {3, -2, 4}), 5, 1e-5f);
}

TEST(PlayMacroSteering, SteeringIsProportionalThenFullLockAndCalmerWhenFast) {
    EXPECT_FLOAT_EQ(macro::SteeringFor(0, 0), 0);
    EXPECT_FLOAT_EQ(macro::SteeringFor(macro::kFullLockError / 2, 0), 0.5f);
    EXPECT_FLOAT_EQ(macro::SteeringFor(-macro::kFullLockError / 2, 0), -0.5f);
    EXPECT_FLOAT_EQ(macro::SteeringFor(170, 0), 1);
    EXPECT_FLOAT_EQ(macro::SteeringFor(-170, 3), -1);
    // The same error asks for less lock at speed, whichever way the vehicle rolls.
    EXPECT_LT(macro::SteeringFor(10, 12), macro::SteeringFor(10, 0));
    EXPECT_FLOAT_EQ(macro::SteeringFor(10, -12), macro::SteeringFor(10, 12));
    EXPECT_FLOAT_EQ(macro::SteeringFor(std::numeric_limits<float>::quiet_NaN(), 0), 0);
    EXPECT_FLOAT_EQ(macro::SteeringFor(20, std::numeric_limits<float>::infinity()), macro::SteeringFor(20, 0));
}

// The wheels as the car and the bike turn them: towards the key at 4 per second on each
// 50 Hz physics step, back towards straight with neither key down. The frames run at 60 Hz,
// so one frame in six has no physics step, and a key reaches the wheels a frame after it
// was pressed.
struct RateLimitedWheels {
    float wheels = 0;
    double clock = 0, physicsDue = 0;
    int pending = 0;  // the key pressed last frame
    void Frame(int key) {
        clock += 1.0 / 60.0;
        while (physicsDue + 0.02 <= clock + 1e-9) {
            physicsDue += 0.02;
            const float step = 4.f * 0.02f;
            wheels += std::clamp(static_cast<float>(pending) - wheels, -step, step);
        }
        pending = key;
    }
};

TEST(PlayMacroSteering, KeysBringTheWheelsToTheWantedSteeringAndHoldThemThere) {
    struct Case {
        float wanted, wheelsAtStart;
    };
    // Small corrections matter most: they are what keeps a car on its line down a long
    // street, and presses that only averaged out to them left such wheels straight.
    const Case cases[] = {
        {0.f, 0.f},  {0.1f, 0.f},   {0.3f, 0.f},   {0.5f, 0.f},  {0.75f, 0.f}, {1.f, 0.f},
        {-0.2f, 0.f}, {-0.6f, 0.f}, {-1.f, 0.f},   {0.3f, -1.f}, {-0.3f, 1.f}, {0.2f, 0.8f},
        {0.f, -0.7f},
    };
    for (const Case& c : cases) {
        RateLimitedWheels sim;
        sim.wheels = c.wheelsAtStart;
        double sum = 0;
        int counted = 0, wrongWay = 0;
        float lowest = 1, highest = -1;
        for (int frame = 0; frame < 180; ++frame) {
            const int k = macro::SteeringKeys::Next(c.wanted, sim.wheels);
            ASSERT_TRUE(k == -1 || k == 0 || k == 1);
            if (k != 0 && (k > 0) != (c.wanted > 0)) ++wrongWay;
            sim.Frame(k);
            if (frame >= 60) {  // a second to get there from full lock the other way
                sum += sim.wheels;
                ++counted;
                lowest = std::min(lowest, sim.wheels);
                highest = std::max(highest, sim.wheels);
            }
        }
        EXPECT_NEAR(sum / counted, c.wanted, 0.05) << c.wanted << " from " << c.wheelsAtStart;
        // On it, the wheels only dither by a step or two either side.
        EXPECT_LE(highest - lowest, 0.25f) << c.wanted << " from " << c.wheelsAtStart;
        EXPECT_EQ(wrongWay, 0) << c.wanted << " from " << c.wheelsAtStart;
    }
    // Out of range and NaN are held to what the keys can give.
    EXPECT_EQ(macro::SteeringKeys::Next(5.f, 0.f), 1);
    EXPECT_EQ(macro::SteeringKeys::Next(5.f, 1.f), 1);  // full lock is held, not let go
    EXPECT_EQ(macro::SteeringKeys::Next(std::numeric_limits<float>::quiet_NaN(), 0.f), 0);
    EXPECT_EQ(macro::SteeringKeys::Next(0.f, std::numeric_limits<float>::quiet_NaN()), 0);
}

// ---------------------------------------------------------------------------------------
// Speed

TEST(PlayMacroSpeed, CruisesSlowsForTurnsAndStopsAtTheGoal) {
    const float cruise = macro::kDefaultCruise;
    // Inside the arrival circle: stop.
    EXPECT_EQ(macro::TargetSpeed(macro::kDriveArrival, 0, cruise), 0);
    EXPECT_EQ(macro::TargetSpeed(0.5f, 0, cruise), 0);
    // Far and straight ahead: the cruise speed, or the one asked for.
    EXPECT_FLOAT_EQ(macro::TargetSpeed(200, 0, cruise), cruise);
    EXPECT_FLOAT_EQ(macro::TargetSpeed(200, 5, 20), 20);
    // A sharp turn: turning speed.
    EXPECT_FLOAT_EQ(macro::TargetSpeed(200, 120, cruise), macro::kTurnSpeed);
    EXPECT_FLOAT_EQ(macro::TargetSpeed(200, -120, cruise), macro::kTurnSpeed);
    // Nearing the goal the speed comes down with the distance, never below a crawl while
    // still outside the circle, and always slow enough to stop in the room left.
    float last = cruise;
    for (float d = 40; d > macro::kDriveArrival + 0.01f; d -= 0.5f) {
        const float v = macro::TargetSpeed(d, 0, cruise);
        EXPECT_LE(v, last + 1e-5f) << d;
        EXPECT_GE(v, macro::kCrawlSpeed) << d;
        if (v > macro::kCrawlSpeed) {
            EXPECT_LE(v * v / (2 * macro::kArrivalDecel), d) << d;
        }
        last = v;
    }
    // A cruise below the crawl speed is kept.
    EXPECT_FLOAT_EQ(macro::TargetSpeed(50, 0, 1.5f), 1.5f);
    EXPECT_EQ(macro::TargetSpeed(std::numeric_limits<float>::quiet_NaN(), 0, cruise), 0);
}

// ---------------------------------------------------------------------------------------
// Stalls

TEST(PlayMacroStall, FailsOnlyAfterFourSecondsWithoutHalfAMetre) {
    const double dt = 1.0 / 60.0;
    struct Case {
        const char* what;
        double speed;      // m/s towards the goal
        bool stalls;
    };
    const Case cases[] = {
        {"standing", 0.0, true},
        {"creeping (0.4 m in 4 s)", 0.1, true},
        {"walking", 1.5, false},
        {"going away", -2.0, true},
    };
    for (const Case& c : cases) {
        macro::ProgressWatch watch;
        double distance = 50;
        double stalledAt = -1;
        for (int i = 0; i <= 60 * 10 && stalledAt < 0; ++i) {
            if (watch.Update(i * dt, distance)) stalledAt = i * dt;
            distance -= c.speed * dt;
        }
        EXPECT_EQ(stalledAt >= 0, c.stalls) << c.what;
        if (c.stalls) {
            EXPECT_NEAR(stalledAt, macro::kStallSeconds, 2 * dt) << c.what;
        }
    }
    // Progress made late in a window counts from then on; a restart opens a new window.
    macro::ProgressWatch watch;
    EXPECT_FALSE(watch.Update(0, 10));
    EXPECT_FALSE(watch.Update(3.9, 9.4));  // 0.6 m nearer
    EXPECT_FALSE(watch.Update(7.8, 9.4));
    EXPECT_TRUE(watch.Update(7.9, 9.4));
    watch.Restart(8, 12);
    EXPECT_FALSE(watch.Update(11.9, 12));
    EXPECT_TRUE(watch.Update(12, 12));
}

// ---------------------------------------------------------------------------------------
// Aim

// How far the screen-centre ray of a camera at `offset` (view space) from `pivot`, looking
// along `look`, passes from `target`.
float Miss(const Vec3& pivot, const Vec3& offset, const macro::Look& look, const Vec3& target) {
    const engine::Quat view = character::ViewRotationOf(look.yaw, look.pitch);
    const Vec3 camera = pivot + view * offset;
    const Vec3 dir = view * engine::kForward;
    const Vec3 to = target - camera;
    return glm::length(to - dir * glm::dot(to, dir));
}

TEST(PlayMacroAim, TheCrosshairRayGoesThroughTheTarget) {
    const Vec3 pivot{0, 1.55f, 0};
    const Vec3 shoulder{0.5f, 0.1f, -3.2f};  // right of, above and behind the pivot
    const Vec3 targets[] = {
        {0, 1.25f, 14},    // ahead
        {-10, 1.25f, 14},  // off to the left, as in the combat level
        {30, 6, -40},      // behind, up on a ledge
        {3, -2, 5},        // close and below
        {0, 20, 8},        // steeply up
    };
    for (const Vec3& t : targets) {
        // No offset: straight from the pivot.
        const macro::Look plain = macro::AimLook(pivot, Vec3(0), t);
        EXPECT_NEAR(plain.yaw, character::YawOfDirection(t - pivot), 1e-3f);
        EXPECT_NEAR(plain.pitch, character::PitchOfDirection(t - pivot), 1e-3f);
        EXPECT_LT(Miss(pivot, Vec3(0), plain, t), 1e-3f);
        // Over the shoulder: the naive look from the pivot misses by about the shoulder
        // offset, the solved one hits.
        const macro::Look look = macro::AimLook(pivot, shoulder, t);
        EXPECT_LT(Miss(pivot, shoulder, look, t), 0.01f) << t.x << " " << t.y << " " << t.z;
        EXPECT_GT(Miss(pivot, shoulder, plain, t), 0.2f) << t.x << " " << t.y << " " << t.z;
    }
}

}  // namespace
