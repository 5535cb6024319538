// The car-follow camera (settled placement, line of sight, smoothed yaw, fixed viewpoints)
// and the touch camera (drag, pinch, two-finger turn).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/movement/TouchCamera.h"
#include "game/movement/VehicleCamera.h"

namespace {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;

// Fixed step, so the frame counts below are times: 18 frames are 0.3 s, 60 are 1 s and 180 are 3
// s.
constexpr float kDt = 1.f / 60.f;

// Builds a fresh engine for each test, with physics for the line-of-sight checks and an input
// queue that stands in for keys and touches. A derived fixture must call this SetUp before its
// own, since E() dereferences an engine that does not exist until then. Queued input is only acted
// on when Frames steps the engine.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole process, so it is emptied before the engine starts
        // writing to it.
        engine::Log::Clear();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        // The engine owns the subsystem; the fixture keeps a plain pointer for queueing events,
        // valid until TearDown resets the engine.
        input = engine_->AddSubsystem(std::make_unique<engine::Input>());
    }
    void TearDown() override { engine_.reset(); }
    engine::Engine& E() { return *engine_; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) E().Step(kDt);
    }
    // Press and release go into separate frames, so the key is seen held for one whole frame. The
    // call therefore costs two steps, and the camera has already been updated twice when it
    // returns.
    void TapKey(SDL_Keycode k) {
        input->QueueKey(k, true);
        Frames(1);
        input->QueueKey(k, false);
        Frames(1);
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::Input* input = nullptr;
};

// ---- VehicleCamera ----------------------------------------------------------------------

class VehicleCameraTest : public CameraTest {
protected:
    // The target is set before the first step, so the camera never runs without a car unless a
    // test takes it away.
    void SetUp() override {
        CameraTest::SetUp();
        car = E().CreateObject("Car");
        engine::Entity* c = E().CreateObject("Main Camera");
        follow = c->Add<game::VehicleCamera>();
        follow->target = car;
    }
    // The height is added along the world's up axis, not the car's, so a pitched or rolled car
    // does not shift the point the camera circles.
    Vec3 Pivot() const { return car->transform().position() + Vec3(0, follow->height, 0); }
    Vec3 CamPos() const { return follow->transform().position(); }
    float CamYaw() const { return follow->transform().eulerAngles().y; }
    // Signed difference b - a in degrees, in (-180, 180].
    static float Diff(float a, float b) {
        // Adding 540 keeps the dividend positive for angles within one turn, as fmod would
        // otherwise keep a negative sign. From 350 to 10: -340 + 540 = 200, less 180 gives 20.
        // From 10 to 350: 880 leaves 160, less 180 gives -20.
        float d = std::fmod(b - a + 540.f, 360.f) - 180.f;
        // Half a turn comes out as -180 (from 180 to 0: 360 leaves 0, less 180), so it is folded
        // onto +180 to keep one value for it.
        return d == -180.f ? 180.f : d;
    }
    // Stands between a car at the origin facing +Z and its camera, which would settle at z =
    // -4.698. The 10 by 10 face is wide enough to cross the whole line of sight. The caller
    // destroys it after use.
    engine::Entity* Wall(int layer) {
        engine::Entity* w = E().CreateObject("Wall");
        w->layer = layer;
        w->transform().SetPosition({0, 1, -3});  // front face at z = -2.5
        w->Add<engine::BoxShape>()->size = {10, 10, 1};
        return w;
    }

    engine::Entity* car = nullptr;
    game::VehicleCamera* follow = nullptr;
};

