// Pictures through the hidden software-GL context: what the player would see.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "RenderTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Display.h"

namespace enginetest {
namespace {

using engine::Color;
using engine::Image;
using engine::Vec3;

// As bytes this is about 51, 102, 204: blue leads, and no channel is near kRed's 255, 0, 0, so a
// pixel check can tell the sky from a red shape by any channel.
constexpr Color kSky{0.2f, 0.4f, 0.8f, 1};
constexpr Color kRed{1, 0, 0, 1};

class RenderTest : public RenderScene {};

// The centre only has to be clearly red, not 255, because shading may darken the face. The corners
// are held to the sky within 2, which also shows that the box does not spill over the picture.
TEST_F(RenderTest, RedBoxInFrontReadsRedAtTheCentreAndSkyAroundIt) {
    PlainSky(kSky);
    AddCamera();
    AddShape("box", {0, 0, 5}, {1, 1, 1}, kRed);
    const Image img = Capture(160, 90);
    const Rgb centre = At(img, 80, 45);
    EXPECT_GT(centre.r, 120) << centre;
    EXPECT_LT(centre.g, 40) << centre;
    EXPECT_LT(centre.b, 40) << centre;
    for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 89}, {159, 89}})
        EXPECT_LE(Distance(At(img, x, y), ToRgb(kSky)), 2) << "corner " << x << "," << y << " " << At(img, x, y);
}

// The sun's disc is turned off so that it cannot brighten a sampled pixel. The picture is square
// and its corner looks about 35 degrees up or down, not at the zenith, so the limits ask for a
// clear lean towards each colour and not for the pure one.
TEST_F(RenderTest, SkyGradientRunsFromTheZenithToBelowTheHorizon) {
    auto* rs = E().CreateObject("Look")->Add<engine::SceneLighting>();
    rs->skyTopColor = {0, 0, 1, 1};
    rs->skyHorizonColor = {1, 1, 1, 1};
    rs->skyBottomColor = {0, 0, 0, 1};
    rs->sunDiscSize = 0;
    AddCamera()->fieldOfView = 90;  // level: the horizon crosses the middle row
    const Image img = Capture(64, 64);
    const Rgb top = At(img, 0, 0), middle = At(img, 0, 32), bottom = At(img, 0, 63);
    EXPECT_GT(top.b - top.r, 100) << top;  // blue above
    EXPECT_GT(middle.r, 200) << middle;    // white at the horizon
    EXPECT_LT(bottom.r, 120) << bottom;    // dark below
    EXPECT_LE(Distance(At(img, 0, 0), At(img, 63, 0)), 2) << "the gradient depends on height only";
}

// The scene has a sky of another colour as well, so a camera that ignored its clear flags would
// show blue here and fail.
TEST_F(RenderTest, ClearFlagsSolidColourShowsTheBackground) {
    PlainSky(kSky);
    auto* cam = AddCamera();
    cam->clearFlags = engine::CameraClear::SolidColor;
    cam->backgroundColor = {0, 1, 0, 1};
    EXPECT_LE(Distance(At(Capture(32, 32), 16, 16), {0, 255, 0}), 1);
}

// The sky and the box are there on purpose: without a camera neither may reach the picture, so
// black is required exactly, with no tolerance.
TEST_F(RenderTest, NoCameraGivesABlackPicture) {
    PlainSky(kSky);
    AddShape("box", {0, 0, 5}, {1, 1, 1}, kRed);
    EXPECT_LE(Distance(At(Capture(32, 32), 16, 16), {0, 0, 0}), 0);
    EXPECT_EQ(Stats().cameras, 0);
}

