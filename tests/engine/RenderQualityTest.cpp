// Graphics quality: Auto's choice by GL device, what each level gives up, and small props
// dropped far off (with their figure, never half of it) at the levels that drop them.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/RenderQuality.h"

namespace {

using engine::RenderQuality;
using engine::Vec3;

struct DeviceCase {
    const char* device;
    RenderQuality chosen;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.device; }
class AutoQuality : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(AutoQuality, SoftwareRasterisersGetLowAndRealGpusHigh) {
    EXPECT_EQ(engine::ResolveQuality(RenderQuality::Auto, GetParam().device), GetParam().chosen);
    // A level asked for by name is kept whatever the device.
    EXPECT_EQ(engine::ResolveQuality(RenderQuality::Medium, GetParam().device), RenderQuality::Medium);
}

INSTANTIATE_TEST_SUITE_P(Devices, AutoQuality,
                         ::testing::Values(DeviceCase{"llvmpipe (LLVM 15.0.6, 256 bits)", RenderQuality::Low},
                                           DeviceCase{"softpipe", RenderQuality::Low},
                                           DeviceCase{"Google SwiftShader", RenderQuality::Low},
                                           DeviceCase{"Software Rasterizer", RenderQuality::Low},
                                           DeviceCase{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", RenderQuality::High},
                                           DeviceCase{"Mali-G78", RenderQuality::High},
                                           DeviceCase{"", RenderQuality::High}));

TEST(QualityLevels, EachLevelGivesUpNoLessThanTheOneAbove) {
    const engine::QualityProfile low = engine::ProfileOf(RenderQuality::Low);
    const engine::QualityProfile medium = engine::ProfileOf(RenderQuality::Medium);
    const engine::QualityProfile high = engine::ProfileOf(RenderQuality::High);
    EXPECT_EQ(low.msaaSamples, 1) << "Low draws without multisampling";
    EXPECT_LE(low.shadowMapSize, 512);
    EXPECT_GT(low.propDistance, 0.f);
    EXPECT_LE(low.msaaSamples, medium.msaaSamples);
    EXPECT_LE(medium.msaaSamples, high.msaaSamples);
    EXPECT_LT(low.shadowMapSize, medium.shadowMapSize);
    EXPECT_LT(medium.shadowMapSize, high.shadowMapSize);
    EXPECT_LT(low.propDistance, medium.propDistance);
    EXPECT_EQ(high.propDistance, 0.f) << "High draws every prop";
    EXPECT_GT(low.coarseDistance, 0.f);
    EXPECT_LT(low.coarseDistance, medium.coarseDistance);
    EXPECT_EQ(high.coarseDistance, 0.f) << "High draws every round shape in full";
    EXPECT_GT(low.shadowReach, 0.f);
    EXPECT_LT(low.shadowReach, medium.shadowReach);
    EXPECT_EQ(high.shadowReach, 0.f) << "High casts shadows as far as the sun says";
    EXPECT_EQ(high.msaaSamples, 4);
    EXPECT_EQ(high.shadowMapSize, 2048);
}

TEST(QualityNames, ReadInAnyCaseAndRefuseTheRest) {
    for (RenderQuality q : {RenderQuality::Auto, RenderQuality::Low, RenderQuality::Medium, RenderQuality::High})
        EXPECT_EQ(engine::ParseQuality(engine::QualityName(q)), q);
    EXPECT_EQ(engine::ParseQuality("LOW"), RenderQuality::Low);
    EXPECT_FALSE(engine::ParseQuality("ultra"));
    EXPECT_FALSE(engine::ParseQuality(""));
    EXPECT_FALSE(engine::ParseQuality("low "));
}

// A coarse shape stands in for the fine one at the same place and size: the same scale,
// bounds that differ by less than a facet's sag, far fewer triangles.
TEST(CoarseShapes, SameScaleAndBoundsWithFewerTriangles) {
    for (const char* shape : {"sphere", "capsule", "cylinder", "cone"}) {
        const Vec3 size(0.3f, 0.9f, 0.3f);
        const engine::MeshRef fine = engine::MeshLibrary::Get(shape, size);
        const engine::MeshRef coarse = engine::MeshLibrary::GetCoarse(shape, size);
        ASSERT_TRUE(fine && coarse) << shape;
        EXPECT_EQ(coarse.scale, fine.scale) << shape;
        EXPECT_LE(coarse.mesh->TriangleCount() * 2, fine.mesh->TriangleCount()) << shape;
        EXPECT_NEAR(coarse.mesh->boundsRadius, fine.mesh->boundsRadius, 0.1f * fine.mesh->boundsRadius) << shape;
    }
    EXPECT_FALSE(engine::MeshLibrary::GetCoarse("box", Vec3(1)));
    EXPECT_FALSE(engine::MeshLibrary::GetCoarse("capsule", Vec3(0)));
}

class PropDistance : public enginetest::RenderScene {
protected:
    void TearDown() override {
        engine::Renderer::SetDefaultQuality(RenderQuality::High);
        RenderScene::TearDown();
    }
    // A figure: a big body with a small head on it, and a small lamp of its own, `z` metres
    // ahead of the camera.
    void Figure(float z) {
        engine::MeshDrawer* body = AddShape("box", {0, 0, z}, {2.5f, 2.5f, 2.5f}, {1, 0, 0, 1});
        engine::Entity* head = E().CreateObject("head", &body->entity());
        head->transform().SetLocalPosition(Vec3(0, 1.6f, 0));
        auto* mr = head->Add<engine::MeshDrawer>();
        mr->mesh = "sphere";
        mr->size = Vec3(0.5f);
        AddShape("sphere", {3, 0, z}, {0.4f, 0.4f, 0.4f}, {1, 1, 1, 1});
    }
};

struct PropCase {
    RenderQuality quality;
    float z;
    int drawn;  // of the three renderers
};
void PrintTo(const PropCase& c, std::ostream* os) { *os << engine::QualityName(c.quality) << " at " << c.z << " m"; }
class PropDistanceByLevel : public PropDistance, public ::testing::WithParamInterface<PropCase> {};

TEST_P(PropDistanceByLevel, SmallPropsGoBeyondTheLevelsDistanceAndBigThingsStay) {
    engine::Renderer::SetDefaultQuality(GetParam().quality);
    AddCamera();
    Figure(GetParam().z);
    Capture(64, 36);
    EXPECT_EQ(Stats().visibleRenderers, GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PropDistanceByLevel,
    ::testing::Values(PropCase{RenderQuality::High, 20, 3}, PropCase{RenderQuality::High, 400, 3},
                      PropCase{RenderQuality::Medium, 100, 3}, PropCase{RenderQuality::Medium, 200, 1},
                      PropCase{RenderQuality::Low, 20, 3},
                      // Past Low's distance only the body is left: the head goes with the lamp.
                      PropCase{RenderQuality::Low, 100, 1}));

// Fine detail over larger things (a block's window rows): `near` and `far` boxes ahead of
// the camera in one drawer (a mesh large enough to be drawn in pieces), or one library box
// of the given width 100 m ahead.
struct DetailCase {
    RenderQuality quality;
    const char* shape;  // "pair", or "box" with `width`
    float width;
    bool fine;
    std::int64_t triangles;  // drawn (12 a box)
};
void PrintTo(const DetailCase& c, std::ostream* os) {
    *os << engine::QualityName(c.quality) << " " << c.shape << " " << c.width << (c.fine ? " fine" : "");
}
class FineDetail : public PropDistance, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(FineDetail, GoesWhenItsNearestEdgeIsBeyondTheLevelsDistance) {
    const DetailCase& c = GetParam();
    engine::Renderer::SetDefaultQuality(c.quality);
    AddCamera()->clearFlags = engine::CameraClear::SolidColor;  // no sky triangle in the count
    engine::MeshDrawer* mr;
    if (std::string(c.shape) == "pair") {
        auto pair = std::make_shared<engine::Mesh>();
        const auto box = engine::MeshLibrary::Box({4, 4, 1});
        pair->Append(*box, glm::translate(engine::Mat4(1.f), Vec3(0, 0, 30)));
        pair->Append(*box, glm::translate(engine::Mat4(1.f), Vec3(0, 0, 260)));
        mr = E().CreateObject("rows")->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(pair);
    } else {
        mr = AddShape("box", {0, 0, 100}, {c.width, 4, 1}, {1, 1, 1, 1});
    }
    mr->fineDetail = c.fine;
    Capture(64, 36);
    EXPECT_EQ(Stats().triangles, c.triangles);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, FineDetail,
    ::testing::Values(DetailCase{RenderQuality::High, "pair", 0, true, 24}, DetailCase{RenderQuality::Medium, "pair", 0, true, 12},
                      DetailCase{RenderQuality::Low, "pair", 0, true, 12}, DetailCase{RenderQuality::Low, "pair", 0, false, 24},
                      DetailCase{RenderQuality::High, "box", 4, true, 12}, DetailCase{RenderQuality::Low, "box", 4, true, 0},
                      DetailCase{RenderQuality::Low, "box", 4, false, 12},
                      // A long facade stays while its near end is within reach.
                      DetailCase{RenderQuality::Low, "box", 160, true, 12}));

// What goes into the shadow map: at Low round shapes with fewer facets, rounded boxes as
// plain ones, no fine detail, and small props only a little past the shadows' reach; the
// other levels keep the full shapes.
struct ShadowCase {
    RenderQuality quality;
    const char* shape;
    float size;  // largest side; a rounded box is a car body of it
    float z;     // ahead of the camera
    bool fine;
    enum Cast { Full, Rough, None } cast;
};
void PrintTo(const ShadowCase& c, std::ostream* os) {
    *os << engine::QualityName(c.quality) << " " << c.shape << " " << c.size << " at " << c.z << (c.fine ? " fine" : "");
}
class ShadowCasters : public PropDistance, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowCasters, LowCastsRoughShapesAndOnlyNearSmallProps) {
    const ShadowCase& c = GetParam();
    engine::Renderer::SetDefaultQuality(c.quality);
    AddCamera();
    AddSun({50, -35, 0});
    const bool rounded = std::string(c.shape) == "roundedBox";
    const Vec3 size = rounded ? Vec3(c.size * 0.45f, c.size * 0.35f, c.size) : Vec3(c.size);
    engine::MeshDrawer* mr = AddShape(c.shape, {0, 0, c.z}, size, {1, 1, 1, 1});
    mr->rounding = 0.2f;
    mr->fineDetail = c.fine;
    Capture(64, 36);
    std::int64_t expected = 0;
    if (c.cast == ShadowCase::Full) expected = static_cast<std::int64_t>(engine::MeshLibrary::Get(c.shape, size, 0.2f).mesh->TriangleCount());
    if (c.cast == ShadowCase::Rough)
        expected = rounded ? 12 : static_cast<std::int64_t>(engine::MeshLibrary::GetCoarse(c.shape, size).mesh->TriangleCount());
    EXPECT_EQ(Stats().shadowTriangles, expected);
    EXPECT_EQ(Stats().visibleRenderers, 1) << "the caster itself is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ShadowCasters,
    ::testing::Values(ShadowCase{RenderQuality::High, "sphere", 3, 6, false, ShadowCase::Full},
                      ShadowCase{RenderQuality::Low, "sphere", 3, 6, false, ShadowCase::Rough},
                      ShadowCase{RenderQuality::Low, "capsule", 3, 6, false, ShadowCase::Rough},
                      ShadowCase{RenderQuality::High, "roundedBox", 4, 6, false, ShadowCase::Full},
                      ShadowCase{RenderQuality::Medium, "roundedBox", 4, 6, false, ShadowCase::Full},
                      ShadowCase{RenderQuality::Low, "roundedBox", 4, 6, false, ShadowCase::Rough},
                      ShadowCase{RenderQuality::High, "box", 3, 6, true, ShadowCase::Full},
                      ShadowCase{RenderQuality::Low, "box", 3, 6, true, ShadowCase::None},
                      ShadowCase{RenderQuality::Low, "box", 3, 6, false, ShadowCase::Full},
                      // Small props: within Low's reach (40 m and a margin), past it, and at Medium
                      // (whose reach is longer; past 30 m it draws round shapes coarse everywhere).
                      ShadowCase{RenderQuality::Low, "sphere", 0.5f, 30, false, ShadowCase::Rough},
                      ShadowCase{RenderQuality::Low, "sphere", 0.5f, 50, false, ShadowCase::None},
                      ShadowCase{RenderQuality::Medium, "sphere", 0.5f, 50, false, ShadowCase::Rough},
                      ShadowCase{RenderQuality::Medium, "sphere", 0.5f, 20, false, ShadowCase::Full}));

// Low's cheaper shaders (the sky's direction interpolated, its sun worked out only near it,
// colours made linear per corner) draw what the full ones draw: the same sky from the
// zenith to below the horizon, the sun's disc and glow, and a lit face, within a step or two.
TEST_F(PropDistance, LowsCheaperShadersDrawTheSameSkySunAndLitFaces) {
    auto* look = E().CreateObject("Look")->Add<engine::SceneLighting>();
    look->fog = false;
    look->sunDiscSize = 3;
    engine::Light* sun = AddSun({20, 0, 0});
    sun->shadows = false;  // Low's single shadow lookup makes harder edges on purpose
    engine::Camera* cam = AddCamera();
    AddShape("box", {0, -1.5f, 8}, {3, 1, 1}, {0.8f, 0.5f, 0.3f, 1});
    // Looking level along the sun (the horizon across the middle, the box below it), then
    // round at the sun itself.
    engine::Renderer* r = engine::Renderer::Install(E());
    r->SetMsaaSamples(1);  // edges aside, the shaders alone differ
    auto both = [&](engine::Vec3 euler) {
        cam->transform().SetEulerAngles(euler);
        std::vector<engine::Image> pictures;
        for (RenderQuality q : {RenderQuality::High, RenderQuality::Low}) {
            r->SetQuality(q);
            pictures.push_back(Capture(160, 90));
        }
        return pictures;
    };
    for (engine::Vec3 euler : {engine::Vec3(0, 0, 0), engine::Vec3(-20, 180, 0)}) {
        const auto p = both(euler);
        int worst = 0, wx = 0, wy = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x) {
                const int d = enginetest::Distance(enginetest::At(p[0], x, y), enginetest::At(p[1], x, y));
                if (d > worst) worst = d, wx = x, wy = y;
            }
        EXPECT_LE(worst, 3) << "looking at " << euler.x << ", " << euler.y << ": worst at (" << wx << ", " << wy << ") "
                            << enginetest::At(p[0], wx, wy) << " against " << enginetest::At(p[1], wx, wy);
    }
}

TEST_F(PropDistance, AQualitySetOnTheRendererReplacesItsSamplesAndShadowMapUnlessHeld) {
    AddCamera();
    Capture(16, 16);
    engine::Renderer* r = engine::Renderer::Get();
    r->SetQuality(RenderQuality::Low);
    EXPECT_EQ(r->QualityNow(), RenderQuality::Low);
    Capture(16, 16);
    EXPECT_EQ(r->MsaaSamples(), 1);
    r->SetMsaaSamples(2);
    r->SetQuality(RenderQuality::High);
    Capture(16, 16);
    EXPECT_EQ(r->MsaaSamples(), 2) << "samples set by hand hold over a quality";
    r->SetQuality(RenderQuality::Auto);
    EXPECT_NE(r->QualityNow(), RenderQuality::Auto) << "the GL device is known by now";
}

}  // namespace