// The expected numbers come from a 5 m arm tilted 20 degrees: 5 sin 20 = 1.710 up and 5 cos 20 =
// 4.698 back. With the pivot 1 m above the car, the camera ends 2.710 above the car itself.
TEST_F(VehicleCameraTest, SettlesBehindAndAboveTheCarLookingDownAtIt) {
    struct Case {
        float carYaw;
        Vec3 behind;  // unit direction from the pivot to the camera, flattened
    };
    const Case cases[] = {{0, {0, 0, -1}}, {90, {-1, 0, 0}}, {180, {0, 0, 1}}, {270, {1, 0, 0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.carYaw);
        car->transform().SetPositionAndRotation({3, 0.5f, -7}, engine::QuatFromEuler({0, k.carYaw, 0}));
        // Three seconds is ten times the 0.3 s smoothing time, enough for each quarter turn from
        // the previous case to die out.
        Frames(180);
        const Vec3 off = CamPos() - Pivot();
        EXPECT_NEAR(glm::length(off), 5.f, 1e-3f);
        EXPECT_NEAR(off.y, 1.710f, 2e-3f);
        // Projecting on the expected direction checks the side as well as the distance: a camera
        // beside the car would give about 0, one in front about -4.698.
        EXPECT_NEAR(glm::dot(off, k.behind), 4.698f, 2e-3f);
        EXPECT_NEAR(CamPos().y - car->transform().position().y, 2.710f, 2e-3f);
        const Vec3 f = follow->transform().forward();
        EXPECT_NEAR(std::asin(-f.y) * 57.29578f, 20.f, 0.01f) << "looks down 20 degrees";
        // The cosine limit allows about a quarter of a degree between the view axis and the line
        // to the pivot.
        EXPECT_GT(glm::dot(f, glm::normalize(Pivot() - CamPos())), 0.99999f) << "looks at the pivot";
        EXPECT_NEAR(follow->transform().right().y, 0.f, 1e-5f) << "no roll";
    }
}

TEST_F(VehicleCameraTest, OnlyWallsOnTheMaskLayersPullTheCameraIn) {
    struct Case {
        const char* what;
        int wallLayer;
        int mask;
        float expected;  // distance from the pivot
    };
    // The wall's face is 2.5 m behind the pivot horizontally, but the arm slopes, so the distance
    // along it is 2.5 / 0.9397 = 2.660.
    const float hit = 2.5f / std::cos(glm::radians(20.f));  // pivot to the wall's face along the view
    const Case cases[] = {
        {"wall on a mask layer", 8, 1 << 8, hit},
        {"wall on another layer", 9, 1 << 8, 5.f},
        {"default mask: nothing", 8, 0, 5.f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine::Entity* w = Wall(k.wallLayer);
        follow->lineOfSightMask = k.mask;
        // Two frames are enough because the pull-in is not eased like the heading: the camera must
        // already be at its final distance.
        Frames(2);
        EXPECT_NEAR(glm::length(CamPos() - Pivot()), k.expected, 1e-3f);
        if (k.expected < 5.f) {
            EXPECT_NEAR(CamPos().z, -2.5f, 1e-3f) << "on the wall's face";
        }
        // The wall must be gone before the next case. A leftover on layer 8 would still match the
        // second case's mask and pull the camera in where the full 5 m is expected.
        E().Destroy(w);
        Frames(1);
    }
}

TEST_F(VehicleCameraTest, FollowsATurnSmoothlyWithoutOvershootAndIgnoresPitchAndRoll) {
    Frames(30);
    // A sudden 90 degree turn, with the car pitched and rolled (a crash, a ramp).
    car->transform().SetRotation(engine::QuatFromEuler({25, 90, -30}));
    // The turn runs from 0 up to 90, clear of the 360 wrap, so plain comparisons of successive
    // yaws are enough here.
    float last = CamYaw();
    float at03 = 0, at1 = 0;
    for (int i = 1; i <= 120; ++i) {
        Frames(1);
        const float yaw = CamYaw();
        EXPECT_GE(yaw, last - 1e-4f) << "frame " << i << ": turns one way only";
        EXPECT_LE(yaw, 90.f + 1e-3f) << "frame " << i << ": overshoot";
        last = yaw;
        if (i == 18) at03 = yaw;
        if (i == 60) at1 = yaw;
        const Vec3 f = follow->transform().forward();
        EXPECT_NEAR(std::asin(-f.y) * 57.29578f, 20.f, 0.01f);
        EXPECT_NEAR(follow->transform().right().y, 0.f, 1e-5f);
        // Checked in every frame, so the camera has to travel round the pivot on a circle;
        // blending positions in a straight line would cut the corner and shorten the arm.
        EXPECT_NEAR(glm::length(CamPos() - Pivot()), 5.f, 1e-3f);
    }
    // Critically damped with 0.3 s: about 60% of the way after 0.3 s, within a degree after 1 s.
    EXPECT_GT(at03, 40.f);
    // Sixty percent of 90 is 54 degrees; the band from 40 to 70 rejects a camera that snaps as
    // well as one that lags.
    EXPECT_LT(at03, 70.f);
    EXPECT_GT(at1, 89.f);
    EXPECT_NEAR(last, 90.f, 0.05f);
}

TEST_F(VehicleCameraTest, TurnsTheShortWayRoundAndStandsStillWhilePaused) {
    car->transform().SetRotation(engine::QuatFromEuler({0, 350, 0}));
    Frames(180);
    // A wrong starting yaw would make the direction checks below meaningless, so the test stops
    // here if the camera has not settled.
    ASSERT_NEAR(Diff(CamYaw(), 350), 0, 0.01f);
    car->transform().SetRotation(engine::QuatFromEuler({0, 10, 0}));
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        // Progress is measured from the old heading, so the short way climbs from 0 to 20. Going
        // round the back would show up at once as negative values.
        const float d = Diff(350, CamYaw());
        EXPECT_GE(d, -1e-3f);
        EXPECT_LE(d, 20.f + 1e-3f) << "through north, not round the back";
    }
    EXPECT_NEAR(Diff(CamYaw(), 10), 0, 0.05f);

    car->transform().SetRotation(engine::QuatFromEuler({0, 100, 0}));
    // The car turns while time stands still: frames still run, but with no time passing. The
    // camera must hold its old heading of 10 rather than snap to 100.
    E().SetTimeScale(0);
    Frames(30);
    EXPECT_NEAR(Diff(CamYaw(), 10), 0, 0.05f);
    // A velocity computed by dividing by a zero time step could become NaN and would then spoil
    // every later frame, after the pause as well.
    EXPECT_FALSE(std::isnan(follow->yVelocity));
    E().SetTimeScale(1);
    Frames(120);
    EXPECT_NEAR(Diff(CamYaw(), 100), 0, 0.05f);
}

// Switch 0 means following the car and Switch n means the nth entry of cameraSwitchView. Each tap
// moves one on and the step after the last entry wraps to 0, so with an empty list it stays at 0.
TEST_F(VehicleCameraTest, KeyCCyclesTheFixedViewpoints) {
    TapKey(SDLK_c);
    EXPECT_EQ(follow->Switch, 0) << "no viewpoints: stays on the car";
    follow->CamSwitch();
    EXPECT_EQ(follow->Switch, 0);

    engine::Entity* v1 = E().CreateObject("View1");
    v1->transform().SetPositionAndRotation({20, 10, 0}, engine::QuatFromEuler({30, 45, 0}));
    engine::Entity* v2 = E().CreateObject("View2");
    v2->transform().SetPositionAndRotation({-20, 5, 3}, engine::QuatFromEuler({10, 200, 0}));
    follow->cameraSwitchView = {v1, v2};

    TapKey(SDLK_c);
    EXPECT_EQ(follow->Switch, 1);
    EXPECT_NEAR(glm::length(CamPos() - Vec3(20, 10, 0)), 0, 1e-4f) << "jumps to the viewpoint";
    // The heading eases in: after a few frames it is between where it was and the view's.
    const Quat start = follow->transform().rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle, so below 0.9999 means more than about 1.6 degrees
    // are still to go.
    EXPECT_LT(std::abs(glm::dot(start, v1->transform().rotation())), 0.9999f) << "not snapped";
    Frames(120);
    EXPECT_GT(std::abs(glm::dot(follow->transform().rotation(), v1->transform().rotation())), 0.99999f);
    // The car moving away does not move the camera on a viewpoint.
    car->transform().SetPosition({50, 0, 50});
    Frames(2);
    EXPECT_NEAR(glm::length(CamPos() - Vec3(20, 10, 0)), 0, 1e-4f);

    TapKey(SDLK_c);
    EXPECT_EQ(follow->Switch, 2);
    EXPECT_NEAR(glm::length(CamPos() - Vec3(-20, 5, 3)), 0, 1e-4f);
    TapKey(SDLK_c);
    EXPECT_EQ(follow->Switch, 0) << "back to following";
    // The car now stands at (50, 0, 50), so this also shows that the distance is regained at its
    // new place within the two frames of the tap, with no slow flight back.
    EXPECT_NEAR(glm::length(CamPos() - Pivot()), 5.f, 1e-3f);
}

TEST_F(VehicleCameraTest, WithoutATargetTheCameraStaysPut) {
    follow->target = nullptr;
    follow->transform().SetPosition({1, 2, 3});
    Frames(10);
    // Compared exactly, without a tolerance, since an idle camera should not write its position at
    // all.
    EXPECT_EQ(CamPos(), Vec3(1, 2, 3));
    // A destroyed car reads as no target.
    follow->target = car;
    Frames(1);
    E().Destroy(car);
    // The destruction is given two frames to go through before the resting position is recorded;
    // only later movement counts as a failure.
    Frames(2);
    const Vec3 at = CamPos();
    Frames(5);
    EXPECT_EQ(CamPos(), at);
}

// ---- TouchCamera ------------------------------------------------------------------------

class TouchCameraTest : public CameraTest {
protected:
    // The orthographic camera is added before the touch camera, which then finds it at start-up;
    // the last but one test shows the frame lost otherwise. One step runs before any finger lands.
    // Gestures are scaled from the camera's pixel size, so the tests do not depend on a certain
    // window.
    void SetUp() override {
        CameraTest::SetUp();
        obj = E().CreateObject("OrthoCam");
        cam = obj->Add<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 5;
        touch = obj->Add<game::TouchCamera>();
        w = static_cast<float>(cam->pixelWidth());
        h = static_cast<float>(cam->pixelHeight());
        Frames(1);
    }
    // Only queues the event. The same id must be used from Began to Ended for the events to count
    // as one finger, and Frames has to run before their effect can be seen.
    void Touch(std::int64_t id, Vec2 p, engine::Touch::Phase phase) { input->QueueTouch(id, p, phase); }
    // The scene point under a screen point (pixels, y down) of the orthographic view.
    Vec3 Under(Vec2 p) const {
        // Scene units per pixel: the orthographic size is half the view's height, so size 5 on a
        // 1000 pixel screen gives 10 / 1000 = 0.01.
        const float k = 2.f * cam->orthographicSize / h;
        const engine::Transform& t = obj->transform();
        // The centre pixel maps to the camera's own position. Vertical offsets are flipped because
        // pixels count downwards, and using the camera's right and up keeps the result correct
        // once the view is turned.
        return t.position() + t.right() * ((p.x - w / 2) * k) + t.up() * ((h / 2 - p.y) * k);
    }
    Vec3 Pos() const { return obj->transform().position(); }

    engine::Entity* obj = nullptr;
    engine::Camera* cam = nullptr;
    game::TouchCamera* touch = nullptr;
    float w = 0, h = 0;
};

TEST_F(TouchCameraTest, OneFingerDragKeepsTheSceneUnderTheFinger) {
    using P = engine::Touch::Phase;
    const Vec2 a(w * 0.5f, h * 0.5f);
    Touch(1, a, P::Began);
    Frames(1);
    const Vec3 grabbed = Under(a);
    EXPECT_EQ(Pos(), Vec3(0, 0, 0)) << "touching down moves nothing";
    // Down by half the screen height: the scene moves down with the finger by half a view.
    const Vec2 b(w * 0.5f + 40, h);
    Touch(1, b, P::Moved);
    Frames(1);
    // The 40 pixels to the right are tested here too: the camera has to go left by the same
    // distance in scene units to keep the grabbed point under the finger.
    EXPECT_NEAR(glm::length(Under(b) - grabbed), 0, 1e-3f);
    EXPECT_NEAR(Pos().y, 5.f, 1e-3f) << "the camera goes up by the orthographic size";
    Touch(1, b, P::Ended);
    Frames(2);
    // A new touch elsewhere starts a new drag: no jump.
    const Vec3 before = Pos();
    // The new finger is far from where the last one lifted, so a remembered position would show up
    // as a large jump.
    Touch(2, {10, 10}, P::Began);
    Frames(1);
    EXPECT_EQ(Pos(), before);
}

TEST_F(TouchCameraTest, PinchZoomsAndTurnsAroundTheFingers) {
    using P = engine::Touch::Phase;
    struct Case {
        const char* what;
        Vec2 a0, b0, a1, b1;
        // The size follows 5 times the old finger distance over the new: 200 to 100 pixels gives
        // 10. A value of -1 skips the check; that case goes from 161.2 to 126.5 pixels, about
        // 6.37, and is covered by the held points.
        float size;  // expected orthographic size afterwards
    };
    const Vec2 c(w * 0.3f, h * 0.6f);  // off the centre, so the midpoint matters
    const Case cases[] = {
        {"halving the distance doubles the size", c + Vec2(-100, 0), c + Vec2(100, 0), c + Vec2(-50, 0), c + Vec2(50, 0), 10},
        {"doubling it halves the size", c + Vec2(-50, 0), c + Vec2(50, 0), c + Vec2(-100, 0), c + Vec2(100, 0), 2.5f},
        {"a quarter turn keeps the size", c + Vec2(-80, 0), c + Vec2(80, 0), c + Vec2(0, -80), c + Vec2(0, 80), 5},
        {"turn, zoom and slide together", c + Vec2(-80, 10), c + Vec2(80, -10), c + Vec2(30, -90), c + Vec2(-10, 30), -1},
    };
    // Ids are never reused between cases, so no finger can be taken for one of an earlier gesture.
    std::int64_t id = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        obj->transform().SetPositionAndRotation({0, 0, 0}, Quat(1, 0, 0, 0));
        cam->orthographicSize = 5;
        const std::int64_t i0 = id++, i1 = id++;
        Touch(i0, k.a0, P::Began);
        Touch(i1, k.b0, P::Began);
        Frames(1);
        // Two held points fix position, turn and zoom together, so checking both at the end covers
        // the whole motion of the view.
        const Vec3 sa = Under(k.a0), sb = Under(k.b0);
        // In small steps, as fingers move.
        for (int s = 1; s <= 8; ++s) {
            const float t = static_cast<float>(s) / 8.f;
            // The fingers move in straight lines, so in the quarter turn they come closer halfway:
            // 160 pixels shrink to 113 and the size swells to 7.07. It ends at 5 only if the zooms
            // of the single steps cancel out.
            Touch(i0, glm::mix(k.a0, k.a1, t), P::Moved);
            Touch(i1, glm::mix(k.b0, k.b1, t), P::Moved);
            Frames(1);
        }
        if (k.size > 0) {
            EXPECT_NEAR(cam->orthographicSize, k.size, 1e-3f);
        }
        // Each finger still holds the scene point it took hold of.
        EXPECT_NEAR(glm::length(Under(k.a1) - sa), 0, 2e-3f);
        EXPECT_NEAR(glm::length(Under(k.b1) - sb), 0, 2e-3f);
        EXPECT_NEAR(obj->transform().forward().z, 1.f, 1e-5f) << "turns about its own view axis only";
        Touch(i0, k.a1, P::Ended);
        Touch(i1, k.b1, P::Ended);
        Frames(2);
    }
}