// Two mistakes are told apart. A mirrored projection fails the checks on redAt and greenAt, while
// a picture that disagrees with the projection fails the colour checks at those pixels.
TEST_F(RenderTest, TheWorldIsNotMirrored) {
    // +X is to the right of a camera looking along +Z, +Y is up.
    PlainSky(kSky);
    AddCamera();
    AddShape("box", {2, 0, 8}, {1, 1, 1}, kRed);
    AddShape("box", {0, 2, 8}, {1, 1, 1}, {0, 1, 0, 1});
    const Image img = Capture(128, 128);
    const auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    // WorldToScreenPoint answers in pixels of the current display size, so that size has to match
    // the 128 by 128 capture while the points are worked out. It is put back straight after,
    // before any check can fail.
    engine::Display::SetSize(128, 128);
    const Vec3 redAt = cam->WorldToScreenPoint({2, 0, 8}), greenAt = cam->WorldToScreenPoint({0, 2, 8});
    engine::Display::SetSize(engine::Display::kDefaultWidth, engine::Display::kDefaultHeight);
    EXPECT_GT(redAt.x, 64);
    EXPECT_LT(greenAt.y, 64);
    EXPECT_GT(At(img, static_cast<int>(redAt.x), static_cast<int>(redAt.y)).r, 120);
    EXPECT_GT(At(img, static_cast<int>(greenAt.x), static_cast<int>(greenAt.y)).g, 120);
    // The mirror image of the red box's column must be sky; a box drawn on both sides, or on the
    // wrong one, fails here.
    EXPECT_LE(Distance(At(img, 128 - static_cast<int>(redAt.x), static_cast<int>(redAt.y)), ToRgb(kSky)), 2)
        << "nothing on the left";
}

// The same plane is looked at from 5 above and from 5 below, with only the camera moved, so the
// difference in the two pictures comes from which way the plane faces.
TEST_F(RenderTest, GroundPlaneSeenFromAboveIsDrawnAndFromBelowIsNot) {
    PlainSky(kSky);
    AddShape("plane", {0, 0, 0}, {50, 1, 50}, {0.9f, 0.9f, 0.9f, 1});
    AddCamera({0, 5, 0}, {90, 0, 0});  // looking straight down
    EXPECT_GT(Distance(At(Capture(32, 32), 16, 16), ToRgb(kSky)), 40) << "a plane faces up";
    Frames(1);
    engine::Camera::main()->transform().SetPosition({0, -5, 0});
    engine::Camera::main()->transform().SetEulerAngles({-90, 0, 0});  // looking straight up
    EXPECT_LE(Distance(At(Capture(32, 32), 16, 16), ToRgb(kSky)), 2) << "its underside is not drawn";
}

TEST_F(RenderTest, SunLightsFacesTowardsItAndShadowsFallWithoutAcne) {
    PlainSky(kSky);
    AddSun({60, 0, 0});  // from behind the camera and above: light travels down and along +Z
    AddShape("plane", {0, 0, 0}, {80, 1, 80}, {0.8f, 0.8f, 0.8f, 1});
    AddShape("box", {0, 3, 0}, {2, 2, 2}, {0.8f, 0.8f, 0.8f, 1});
    auto* cam = AddCamera({0, 14, 0}, {90, 0, 0});
    const Image img = Capture(200, 200);
    // The projection has to use the capture's size, as the two points found below index into that
    // 200 by 200 image.
    engine::Display::SetSize(200, 200);
    // The box floats 3 above the ground; its shadow lands 3 / tan(60) further along +Z.
    const Vec3 shadow = cam->WorldToScreenPoint({0, 0, 3.0f / std::tan(glm::radians(60.f)) + 0.3f});
    // This point is at nearly the same depth but 4 to the side. The light has no sideways part, so
    // the shadow stays within x -1 to 1 and this ground is in full sun.
    const Vec3 lit = cam->WorldToScreenPoint({4, 0, 1.7f});
    engine::Display::SetSize(engine::Display::kDefaultWidth, engine::Display::kDefaultHeight);
    const Rgb inShadow = At(img, static_cast<int>(shadow.x), static_cast<int>(shadow.y));
    const Rgb inSun = At(img, static_cast<int>(lit.x), static_cast<int>(lit.y));
    EXPECT_LT(inShadow.r + 40, inSun.r) << "shadow " << inShadow << " sun " << inSun;
    // Open ground in full sun reads the same everywhere: no stripes of self-shadowing.
    Rgb lo = inSun, hi = inSun;
    for (int y = 10; y < 190; y += 7)
        for (int x = 150; x < 195; x += 5) {
            const Rgb c = At(img, x, y);
            lo.r = std::min(lo.r, c.r);
            hi.r = std::max(hi.r, c.r);
        }
    EXPECT_LE(hi.r - lo.r, 3) << "lit ground varies from " << lo << " to " << hi;
}

