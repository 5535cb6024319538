// Pictures on disk, the procedural meshes, particle simulation and the content names of the
// render components. No GL needed.
#include <gtest/gtest.h>

#include <fstream>

#include "RenderTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleEffect.h"

namespace enginetest {
namespace {

using engine::Image;
using engine::Vec3;

// Checks the render side's data without a window: pictures written and read back, library meshes
// measured triangle by triangle, a scene built from JSON, and particle effects stepped frame by
// frame. The tests share the fixture's temporary content folder and its engine, so a file written
// under the content root can be loaded again by its relative path. Mesh tests read vertices and
// indices directly, while particle tests advance time only through frames and then look at the
// surviving particles. The seed test drops the fixture's engine and runs private ones instead.
class RenderAssetsTest : public RenderScene {};

TEST_F(RenderAssetsTest, PngRoundTripKeepsEveryPixel) {
    Image img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = img.Pixel(x, y);
            // Red and alpha change with x and green with y, so swapped rows, columns or channels
            // show up. Alpha runs 255, 155, 55, which also shows that partly transparent pixels
            // keep their values.
            p[0] = static_cast<std::uint8_t>(x * 80);
            p[1] = static_cast<std::uint8_t>(y * 200);
            p[2] = 7;
            p[3] = static_cast<std::uint8_t>(255 - x * 100);
        }
    const auto file = content.Root() / "sprites" / "round.png";
    // WritePng does not create missing folders (the last check of the inconsistent picture test
    // relies on that), so the folder has to exist first.
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(img.WritePng(file, &error)) << error;
    // A finished write must leave no .part file beside the picture.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    auto back = Image::LoadPng(file, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, img.rgba);
    EXPECT_EQ(back->name, "round.png");
    // Through the engine, by path in the content folder, cached.
    auto asset = E().LoadAsset<Image>("sprites/round.png", &error);
    ASSERT_TRUE(asset) << error;
    EXPECT_EQ(asset->rgba, img.rgba);
    // This compares the pointers, not the pixels: a second load of the same path must hand back
    // the very same object.
    EXPECT_EQ(E().LoadAsset<Image>("sprites/round.png"), asset);
}

TEST_F(RenderAssetsTest, BadPicturesGiveErrorsNamingTheFile) {
    content.Write("sprites/empty.png", "");
    content.Write("sprites/text.png", "this is not a picture");
    std::string bytes = "\x89PNG\r\n\x1a\n";  // a PNG signature, then nothing
    content.Write("sprites/cut.png", bytes);
    struct Case {
        const char* path;
        const char* says;
    };
    for (const Case& c : {Case{"sprites/missing.png", "cannot open"}, Case{"sprites/empty.png", "empty"},
                          Case{"sprites/text.png", "not a PNG"}, Case{"sprites/cut.png", "PNG"}}) {
        std::string error;
        EXPECT_EQ(E().LoadAsset<Image>(c.path, &error), nullptr) << c.path;
        // Only the bare file name is looked for, so the message is free to give a longer path
        // around it.
        EXPECT_NE(error.find(std::filesystem::path(c.path).filename().string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(RenderAssetsTest, WritingAnInconsistentPictureFailsWithoutAFile) {
    // The size claims 4 by 4 pixels of four bytes, 64 bytes in all, while rgba is empty. The
    // writer has to notice this before it creates anything at the target path.
    Image img;
    img.width = 4;
    img.height = 4;  // no pixels
    std::string error;
    const auto file = content.Root() / "bad.png";
    EXPECT_FALSE(img.WritePng(file, &error));
    EXPECT_NE(error.find("bad.png"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(file));
    // This picture is consistent, so the failure comes from the folder that does not exist.
    EXPECT_FALSE(Image(2, 2).WritePng(content.Root() / "no-such-dir" / "x.png", &error));
}

TEST_F(RenderAssetsTest, LibraryShapesHaveTheAskedSizeAndFaceOutwards) {
    struct Case {
        const char* shape;
        Vec3 size;
        Vec3 extent;  // expected bounds after the scale
    };
    const Case cases[] = {
        {"box", {2, 3, 4}, {2, 3, 4}},
        {"roundedBox", {2, 1, 1}, {2, 1, 1}},
        {"sphere", {2, 2, 2}, {2, 2, 2}},
        {"cylinder", {1, 3, 1}, {1, 3, 1}},
        {"capsule", {1, 3, 1}, {1, 3, 1}},
        {"capsule", {2, 1, 2}, {2, 2, 2}},  // never shorter than it is wide
        {"cone", {2, 1, 2}, {2, 1, 2}},
        {"plane", {10, 5, 4}, {10, 0, 4}},
        {"arrow", {1, 0.2f, 2}, {1, 0.2f, 2}},
    };
    for (const Case& c : cases) {
        // A MeshRef pairs a mesh, which may be shared, with the scale that brings it to the asked
        // size. Bounds therefore mean nothing until multiplied by ref.scale, as the extent below
        // does.
        const engine::MeshRef ref = engine::MeshLibrary::Get(c.shape, c.size, 0.2f);
        ASSERT_TRUE(ref) << c.shape;
        const engine::Mesh& m = *ref.mesh;
        const Vec3 extent = (m.boundsMax - m.boundsMin) * ref.scale;
        EXPECT_NEAR(glm::length(extent - c.extent), 0, 2e-2f) << c.shape << " " << c.size.x << "," << c.size.y;
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Every triangle faces away from the centre (all the shapes are convex but the
        // arrow, whose parts are), and every normal points the same way as its face.
        double outward = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size()) << c.shape;
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& d = m.vertices[m.indices[i + 2]];
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise, and its length is twice the triangle's area.
            const Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            // A triangle squeezed to no area has no direction to test.
            if (glm::length(n) < 1e-9f) continue;
            // On rounded shapes the corner normals differ from the face normal, so their sum is
            // compared and only has to lie on the same side.
            EXPECT_GE(glm::dot(n, a.normal + b.normal + d.normal), 0) << c.shape << " triangle " << i / 3;
            // Despite its name, outward counts triangles that face inwards, so it must stay 0. The
            // plane is left out because its centre lies in its own surface: the dot product would
            // be about zero and rounding could pick the sign.
            if (std::string(c.shape) != "arrow" && std::string(c.shape) != "plane")
                outward += glm::dot(n, (a.position + b.position + d.position) / 3.f - m.boundsCenter) < 0 ? 1 : 0;
        }
        EXPECT_EQ(outward, 0) << c.shape << ": triangles facing inwards";
    }
    // An unknown shape gives a reference that tests false, which callers must check before using
    // its mesh.
    EXPECT_FALSE(engine::MeshLibrary::Get("teapot", {1, 1, 1}));
}

TEST_F(RenderAssetsTest, ScalableShapesShareOneMeshAndRoundedOnesShareByProportion) {
    using engine::MeshLibrary;
    // Any box is one mesh stretched by its scale, so even different proportions share it.
    EXPECT_EQ(MeshLibrary::Get("box", {1, 2, 3}).mesh, MeshLibrary::Get("box", {7, 1, 1}).mesh);
    // Uneven stretching would distort round edges, so a rounded mesh is shared only when size and
    // rounding grow together: here everything doubles, from 1, 2, 1 with 0.1 to 2, 4, 2 with 0.2.
    // The 1, 3, 1 box below has other proportions and needs its own mesh.
    EXPECT_EQ(MeshLibrary::Get("roundedBox", {1, 2, 1}, 0.1f).mesh, MeshLibrary::Get("roundedBox", {2, 4, 2}, 0.2f).mesh);
    EXPECT_NE(MeshLibrary::Get("roundedBox", {1, 2, 1}, 0.1f).mesh, MeshLibrary::Get("roundedBox", {1, 3, 1}, 0.1f).mesh);
}

TEST_F(RenderAssetsTest, AppendedMeshesKeepTheirColoursAndPlacement) {
    engine::Mesh merged;
    auto box = engine::MeshLibrary::Box();
    box->SetColor({1, 0, 0, 1});
    // The last argument tints the vertex colours by multiplying: red 1 * 1, green 0 * 0.5 and blue
    // 0 * 1 leave the box red, whereas replacing the colour would give 1, 0.5, 1.
    merged.Append(*box, glm::translate(engine::Mat4(1.f), Vec3(5, 0, 0)), {1, 0.5f, 1, 1});
    // A negative scale on one axis turns the winding round, so Append has to swap the corner order
    // to keep the faces in line with their normals.
    merged.Append(*box, glm::scale(engine::Mat4(1.f), Vec3(-1, 1, 1)));  // mirrored: still facing out
    EXPECT_EQ(merged.vertices.size(), box->vertices.size() * 2);
    // The box reaches 0.5 from its centre, so the copy moved by 5 ends at 5.5; the mirrored copy
    // stays around the origin.
    EXPECT_NEAR(merged.boundsMax.x, 5.5f, 1e-5f);
    EXPECT_EQ(merged.vertices[0].color, (engine::Color{1, 0, 0, 1}));
    // Starting after the first copy's indices visits the mirrored copy alone. Its indices must
    // also have been shifted past the first copy's vertices.
    for (std::size_t i = box->indices.size(); i < merged.indices.size(); i += 3) {
        const auto& a = merged.vertices[merged.indices[i]];
        const auto& b = merged.vertices[merged.indices[i + 1]];
        const auto& c = merged.vertices[merged.indices[i + 2]];
        EXPECT_GT(glm::dot(glm::cross(b.position - a.position, c.position - a.position), a.normal), 0);
    }
}

TEST_F(RenderAssetsTest, ComponentsLoadFromContentWithTheirFields) {
    ASSERT_TRUE(E().LoadSceneFromJson("Look", R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "components": [
            {"type": "Camera", "fieldOfView": 45, "orthographic": true, "orthographicSize": 7,
             "nearClipPlane": 0.5, "farClipPlane": 300, "clearFlags": 1, "backgroundColor": "#ff0000", "cullingMask": 3}]},
        {"name": "Crate", "components": [
            {"type": "MeshDrawer", "mesh": "roundedBox", "size": [1, 2, 3], "rounding": 0.3, "color": "#00ff00",
             "emissive": "#101010", "castShadows": false, "receiveShadows": false}]},
        {"name": "Sun", "components": [{"type": "Light", "intensity": 0.5, "shadows": false, "color": "#ffeedd"}]},
        {"name": "Settings", "components": [
            {"type": "SceneLighting", "fog": false, "fogStart": 5, "fogEnd": 50, "skyTopColor": "#0000ff",
             "ambientColor": "#808080"}]},
        {"name": "Smoke", "components": [{"type": "ParticleEffect", "preset": "fire", "emissionRate": 5}]}]})",
                                      "scenes/Look.json"))
        << E().LastLoadError();
    auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView, 45);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->orthographicSize, 7);
    EXPECT_EQ(cam->farClipPlane, 300);
    // The content gives the clear mode as a number, and 1 has to arrive as SolidColor.
    EXPECT_EQ(cam->clearFlags, engine::CameraClear::SolidColor);
    EXPECT_EQ(cam->cullingMask, 3);
    auto* mr = E().Find("Crate")->Get<engine::MeshDrawer>();
    EXPECT_EQ(mr->mesh, "roundedBox");
    EXPECT_EQ(mr->size, Vec3(1, 2, 3));
    EXPECT_FALSE(mr->castShadows);
    // A colour written with six hex digits has no alpha, which then reads as 1.
    EXPECT_EQ(mr->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(engine::Light::Sun(E())->intensity, 0.5f);
    const auto& look = engine::SceneLighting::Active(E());
    EXPECT_FALSE(look.fog);
    EXPECT_EQ(look.fogEnd, 50);
    auto* fx = E().Find("Smoke")->Get<engine::ParticleEffect>();
    EXPECT_EQ(fx->emissionRate, 5) << "the content's value wins over the preset";
    EXPECT_FLOAT_EQ(fx->Settings().emissionRate, 5);
    EXPECT_FLOAT_EQ(fx->Settings().lifetime, 0.75f) << "unset fields take the fire preset's";
    EXPECT_TRUE(fx->Settings().additive);
}