TEST_F(TouchCameraTest, LiftingOneOfTwoFingersRestartsTheDragWithoutAJump) {
    using P = engine::Touch::Phase;
    for (int lifted = 0; lifted < 2; ++lifted) {
        SCOPED_TRACE(lifted == 0 ? "first finger lifted" : "second finger lifted");
        obj->transform().SetPositionAndRotation({0, 0, 0}, Quat(1, 0, 0, 0));
        cam->orthographicSize = 5;
        // The runs use 100 and 101, then 102 and 103, so the second run starts with fingers not
        // seen before.
        const std::int64_t ids[2] = {100 + lifted * 2, 101 + lifted * 2};
        Vec2 at[2] = {{w * 0.25f, h * 0.5f}, {w * 0.75f, h * 0.5f}};
        Touch(ids[0], at[0], P::Began);
        Touch(ids[1], at[1], P::Began);
        Frames(1);
        // Moving both fingers first makes a real pinch, which zooms and turns the view a little;
        // lifting one must then leave that result alone.
        at[0] += Vec2(20, 5);
        at[1] += Vec2(-20, -5);
        Touch(ids[0], at[0], P::Moved);
        Touch(ids[1], at[1], P::Moved);
        Frames(1);
        const int kept = 1 - lifted;
        Touch(ids[lifted], at[lifted], P::Ended);
        Frames(2);
        // Both references are taken after the lift has been processed, so they describe the view
        // the remaining finger starts from.
        const Vec3 before = Pos();
        const Vec3 held = Under(at[kept]);
        // The remaining finger drags from where it is.
        at[kept] += Vec2(60, -30);
        Touch(ids[kept], at[kept], P::Moved);
        Frames(1);
        EXPECT_NEAR(glm::length(Under(at[kept]) - held), 0, 2e-3f) << "the scene stays under the finger";
        // The finger moves 67.1 pixels, converted with the current size because the pinch has
        // changed it from 5. Only lengths are compared, so neither the turned view nor the sign of
        // the vertical move matters.
        EXPECT_NEAR(glm::length(Pos() - before), glm::length(Vec2(60, 30)) * 2 * cam->orthographicSize / h, 2e-3f);
        Touch(ids[kept], at[kept], P::Ended);
        Frames(2);
    }
}