// The shadow map takes only the casters whose shadow can land on what the camera sees
// within the shadow distance: a caster beside the view or behind the camera costs nothing,
// while a tall one behind the camera whose shadow reaches into the view still casts.
TEST_F(RenderTest, ShadowPassDrawsOnlyCastersWhoseShadowFallsIntoTheView) {
    struct Case {
        const char* what;
        Vec3 at, size;
        bool drawn;
    };
    // At 60 degrees a shadow runs 0.577 along +Z for each unit of height. The low box, 2 high, has
    // its shadow end near z = -12.8, still behind the camera. The tall one, 60 high, throws it
    // 34.6 further, to about z = 20, well into the view. The box at x = 60 keeps its shadow at
    // that x.
    const Case cases[] = {
        {"in front", {0, 1, 20}, {2, 2, 2}, true},
        {"low, behind the camera", {0, 1, -15}, {2, 2, 2}, false},
        {"tall, behind the camera, its shadow running into the view", {0, 30, -15}, {1, 60, 1}, true},
        {"beside the view, its shadow running along it", {60, 1, 20}, {2, 2, 2}, false},
        {"past the shadow distance", {0, 1, 150}, {2, 2, 2}, false},
    };
    PlainSky(kSky);
    AddSun({60, 0, 0});  // light travels down and along +Z, the way the camera looks
    auto* ground = AddShape("plane", {0, 0, 60}, {400, 1, 400}, {0.8f, 0.8f, 0.8f, 1});
    // The ground would count as a caster itself; without it the shadow draw calls are those of the
    // one box under test, 1 or 0.
    ground->castShadows = false;
    AddCamera({0, 2, 0}, {0, 0, 0});
    for (const Case& c : cases) {
        auto* caster = AddShape("box", c.at, c.size, {0.8f, 0.8f, 0.8f, 1});
        Capture();
        EXPECT_EQ(Stats().shadowDrawCalls, c.drawn ? 1 : 0) << c.what;
        // Each box has to go before the next case, or its shadow would still be counted there.
        caster->entity().SetLive(false);
    }
}

// Half red over blue should leave both channels near the middle. Glass drawn opaque fails the blue
// check, and glass not drawn at all fails the red one.
TEST_F(RenderTest, SeeThroughColourBlendsWithWhatIsBehind) {
    PlainSky({0, 0, 1, 1});
    auto* cam = AddCamera();
    cam->clearFlags = engine::CameraClear::SolidColor;
    cam->backgroundColor = {0, 0, 1, 1};
    auto* glass = AddShape("box", {0, 0, 5}, {3, 3, 1}, {1, 0, 0, 0.5f});
    glass->emissive = {1, 0, 0, 1};  // full red however lit
    const Rgb c = At(Capture(32, 32), 16, 16);
    EXPECT_GT(c.r, 100) << c;
    EXPECT_GT(c.b, 100) << c;
}

// The mesh carries green in its vertices while the renderer is white, so green in the picture must
// come from the mesh. Halving the renderer's colour then has to darken it, which shows that the
// two are combined and neither replaces the other.
TEST_F(RenderTest, VertexColoursMultiplyTheRendererColour) {
    PlainSky(kSky);
    AddCamera();
    auto mesh = engine::MeshLibrary::Box();
    mesh->SetColor({0, 1, 0, 1});
    auto* mr = AddShape("box", {0, 0, 5}, {1, 1, 1}, {1, 1, 1, 1});
    mr->emissive = {0.2f, 0.2f, 0.2f, 1};
    mr->SetCustomMesh(mesh);
    Rgb c = At(Capture(32, 32), 16, 16);
    EXPECT_GT(c.g, 120) << c;
    EXPECT_LT(c.r, 90) << c;
    mr->color = {0.5f, 0.5f, 0.5f, 1};  // darker, same hue
    const Rgb darker = At(Capture(32, 32), 16, 16);
    EXPECT_LT(darker.g, c.g - 20) << darker;
    // Near equal red and green also show that SetColor above did not tint the box that the library
    // hands to renderers.
    mr->SetCustomMesh(nullptr);  // back to the plain library box: white
    c = At(Capture(32, 32), 16, 16);
    EXPECT_NEAR(c.r, c.g, 3) << c;
}

