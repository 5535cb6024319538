// The hero from its third-person camera in a small street, aiming the rifle at an enemy,
// with the crosshair over the aimed point, just as a shot goes off. The picture goes to
// $QW_CHARACTER_SHOT when that is set (the docs' picture is made so), else to the temp
// folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CharacterFixture.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "packages/character/CharacterIK.h"
#include "packages/character/Inventory.h"
#include "packages/character/Queries.h"
#include "packages/character/ShootableWeapon.h"

namespace chartest {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Builds a small street out of primitive meshes, aims the hero at an enemy through the
// third-person camera, fires one shot and renders the result. The helpers split the scenery into
// solid blocks, which rays and bodies meet, and plain decoration, which is only drawn. The test
// runs in a fixed order: scenery and crosshair, characters and camera, aiming until the view
// settles, the shot, then the capture. It checks the aim and the hit in the world first, and last
// the crosshair in the rendered pixels.
class character_Screenshot : public CharacterTest {
protected:
    // A shape to look at, solid to rays and bodies.
    engine::Entity* Block(const char* name, Vec3 centre, Vec3 size, Color color, const char* mesh = "box",
                              float rounding = 0.05f) {
        engine::Entity* o = Box(name, centre, size);
        auto* mr = o->Add<engine::MeshDrawer>();
        mr->mesh = mesh;
        mr->size = size;
        mr->color = color;
        mr->rounding = rounding;
        return o;
    }
    engine::MeshDrawer* Decor(const char* name, Vec3 centre, Vec3 size, Color color, const char* mesh = "box") {
        // Made without Box, so it gets a mesh but no collider here. Use Block for whatever the aim
        // ray or a character has to meet.
        engine::Entity* o = E().CreateObject(name);
        o->transform().SetPosition(centre);
        auto* mr = o->Add<engine::MeshDrawer>();
        mr->mesh = mesh;
        mr->size = size;
        mr->color = color;
        return mr;
    }
    void Building(Vec3 at, Vec3 size, Color wall, Color window) {
        // The position given is the middle of the building's foot, so the box is raised by half
        // its height to stand on that point.
        Block("Building", at + Vec3(0, size.y * 0.5f, 0), size, wall);
        // Rows of windows on the side that faces the street (-X or +X).
        const float face = at.x < 0 ? at.x + size.x * 0.5f + 0.01f : at.x - size.x * 0.5f - 0.01f;
        // The window panes sit 1 cm outside the wall so that they are not buried in it: at x = -11
        // with a width of 10 the face is at -5.99. A height of 11 gives rows at 1.8, 4.4, 7.0 and
        // 9.6, since the next would pass the limit of 10.2.
        for (float y = 1.8f; y < size.y - 0.8f; y += 2.6f)
            for (float z = at.z - size.z * 0.5f + 1.2f; z < at.z + size.z * 0.5f - 0.8f; z += 2.2f)
                Decor("Window", {face, y, z}, {0.04f, 1.3f, 1.1f}, window)->emissive = {0.05f, 0.06f, 0.08f, 1};
    }
    // A crosshair of four bars round the centre with a dark edge, and a dot.
    void Crosshair() {
        engine::Entity* root = E().CreateObject("HUD");
        // The same size as the captured picture, so one canvas unit is one pixel there and the
        // pixel check at the end can use the bar offsets directly.
        root->Add<engine::Canvas>()->designSize = {1280, 720};
        auto bar = [&](Vec2 pos, Vec2 size, Color c) {
            engine::Entity* o = E().CreateObject("Crosshair", root);
            auto* r = o->Add<engine::UiRect>();
            r->offset = pos;
            r->size = size;
            auto* img = o->Add<engine::UiImage>();
            img->color = c;
            img->cornerRadius = std::min(size.x, size.y) * 0.5f;
            img->takesPointer = false;
        };
        const Color edge{0.05f, 0.05f, 0.05f, 0.55f}, white{1, 1, 1, 0.95f};
        // The dark pass comes first and is 3 units larger, so it shows as a rim of 1.5 on each
        // side once the white pass lies over it. With the passes swapped the dark bars would cover
        // the white ones.
        for (int pass = 0; pass < 2; ++pass) {
            const float grow = pass == 0 ? 3 : 0;
            const Color c = pass == 0 ? edge : white;
            bar({0, 17}, {3 + grow, 14 + grow}, c);
            bar({0, -17}, {3 + grow, 14 + grow}, c);
            bar({17, 0}, {14 + grow, 3 + grow}, c);
            bar({-17, 0}, {14 + grow, 3 + grow}, c);
            bar({0, 0}, {3 + grow, 3 + grow}, c);
        }
    }
};

TEST_F(character_Screenshot, HeroAimsWithTheCrosshairOverTheAimedPoint) {
    // ---- the street -----------------------------------------------------------------------
    auto* look = E().CreateObject("Look")->Add<engine::SceneLighting>();
    look->fogStart = 40;
    look->fogEnd = 220;
    E().CreateObject("Sun")->Add<engine::Light>()->transform().SetEulerAngles({48, -35, 0});
    // Its top is at y = 0, from -0.5 plus half the thickness of 1, which is the height the
    // characters are spawned at.
    Block("Ground", {0, -0.5f, 0}, {200, 1, 200}, {0.55f, 0.56f, 0.55f, 1});
    // The flat layers are stacked by height: the road's top is at 0.01, and the lane strips,
    // centred at 0.012, reach 0.017 and so stay visible above it.
    Decor("Road", {0, 0.005f, 20}, {9, 0.01f, 200}, {0.23f, 0.24f, 0.26f, 1});
    for (float z = -10; z < 80; z += 6) Decor("Lane", {0, 0.012f, z}, {0.18f, 0.01f, 2.6f}, {0.92f, 0.9f, 0.78f, 1});
    Decor("Kerb", {-4.6f, 0.08f, 20}, {0.3f, 0.16f, 200}, {0.72f, 0.72f, 0.7f, 1});
    Decor("Kerb", {4.6f, 0.08f, 20}, {0.3f, 0.16f, 200}, {0.72f, 0.72f, 0.7f, 1});
    Building({-11, 0, 12}, {10, 11, 14}, {0.86f, 0.78f, 0.64f, 1}, {0.32f, 0.42f, 0.52f, 1});
    Building({-11, 0, 32}, {10, 16, 16}, {0.62f, 0.66f, 0.72f, 1}, {0.28f, 0.36f, 0.46f, 1});
    Building({11.5f, 0, 16}, {10, 8, 18}, {0.74f, 0.46f, 0.38f, 1}, {0.3f, 0.38f, 0.48f, 1});
    Building({12, 0, 38}, {10, 20, 18}, {0.9f, 0.88f, 0.82f, 1}, {0.3f, 0.4f, 0.5f, 1});
    Block("Crate", {3.4f, 0.45f, 6.5f}, {0.9f, 0.9f, 0.9f}, {0.62f, 0.45f, 0.26f, 1}, "roundedBox");
    Block("Crate", {3.5f, 1.25f, 6.6f}, {0.7f, 0.7f, 0.7f}, {0.58f, 0.42f, 0.24f, 1}, "roundedBox");
    Block("Barrier", {-2.2f, 0.45f, 9}, {2.4f, 0.9f, 0.5f}, {0.85f, 0.3f, 0.2f, 1}, "roundedBox");
    Block("Car", {-2.6f, 0.75f, 20}, {2.0f, 1.2f, 4.4f}, {0.2f, 0.45f, 0.75f, 1}, "roundedBox", 0.3f);
    Decor("CarTop", {-2.6f, 1.6f, 19.8f}, {1.7f, 0.6f, 2.2f}, {0.15f, 0.22f, 0.3f, 1}, "roundedBox");
    for (float z : {4.f, 14.f, 24.f}) {
        Decor("Pole", {5.2f, 2.2f, z}, {0.12f, 4.4f, 0.12f}, {0.3f, 0.32f, 0.34f, 1}, "cylinder");
        Decor("Lamp", {4.7f, 4.4f, z}, {0.9f, 0.12f, 0.3f}, {0.3f, 0.32f, 0.34f, 1});
    }
    Crosshair();

    // ---- the characters -------------------------------------------------------------------
    engine::Entity* hero = Hero({0.6f, 0, 0}, 10);
    engine::Entity* enemy = Spawn("Characters/Enemy", {2.2f, 0, 10.5f}, 195);
    engine::Entity* other = Spawn("Characters/EnemyPistol", {-5.5f, 0, 17}, 160);
    // Stops the test here if a spawn failed, because everything below dereferences these pointers.
    ASSERT_TRUE(hero && enemy && other);
    auto* cam = Rig(hero);
    Frames(30);
    Controller(hero)->SetAim(true);
    // The crosshair onto the enemy's chest, fine-tuned once the aiming camera has settled.
    for (int i = 0; i < 4; ++i) {
        // Read again in each round because the camera's position can change with its look and with
        // aiming, which makes the previous angles slightly off.
        const Vec3 chest = enemy->transform().position() + Vec3(0, 1.3f, 0);
        const Vec3 to = chest - cam->transform().position();
        // Yaw 0 looks along +Z, hence atan2(x, z), and a positive pitch looks down, hence the
        // minus on y. A point 2 to the right and 10 ahead gives a yaw of about 11.3 degrees.
        cam->SetLook(glm::degrees(std::atan2(to.x, to.z)), glm::degrees(std::asin(-to.y / glm::length(to))));
        Seconds(0.8f);
    }
    ASSERT_TRUE(cam->AimHitSomething());
    bool onEnemy = false;
    // The aimed point lies on a surface, so a sphere of 5 cm round it picks up the collider that
    // was hit. One collider belonging to the enemy among those found is enough.
    for (engine::Collider* c : engine::Physics::OverlapSphere(cam->AimPoint(), 0.05f))
        onEnemy = onEnemy || character::BelongsTo(*c, enemy);
    EXPECT_TRUE(onEnemy) << "the crosshair is over the enemy";

    // The shot: it lands on the aimed point.
    auto* rifle = dynamic_cast<character::ShootableWeapon*>(hero->Get<character::Inventory>()->CurrentWeapon());
    // The cast gives null when the current weapon is of another kind or there is none.
    ASSERT_NE(rifle, nullptr);
    // Without random spread the shot can be compared with the aimed point to within 0.3 m.
    rifle->spread = 0;
    rifle->tracerTime = 1;  // still in the picture a frame later
    rifle->FireOneShot();
    EXPECT_EQ(rifle->lastHitObject.Get(), enemy);
    EXPECT_LT(glm::length(rifle->lastShotEnd - cam->AimPoint()), 0.3f);
    Frames(2);  // the flash and the sparks under way

    const char* env = std::getenv("QW_CHARACTER_SHOT");
    // A variable that is set but empty counts as not set, so the picture then goes to the temp
    // folder.
    const std::filesystem::path png = env && *env ? std::filesystem::path(env)
                                                  : std::filesystem::temp_directory_path() / "qw-character-aim.png";
    std::string error;
    ASSERT_TRUE(engine::Renderer::CaptureFrame(E(), png, 1280, 720, &error)) << error;
    engine::Image img;
    // A second render of the same scene, this time into memory, so the pixels can be read without
    // loading the file again.
    ASSERT_TRUE(engine::Renderer::CaptureImage(E(), img, 1280, 720, &error)) << error;
    // The crosshair's white bars round the centre.
    const std::uint8_t* bar = img.Pixel(640, 360 - 17);
    // Row 343 is the middle of a white bar, 17 from the centre at row 360. The edge colour beneath
    // is nearly black, so a missing white pass or a wrong draw order fails here.
    EXPECT_GT(bar[0], 200);
    EXPECT_GT(bar[1], 200);
    EXPECT_GT(bar[2], 200);
}

}  // namespace
}  // namespace chartest