TEST_F(RenderAssetsTest, UnknownMeshNameIsLoggedOnceWithTheObject) {
    AddCamera();
    auto* mr = AddShape("teapot", {0, 0, 5}, {1, 1, 1}, {1, 1, 1, 1});
    // The name is set before the first Resolved call, since that call writes the log line that
    // must carry it.
    mr->entity().name = "Kettle";
    EXPECT_FALSE(mr->Resolved());
    // Asked again on purpose: the answer stays false but must not add a second log line.
    EXPECT_FALSE(mr->Resolved());
    std::size_t count = 0;
    for (const auto& line : engine::Log::Lines()) count += line.text.find("Kettle") != std::string::npos;
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(engine::Log::Contains("unknown mesh 'teapot'"));
    // A failed lookup is not final: changing the name makes the next call look again.
    mr->mesh = "box";
    EXPECT_TRUE(mr->Resolved());
}

TEST_F(RenderAssetsTest, RenderSettingsDefaultWithoutAComponent) {
    const auto& look = engine::SceneLighting::Active(E());
    EXPECT_TRUE(look.fog);
    EXPECT_LT(look.fogStart, look.fogEnd);
}

// Runs a smoke effect for a while in a fresh engine with the given seed.
std::vector<Vec3> SmokeAfter(std::uint64_t seed, int frames, enginetest::TempContent& content) {
    engine::EngineConfig config;
    config.seed = seed;
    config.contentDir = content.Root();
    engine::Engine e(config);
    engine::Entity* o = e.CreateObject("Smoke");
    o->Add<engine::ParticleEffect>()->preset = "smoke";
    e.RunFrames(frames);
    std::vector<Vec3> out;
    // The positions are copied out because the engine, and the particles with it, ends with this
    // function.
    for (const auto& p : o->Get<engine::ParticleEffect>()->Particles()) out.push_back(p.position);
    return out;
}