// Each of the three hidden boxes falls outside in a different way: behind, to the side (50 across
// at 5 ahead is about 84 degrees off the axis) and too far. All four must be counted, as 1 visible
// and 3 culled.
TEST_F(RenderTest, FrustumCullingDropsWhatTheCameraCannotSee) {
    AddCamera();
    auto* front = AddShape("box", {0, 0, 5}, {1, 1, 1}, kRed);
    AddShape("box", {0, 0, -5}, {1, 1, 1}, kRed);   // behind
    AddShape("box", {50, 0, 5}, {1, 1, 1}, kRed);   // far to the right
    AddShape("box", {0, 0, 5000}, {1, 1, 1}, kRed);  // past the far plane
    Capture();
    EXPECT_EQ(Stats().visibleRenderers, 1);
    EXPECT_EQ(Stats().culledRenderers, 3);
    EXPECT_EQ(Stats().sceneDrawCalls, 1);
    front->entity().SetLive(false);
    Capture();
    EXPECT_EQ(Stats().visibleRenderers, 0);
    EXPECT_EQ(Stats().sceneDrawCalls, 0);
}

TEST_F(RenderTest, DisabledRenderersAndMaskedLayersAreNotDrawn) {
    PlainSky(kSky);
    auto* cam = AddCamera();
    auto* box = AddShape("box", {0, 0, 5}, {1, 1, 1}, kRed);
    box->SetEnabled(false);
    EXPECT_LE(Distance(At(Capture(32, 32), 16, 16), ToRgb(kSky)), 2);
    box->SetEnabled(true);
    box->entity().layer = 5;
    // Clears only bit 5, the box's layer. The mask of -1 further down has every bit set, and the
    // red it brings back proves that the box was hidden by the mask and not lost.
    cam->cullingMask = ~(1 << 5);
    EXPECT_LE(Distance(At(Capture(32, 32), 16, 16), ToRgb(kSky)), 2);
    cam->cullingMask = -1;
    EXPECT_GT(At(Capture(32, 32), 16, 16).r, 120);
}

TEST_F(RenderTest, ThousandsOfBoxesOfTwentyMeshesDrawInAboutTwentyCalls) {
    AddCamera({0, 40, -60}, {35, 0, 0});
    AddSun({50, -30, 0});
    for (int i = 0; i < 5000; ++i) {
        // Kinds 0 to 19 give heights from 0.5 to 2.4, so 250 boxes share each size. Positions fill
        // a grid of 100 columns and 50 rows, x from -50 to 49 and z from 0 to 49.
        const int kind = i % 20;
        auto* mr = AddShape("roundedBox", {static_cast<float>(i % 100) - 50.f, 0, static_cast<float>(i / 100)},
                            {0.8f, 0.5f + 0.1f * static_cast<float>(kind), 0.8f}, {0.7f, 0.6f, 0.5f, 1});
        mr->rounding = 0.1f;
    }
    Capture(320, 180);
    const auto& s = Stats();
    EXPECT_EQ(s.visibleRenderers + s.culledRenderers, 5000);
    EXPECT_GT(s.visibleRenderers, 4000);
    // One call per distinct rounded box size, however many boxes use it. The shadow pass may need
    // fewer, and the total leaves 2 calls for anything else in the frame.
    EXPECT_EQ(s.sceneDrawCalls, 20);
    EXPECT_LE(s.shadowDrawCalls, 20);
    EXPECT_LE(s.drawCalls, 20 + 20 + 2);
}

// Unlike the rounded boxes above, plain boxes of ten heights (0.2 to 1.1) and ten colours must
// still share one mesh and go out together.
TEST_F(RenderTest, SameShapeInAnyColourOrSizeIsOneDrawCall) {
    AddCamera();
    for (int i = 0; i < 10; ++i)
        AddShape("box", {static_cast<float>(i) - 5.f, 0, 10}, {0.5f, 0.2f + 0.1f * static_cast<float>(i), 0.5f},
                 {static_cast<float>(i) / 10.f, 0.5f, 0.5f, 1});
    Capture();
    EXPECT_EQ(Stats().visibleRenderers, 10);
    EXPECT_EQ(Stats().sceneDrawCalls, 1);
}

