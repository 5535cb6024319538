// The marker movers: Indicator faces its target, Pointer bobs between two local positions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "game/gameplay/Indicator.h"
#include "game/gameplay/Pointer.h"

using engine::Entity;
using engine::Vec3;
using game::Indicator;
using game::Pointer;

namespace {

// GoogleTest builds a new fixture for every test, so each one starts with an empty engine of its
// own. Time moves only when a test steps it, in frames of 1/60 s, which makes the timings below
// repeatable.
class Markers : public ::testing::Test {
protected:
    engine::Engine& E() { return engine_; }
    void Frame() { engine_.Step(1.0 / 60.0); }
    void Seconds(float s) {
        // Rounds to whole frames, so 0.1 s is 6 frames; plain truncation could lose a frame when
        // the float product lands just below a whole number.
        for (int i = 0, n = static_cast<int>(std::lround(s * 60.f)); i < n; ++i) Frame();
    }
    engine::Engine engine_{engine::EngineConfig{}};
};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(Markers, IndicatorFacesItsTargetAndKeepsTheLastFacingWhenItGoes) {
    Entity* parent = E().CreateObject("Car");
    // The parent is turned by 70 degrees so that a facing set in local instead of world space
    // would miss the direction expected below.
    parent->transform().SetRotation(glm::angleAxis(glm::radians(70.f), engine::kUp));
    Entity* arrow = E().CreateObject("Arrow", parent);
    arrow->transform().SetPosition({1, 2, 3});
    auto* indicator = arrow->Add<Indicator>();
    Entity* target = E().CreateObject("Target");
    target->transform().SetPosition({4, 2, 7});
    indicator->target = target;

    Frame();
    // From (1, 2, 3) to (4, 2, 7) is (3, 0, 4), which normalizes to (0.6, 0, 0.8).
    ExpectNear(arrow->transform().forward(), glm::normalize(Vec3(3, 0, 4)));
    ExpectNear(arrow->transform().up(), engine::kUp);

    target->transform().SetPosition({1, 2, -10});  // it follows a moving target
    Frame();
    ExpectNear(arrow->transform().forward(), Vec3(0, 0, -1));

    E().Destroy(target);
    Frame();
    const engine::Quat kept = arrow->transform().rotation();
    // Moves the parent, and the arrow with it, without turning either. An indicator still aiming
    // at the old target point would now swing round.
    parent->transform().SetPosition({50, 0, 0});
    Seconds(0.5f);
    EXPECT_EQ(indicator->target.Get(), nullptr);
    // A quaternion and its negative are the same rotation, hence the absolute value. The bound
    // allows about 1.6 degrees of difference.
    EXPECT_GT(std::abs(glm::dot(arrow->transform().rotation(), kept)), 0.9999f);
}

TEST_F(Markers, IndicatorWithoutTargetLeavesTheRotationAlone) {
    Entity* arrow = E().CreateObject("Arrow");
    const engine::Quat authored = glm::angleAxis(glm::radians(33.f), engine::kRight);
    arrow->transform().SetRotation(authored);
    arrow->Add<Indicator>();
    Seconds(0.2f);
    EXPECT_GT(std::abs(glm::dot(arrow->transform().rotation(), authored)), 0.9999f);
}

TEST_F(Markers, PointerWithEqualEndsStaysStill) {
    Entity* marker = E().CreateObject("Marker");
    marker->transform().SetLocalPosition({1, 2, 3});
    auto* p = marker->Add<Pointer>();
    p->initPosition = p->finalPosition = Vec3(1, 2, 3);
    // Long enough to cross the switches at 1, 2 and 3 s, where a jump or a division by the zero
    // distance would show.
    Seconds(3.5f);
    ExpectNear(marker->transform().localPosition(), Vec3(1, 2, 3), 1e-5f);
}

TEST_F(Markers, PointerHeadsToTheFinalEndThenAlternatesEachSecond) {
    Entity* parent = E().CreateObject("Destination");
    parent->transform().SetPosition({100, 0, 0});  // the ends are in the parent's space
    Entity* marker = E().CreateObject("Marker", parent);
    auto* p = marker->Add<Pointer>();
    p->initPosition = Vec3(0, 0, 0);
    p->finalPosition = Vec3(0, 1, 0);
    auto y = [&] { return marker->transform().localPosition().y; };

    // Within each second the marker must move towards that second's end.
    struct Leg {
        float from, to;
        bool rising;
    };
    // The samples keep 0.1 s away from the switches at whole seconds, so a frame of drift cannot
    // flip a result. The gap from 0.9 to 1.1 s carries the marker over the first switch.
    const Leg legs[] = {{0.1f, 0.9f, true}, {1.1f, 1.9f, false}, {2.1f, 2.9f, true}, {3.1f, 3.9f, false}};
    float t = 0;
    for (const Leg& leg : legs) {
        Seconds(leg.from - t);
        const float a = y();
        Seconds(leg.to - leg.from);
        const float b = y();
        t = leg.to;
        EXPECT_EQ(b > a, leg.rising) << "between " << leg.from << " s and " << leg.to << " s";
    }
    EXPECT_NEAR(marker->transform().localPosition().x, 0.f, 1e-6f);
    EXPECT_GT(y(), 0.f);
    EXPECT_LT(y(), 1.f);
    // Local x stays 0 while world x is the parent's 100, so the ends were not taken as world
    // positions.
    EXPECT_NEAR(marker->transform().position().x, 100.f, 1e-4f);
}

TEST_F(Markers, PointerStandsStillWhileTimeIsFrozen) {
    Entity* marker = E().CreateObject("Marker");
    auto* p = marker->Add<Pointer>();
    p->finalPosition = Vec3(0, 1, 0);
    Seconds(0.5f);
    const Vec3 at = marker->transform().localPosition();
    E().SetTimeScale(0);
    Seconds(3);
    ExpectNear(marker->transform().localPosition(), at, 1e-6f);
    // Time on again: still heading up, the switch is still half a second away.
    E().SetTimeScale(1);
    // Scaled time runs from 0.5 to 0.9 s, still in the first rising second. Had the 3 frozen
    // seconds counted, it would run from 3.5 to 3.9 s, a falling leg.
    Seconds(0.4f);
    EXPECT_GT(marker->transform().localPosition().y, at.y);
}

}  // namespace