TEST_F(TouchCameraTest, WithoutACameraItWaitsForOne) {
    engine::Entity* bare = E().CreateObject("Bare");
    bare->Add<game::TouchCamera>();
    input->QueueTouch(1, {100, 100}, engine::Touch::Phase::Began);
    Frames(1);
    // Without a camera there is no scale from pixels to scene units, so the drag must leave the
    // object where it is.
    input->QueueTouch(1, {200, 300}, engine::Touch::Phase::Moved);
    Frames(1);
    EXPECT_EQ(bare->transform().position(), Vec3(0, 0, 0));
    // A camera added later is picked up (that frame does nothing more); the drag then
    // starts afresh from where the finger is.
    auto* late = bare->Add<engine::Camera>();
    late->orthographic = true;
    Frames(1);
    // The first move with a camera only sets the starting point: the 100 pixels from 300 to 400
    // are not applied. The next move, from 400 to 500, is the first to shift the view.
    input->QueueTouch(1, {200, 400}, engine::Touch::Phase::Moved);
    Frames(1);
    EXPECT_EQ(bare->transform().position(), Vec3(0, 0, 0));
    input->QueueTouch(1, {200, 500}, engine::Touch::Phase::Moved);
    Frames(1);
    EXPECT_NE(bare->transform().position(), Vec3(0, 0, 0));
}