TEST_F(RenderTest, OverlayQuadFromAProviderShowsItsColourAtItsPixels) {
    PlainSky(kSky);
    AddCamera();
    engine::Renderer::AddOverlayProvider([](engine::OverlayList& out, int w, int h) {
        EXPECT_EQ(w, 100);
        EXPECT_EQ(h, 80);
        const Color green{0, 1, 0, 1};
        // Each vertex is a position in pixels, a texture coordinate and a colour. The quad covers
        // x 10 to 50 and y 20 to 60 as two triangles sharing the diagonal from 0 to 2; its batch
        // has no texture and takes 6 indices from the first.
        out.vertices = {{{10, 20}, {0, 0}, green}, {{50, 20}, {1, 0}, green}, {{50, 60}, {1, 1}, green}, {{10, 60}, {0, 1}, green}};
        out.indices = {0, 1, 2, 0, 2, 3};
        out.batches = {{nullptr, 0, 6}};
    });
    const Image img = Capture(100, 80);
    EXPECT_LE(Distance(At(img, 30, 40), {0, 255, 0}), 1);  // origin at the top-left
    EXPECT_LE(Distance(At(img, 11, 21), {0, 255, 0}), 1);
    EXPECT_LE(Distance(At(img, 30, 70), ToRgb(kSky)), 2);
    EXPECT_LE(Distance(At(img, 60, 40), ToRgb(kSky)), 2);
    EXPECT_EQ(Stats().overlayDrawCalls, 1);
}

TEST_F(RenderTest, OverlaysBlendInProviderOrderAndTexturesFollowTheirVersion) {
    PlainSky({0, 0, 0, 1});
    AddCamera();
    auto sprite = std::make_shared<Image>(2, 1);
    auto paint = [&](std::uint8_t left, std::uint8_t right) {
        sprite->Pixel(0, 0)[0] = left;
        sprite->Pixel(1, 0)[0] = right;
        sprite->Pixel(0, 0)[3] = sprite->Pixel(1, 0)[3] = 255;
    };
    paint(255, 0);
    auto quad = [](engine::OverlayList& out, float x0, float x1, Color c, const Image* tex) {
        // Indices are offset by the vertices already in the list, and the batch starts at the
        // indices already there, so the quad can be added to a list that is not empty.
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        out.vertices.push_back({{x0, 0}, {0, 0}, c});
        out.vertices.push_back({{x1, 0}, {1, 0}, c});
        out.vertices.push_back({{x1, 40}, {1, 1}, c});
        out.vertices.push_back({{x0, 40}, {0, 1}, c});
        const auto first = static_cast<std::uint32_t>(out.indices.size());
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
        out.batches.push_back({tex, first, 6});
    };
    engine::Renderer::AddOverlayProvider([&](engine::OverlayList& out, int, int) {
        quad(out, 0, 40, {1, 1, 1, 1}, sprite.get());  // left half red, right half black
    });
    const int second = engine::Renderer::AddOverlayProvider([&](engine::OverlayList& out, int, int) {
        quad(out, 20, 40, {1, 1, 1, 0.5f}, nullptr);  // half-white over the right part
    });
    Image img = Capture(40, 40);
    EXPECT_GT(At(img, 2, 20).r, 240);  // the image's left pixel at the quad's left edge
    // Column 15 is still in the sprite's left half (15.5 / 40 = 0.39), where taking the nearest
    // pixel would give a full 255. A lower value means that the two pixels are blended smoothly.
    EXPECT_LT(At(img, 15, 20).r, 250);
    const Rgb blended = At(img, 38, 20);
    EXPECT_NEAR(blended.g, 128, 3) << blended;  // 50 % white over black
    paint(0, 255);  // new pixels, same version: a renderer may keep its copy...
    ++sprite->version;  // ...until the version grows
    img = Capture(40, 40);
    EXPECT_LT(At(img, 2, 20).r, 10) << "texture was not uploaded again";
    engine::Renderer::RemoveOverlayProvider(second);
    img = Capture(40, 40);
    EXPECT_GT(At(img, 38, 20).r, 240);
    EXPECT_LT(At(img, 38, 20).g, 10);
}

