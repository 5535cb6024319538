// Camera math, headless (no GL): projections, rays, the main camera.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "engine/render/Display.h"

namespace enginetest {
namespace {

using engine::Vec2;
using engine::Vec3;

// Checks how a camera maps between world, viewport and screen, and which camera counts as the main
// one, using numbers worked out by hand from the field of view and the screen size. Points are
// projected and, when in front, sent back again, so both directions must agree. The screen size is
// state shared through Display, and the fixture sets it before each test. The last tests cover
// selection by tag and liveness, the drawing order and the handedness of the view matrix.
class RenderCameraTest : public RenderScene {
protected:
    // The expected values below assume 1280 by 720, so the size is set afresh in case an earlier
    // test changed it.
    void SetUp() override {
        RenderScene::SetUp();
        engine::Display::SetSize(1280, 720);
    }
};

// One projection from a camera at the origin. Viewport x and y run from 0 to 1 starting at the
// bottom left, and depth is the distance along the camera's forward axis in world units.
struct ViewportCase {
    const char* what;
    Vec3 cameraEuler;
    bool orthographic;
    Vec3 world;
    Vec3 expected;  // viewport x, y, depth
};

TEST_F(RenderCameraTest, WorldToViewportPoint) {
    const float aspect = 1280.f / 720.f;
    // About 5.77 units up and, times the aspect of 1.78, about 10.26 to the side. The cases never
    // set a field of view, so they rely on the default being 60, just as the orthographic ones
    // rely on a default half height of 5.
    const float halfH = std::tan(glm::radians(30.f)) * 10;  // fov 60 at depth 10
    // Results are not clamped to the screen: 100 units to the left at depth 10 gives 0.5 - 100 /
    // 10.26 * 0.5, about -4.37. Behind the camera the division by a negative depth mirrors the
    // point, so one half way to the right lands at 0.25 instead of 0.75.
    const ViewportCase cases[] = {
        {"straight ahead", {0, 0, 0}, false, {0, 0, 10}, {0.5f, 0.5f, 10}},
        {"right edge", {0, 0, 0}, false, {halfH * aspect, 0, 10}, {1, 0.5f, 10}},
        {"left edge", {0, 0, 0}, false, {-halfH * aspect, 0, 10}, {0, 0.5f, 10}},
        {"top edge", {0, 0, 0}, false, {0, halfH, 10}, {0.5f, 1, 10}},
        {"half way right", {0, 0, 0}, false, {halfH * aspect * 0.5f, 0, 10}, {0.75f, 0.5f, 10}},
        {"far off to the left", {0, 0, 0}, false, {-100, 0, 10}, {0.5f - 100 / (halfH * aspect) * 0.5f, 0.5f, 10}},
        // Behind the camera the depth is negative and the projection flips, as the
        // off-screen tests in game code expect (z > -0.5 fails well behind the camera).
        {"behind", {0, 0, 0}, false, {0, 0, -5}, {0.5f, 0.5f, -5}},
        {"behind and right", {0, 0, 0}, false, {halfH * aspect * 0.5f, 0, -10}, {0.25f, 0.5f, -10}},
        {"turned right (yaw 90) sees +X", {0, 90, 0}, false, {10, 0, 0}, {0.5f, 0.5f, 10}},
        {"turned right: +Z is on its left", {0, 90, 0}, false, {10, 0, 5}, {0.5f - 5 / (halfH * aspect) * 0.5f, 0.5f, 10}},
        {"looking down (pitch 90)", {90, 0, 0}, false, {0, -10, 0}, {0.5f, 0.5f, 10}},
        {"orthographic corner", {0, 0, 0}, true, {5 * aspect, 5, 3}, {1, 1, 3}},
        {"orthographic: depth does not shrink", {0, 0, 0}, true, {5 * aspect, 5, 300}, {1, 1, 300}},
    };
    for (const auto& c : cases) {
        auto* cam = AddCamera({0, 0, 0}, c.cameraEuler);
        cam->orthographic = c.orthographic;
        const Vec3 v = cam->WorldToViewportPoint(c.world);
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << c.what;
        // And back, for points in front.
        if (c.expected.z > 0) {
            // The third component carries the depth, which is what makes the way back to a single
            // world point possible.
            const Vec3 w = cam->ViewportToWorldPoint(v);
            EXPECT_NEAR(glm::length(w - c.world), 0, 1e-3f) << c.what;
        }
        // Each case removes its camera and runs a frame, so cameras do not pile up from one case
        // to the next.
        E().Destroy(&cam->entity());
        Frames(1);
    }
}

TEST_F(RenderCameraTest, PointOnTheCameraPlaneStaysFinite) {
    auto* cam = AddCamera();
    // The point is beside the camera at depth 0, where a plain perspective division would give
    // infinity or NaN.
    const Vec3 v = cam->WorldToViewportPoint({1, 0, 0});
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_EQ(v.z, 0);
}

TEST_F(RenderCameraTest, ScreenPointsStartAtTheTopLeft) {
    auto* cam = AddCamera({0, 2, 0}, {0, 0, 0});
    const engine::Ray centre = cam->ScreenPointToRay({640, 360});
    EXPECT_NEAR(glm::length(centre.direction - Vec3(0, 0, 1)), 0, 1e-5f);
    // Rays start on the near plane, not at the camera's position; the camera is at z 0, so the
    // origin's z equals the near distance.
    EXPECT_NEAR(centre.origin.z, cam->nearClipPlane, 1e-5f);
    const engine::Ray topLeft = cam->ScreenPointToRay({0, 0});
    // Screen y grows downwards, so pixel 0, 0 looks to the left and up.
    EXPECT_LT(topLeft.direction.x, 0);
    EXPECT_GT(topLeft.direction.y, 0);
    EXPECT_NEAR(glm::length(topLeft.direction), 1, 1e-5f);
    // A point projected to the screen lies on the ray through that pixel.
    const Vec3 p(3, 1, 12);
    // The screen point keeps its depth in z. The ray needs only the pixel, but ScreenToWorldPoint
    // below needs all three to find p again.
    const Vec3 s = cam->WorldToScreenPoint(p);
    const engine::Ray r = cam->ScreenPointToRay({s.x, s.y});
    const Vec3 toP = glm::normalize(p - r.origin);
    EXPECT_NEAR(glm::dot(toP, r.direction), 1, 1e-5f);
    EXPECT_NEAR(cam->ScreenToWorldPoint(s).x, p.x, 1e-3f);
}

TEST_F(RenderCameraTest, OrthographicRaysRunParallel) {
    auto* cam = AddCamera({0, 10, 0}, {90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 4;
    // Opposite corners of the screen: the directions must match and only the origins differ.
    const engine::Ray a = cam->ScreenPointToRay({0, 0}), b = cam->ScreenPointToRay({1280, 720});
    EXPECT_NEAR(glm::length(a.direction - Vec3(0, -1, 0)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(b.direction - Vec3(0, -1, 0)), 0, 1e-5f);
    // The full screen height spans twice the orthographic size.
    EXPECT_NEAR(std::abs(a.origin.z - b.origin.z), 8, 1e-3f);
}

TEST_F(RenderCameraTest, PixelSizeFollowsTheScreen) {
    auto* cam = AddCamera();
    engine::Display::SetSize(800, 600);
    EXPECT_EQ(cam->pixelWidth(), 800);
    EXPECT_EQ(cam->pixelHeight(), 600);
    engine::Display::SetSize(0, 0);  // a minimised window keeps the last size
    EXPECT_EQ(cam->pixelHeight(), 600);
    // The size belongs to Display and not to this camera, so it is put back for whatever runs
    // next.
    engine::Display::SetSize(1280, 720);
}

TEST_F(RenderCameraTest, MainIsTheFirstLiveCameraTaggedMainCamera) {
    EXPECT_EQ(engine::Camera::main(), nullptr);
    auto* untagged = AddCamera({0, 0, 0}, {0, 0, 0}, "Untagged");
    EXPECT_EQ(engine::Camera::main(), nullptr);
    auto* first = AddCamera();
    auto* second = AddCamera();
    EXPECT_EQ(engine::Camera::main(), first);
    // Disabling the component and deactivating its entity, as done to the second camera below,
    // both take a camera out of the choice.
    first->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), second);
    second->entity().SetLive(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(engine::Camera::main(), first);
    second->entity().SetLive(true);
    EXPECT_EQ(engine::Camera::main(), first) << "still the one that became live first";
    E().Destroy(&first->entity());
    Frames(1);
    EXPECT_EQ(engine::Camera::main(), second);
    // The untagged camera is counted here, because the tag matters only for main.
    EXPECT_EQ(engine::Camera::AllCameras(E()).size(), 2u);
    (void)untagged;
}

TEST_F(RenderCameraTest, CamerasDrawInDepthOrder) {
    auto* a = AddCamera();
    auto* b = AddCamera();
    // The camera made first gets the higher depth, so creation order alone would give the wrong
    // result; lower depths come first.
    a->depth = 2;
    b->depth = -1;
    const auto all = engine::Camera::AllCameras(E());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], b);
    EXPECT_EQ(all[1], a);
}

TEST_F(RenderCameraTest, ViewMatrixMirrorsZSoGlSeesForwardAsMinusZ) {
    auto* cam = AddCamera({1, 2, 3}, {0, 0, 0});
    // The point is 10 ahead of the camera, z 13 against 3, and must come out at -10. The second
    // point, 1 to the right, keeps its sign, so only z is mirrored.
    const engine::Vec4 eye = cam->ViewMatrix() * engine::Vec4(1, 2, 13, 1);
    EXPECT_NEAR(eye.z, -10, 1e-4f);
    const engine::Vec4 right = cam->ViewMatrix() * engine::Vec4(2, 2, 3, 1);
    EXPECT_NEAR(right.x, 1, 1e-4f);
}

}  // namespace
}  // namespace enginetest