TEST_F(TouchCameraTest, TwoFingersOnOneSpotLeaveTheViewUsable) {
    using P = engine::Touch::Phase;
    // Two fingers landing on one spot, or pinched together, have no direction and no
    // distance to divide by; the view waits for them to part instead of turning to NaN.
    const Vec2 c(w * 0.5f, h * 0.5f);
    Touch(1, c, P::Began);
    Touch(2, c, P::Began);
    Frames(1);
    Touch(1, c + Vec2(-40, 0), P::Moved);
    Touch(2, c + Vec2(40, 0), P::Moved);
    Frames(1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5.f) << "no distance to zoom from";
    EXPECT_EQ(Pos(), Vec3(0, 0, 0));
    // Once apart, the pinch works as usual: pinched back to one spot and apart again.
    Touch(1, c + Vec2(-80, 0), P::Moved);
    Touch(2, c + Vec2(80, 0), P::Moved);
    Frames(1);
    // The previous frame left the fingers 80 pixels apart at size 5, and now they are 160 apart: 5
    // * 80 / 160 = 2.5.
    EXPECT_NEAR(cam->orthographicSize, 2.5f, 1e-4f);
    Touch(1, c, P::Moved);
    Touch(2, c, P::Moved);
    Frames(1);
    // The fingers part again at a right angle to their old line, so a direction or distance kept
    // from before they met would appear as a sudden turn or zoom.
    Touch(1, c + Vec2(0, -30), P::Moved);
    Touch(2, c + Vec2(0, 30), P::Moved);
    Frames(1);
    const Vec3 p = Pos();
    const Quat r = obj->transform().rotation();
    // The size must also stay above zero: a zoom by the zero distance could leave a finite size
    // that shows nothing.
    EXPECT_TRUE(std::isfinite(cam->orthographicSize) && cam->orthographicSize > 0);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(r.w) && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
    EXPECT_NEAR(cam->orthographicSize, 2.5f, 1e-4f) << "the pinched-together frames zoom nothing";
}

}  // namespace
