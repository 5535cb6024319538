/*
 * Two table-driven tests pin down MouseLook's static decisions without an engine or a window:
 * whether the pointer may be captured in a given situation, and which sensitivity comes out of a
 * stored number. The rows run in one loop with EXPECT rather than ASSERT, so a failing row does
 * not hide the ones after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/gameplay/MouseLook.h"

namespace {

using game::MouseLook;
using S = MouseLook::Situation;

// Takes a plain function pointer, to which a captureless lambda converts, so a table row can state
// its change inline on top of the defaults of S.
S With(void (*change)(S&)) {
    S s;
    change(s);
    return s;
}

// The capture rule: when the pointer may be held for looking. Each case changes one fact
// from "on foot in play" (or names the vehicle it is in).
TEST(MouseLookRule, CapturesOnlyWhileTheHeroIsUnderThePlayersControl) {
    const struct {
        const char* situation;
        S s;
        bool allowed;
    } cases[] = {
        {"on foot in play", S{}, true},
        {"a menu, popup or loading screen", With([](S& s) { s.playing = false; }), false},
        {"time stands still", With([](S& s) { s.frozen = true; }), false},
        {"statement, hint or tutorial up", With([](S& s) { s.panelUp = true; }), false},
        {"a full-screen ad", With([](S& s) { s.adUp = true; }), false},
        {"the level is won or lost", With([](S& s) { s.levelOver = true; }), false},
        {"on foot, input off or dead", With([](S& s) { s.heroControlled = false; }), false},
        {"on the motorbike", With([](S& s) { s.mode = 1; s.heroControlled = false; }), true},
        {"in a car, follow view", With([](S& s) { s.mode = 2; s.heroControlled = false; }), true},
        {"in a car, a fixed view", With([](S& s) { s.mode = 2; s.carFollowView = false; }), false},
        {"in a car, the pause popup", With([](S& s) { s.mode = 2; s.playing = false; }), false},
        {"on foot, the car's fixed view left behind", With([](S& s) { s.carFollowView = false; }), true},
        {"a mode that does not exist", With([](S& s) { s.mode = 7; }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(MouseLook::CaptureAllowed(c.s), c.allowed) << c.situation;
}

TEST(MouseLookRule, StoredSensitivityIsHeldToAUsableRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite numbers are clamped, so 50 gives the maximum, but infinity does not count as very
    // large: like NaN it gives the second argument, 0.2.
    const struct {
        float stored;
        float used;
    } cases[] = {
        {0.12f, 0.12f}, {0.3f, 0.3f}, {0.f, MouseLook::kMinSensitivity}, {-1.f, MouseLook::kMinSensitivity},
        {50.f, MouseLook::kMaxSensitivity}, {nan, 0.2f}, {inf, 0.2f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(MouseLook::SensitivityFrom(c.stored, 0.2f), c.used) << c.stored;
}

}  // namespace