TEST_F(RenderAssetsTest, ParticlesAreTheSameForTheSameSeed) {
    // With the fixture's engine gone, each run below has the only live engine, as SmokeAfter
    // destroys its own before returning.
    engine_.reset();
    const auto a = SmokeAfter(7, 60, content), b = SmokeAfter(7, 60, content), c = SmokeAfter(8, 60, content);
    // Two empty lists would compare equal and prove nothing, so some particles are required first.
    ASSERT_GT(a.size(), 5u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(RenderAssetsTest, ParticlesRiseAgeAndDieAndOneShotsEnd) {
    engine::Entity* o = E().CreateObject("Smoke");
    auto* fx = o->Add<engine::ParticleEffect>();
    Frames(60);  // one second of smoke at 10 a second
    EXPECT_NEAR(static_cast<double>(fx->Particles().size()), 10, 2);
    for (const auto& p : fx->Particles()) EXPECT_GT(p.position.y, -0.3f) << "smoke goes up";
    // Stop ends the emission but lets existing particles live out their time; the effect counts as
    // alive until the last is gone.
    fx->Stop();
    Frames(240);  // longer than any particle lives
    EXPECT_TRUE(fx->Particles().empty());
    EXPECT_FALSE(fx->IsAlive());

    auto* flash = E().CreateObject("Flash")->Add<engine::ParticleEffect>();
    flash->preset = "explosion";  // picked after the effect went live: the burst still comes
    Frames(1);
    EXPECT_FALSE(flash->Settings().looping);
    EXPECT_GE(flash->Particles().size(), 20u) << "the burst comes at once";
    // A burst that does not loop ends by itself, without a call to Stop.
    Frames(120);
    EXPECT_FALSE(flash->IsAlive());
    // Deactivated effects vanish at once (a repaired car stops smoking).
    fx->Play();
    // Ten frames at ten particles a second give about one or two, so there is something for the
    // deactivation to clear.
    Frames(10);
    o->SetLive(false);
    EXPECT_TRUE(fx->Particles().empty());
}

TEST_F(RenderAssetsTest, TimeScaleZeroFreezesParticles) {
    auto* fx = E().CreateObject("Fire")->Add<engine::ParticleEffect>();
    fx->preset = "fire";
    Frames(20);
    const auto before = fx->Particles().size();
    E().SetTimeScale(0);
    // Twenty more frames with time stopped must neither add particles nor age them out, so the
    // count holds.
    Frames(20);
    EXPECT_EQ(fx->Particles().size(), before);
}

TEST_F(RenderAssetsTest, UnknownParticlePresetIsLogged) {
    auto* o = E().CreateObject("Fx");
    // The entity is switched off while the component is added, so the effect first goes live with
    // the unknown preset already in place.
    o->SetLive(false);
    o->Add<engine::ParticleEffect>()->preset = "glitter";
    o->SetLive(true);
    Frames(2);
    EXPECT_TRUE(engine::Log::Contains("unknown preset 'glitter'"));
}

}  // namespace
}  // namespace enginetest