// With one vertex only index 0 is valid, so 1 and 7 both point past the end. The list must be
// dropped before it is drawn, and the log must say so.
TEST_F(RenderTest, OverlayListWithIndicesPastItsVerticesIsSkippedWithAnError) {
    AddCamera();
    engine::Renderer::AddOverlayProvider([](engine::OverlayList& out, int, int) {
        out.vertices = {{{0, 0}, {0, 0}, {1, 1, 1, 1}}};
        out.indices = {0, 1, 7};
        out.batches = {{nullptr, 0, 3}};
    });
    Capture();
    EXPECT_EQ(Stats().overlayDrawCalls, 0);
    EXPECT_TRUE(engine::Log::Contains("overlay list skipped"));
}

TEST_F(RenderTest, ProvidersGoWithTheirEngine) {
    bool called = false;
    engine::Renderer::AddOverlayProvider([&](engine::OverlayList&, int, int) { called = true; });
    // Reset comes first because a plain assignment would build the new engine before destroying
    // the old one, and the two would overlap.
    engine_.reset();  // the engine goes, and its UI with it
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
    AddCamera();
    Capture();
    EXPECT_FALSE(called);
}

// The sky is black, so any red at the centre comes from the fire. The 30 frames before the capture
// give the effect time to emit; the picture is taken only once there is something to count.
TEST_F(RenderTest, ParticlesDrawOverTheScene) {
    PlainSky({0, 0, 0, 1});
    AddCamera();
    engine::Entity* fx = E().CreateObject("Fire");
    fx->transform().SetPosition({0, -0.5f, 4});
    fx->Add<engine::ParticleEffect>()->preset = "fire";
    Frames(30);
    const Image img = Capture(64, 64);
    EXPECT_GT(Stats().particles, 5);
    EXPECT_EQ(Stats().particleDrawCalls, 1);
    const Rgb c = At(img, 32, 32);
    EXPECT_GT(c.r, 60) << "fire adds light over a black sky: " << c;
    EXPECT_GE(c.r, c.b) << c;
}

// Reading the file back checks its format and size together, and pixel (47, 29) is the last one,
// so a picture cut short would show there.
TEST_F(RenderTest, CaptureFrameWritesAPngOfTheAskedSize) {
    PlainSky(kSky);
    AddCamera();
    const auto file = content.Root() / "shot.png";
    std::string error;
    ASSERT_TRUE(engine::Renderer::CaptureFrame(E(), file, 48, 30, &error)) << error;
    auto loaded = Image::LoadPng(file, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->width, 48);
    EXPECT_EQ(loaded->height, 30);
    EXPECT_LE(Distance(At(*loaded, 47, 29), ToRgb(kSky)), 2);
    EXPECT_EQ(engine::Display::width(), engine::Display::kDefaultWidth) << "the screen size is restored after a capture";
}

TEST_F(RenderTest, CaptureRefusesSizesOutOfRange) {
    AddCamera();
    Image img;
    std::string error;
    // A zero width, a negative height and a width far too large: each has to be refused with a
    // message, not clamped to something that fits.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {100000, 10}}) {
        EXPECT_FALSE(engine::Renderer::CaptureImage(E(), img, w, h, &error)) << w << "x" << h;
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
}

// Nothing here asks for a picture, so running frames must not create a renderer, even with a
// camera and a shape in the scene.
TEST_F(RenderTest, HeadlessEnginesWithoutScreenshotsHaveNoRenderer) {
    AddCamera();
    AddShape("box", {0, 0, 5}, {1, 1, 1}, kRed);
    Frames(3);
    EXPECT_EQ(E().GetSubsystem<engine::Renderer>(), nullptr);
    EXPECT_EQ(engine::Renderer::Get(), nullptr);
}

}  // namespace
}  // namespace enginetest
