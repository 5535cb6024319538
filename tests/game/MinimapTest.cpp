// The minimap's pixels: the hero's marker in the middle pointing where he faces, the
// destination where it lies or held on the rim, north-up and turning with the view, and
// the room it takes on narrow screens.
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OverlayRaster.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/gameplay/Minimap.h"

using engine::Entity;
using engine::Vec2;
using engine::Vec3;
using game::Minimap;

namespace {

// A map 300 px square with its top-left corner at (20, 20) of a 1280x720 canvas, over a
// black screen; the hero and a destination as plain objects (no mission controller).
class MinimapPixels : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::Input>());
        ui = engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
        ui->SetScreenSize(1280, 720);
        Entity* canvas = engine_->CreateObject("Canvas");
        auto* c = canvas->Add<engine::Canvas>();
        c->designSize = {1280, 720};
        c->heightWeight = 1;
        Entity* o = engine_->CreateObject("Minimap", canvas);
        auto* r = o->Add<engine::UiRect>();
        r->anchors.min = r->anchors.max = r->pivot = {0, 1};
        r->offset = {20, -20};
        r->size = {300, 300};
        map = o->Add<Minimap>();
        map->range = 80;  // 150 px from the middle to the rim: 1.875 px a metre
        hero = engine_->CreateObject("Hero");
        goal = engine_->CreateObject("Goal");
        map->hero = hero;
        map->destination = goal;
    }
    void TearDown() override { engine_.reset(); }

    engine::Image Draw() {
        engine_->RunFrames(1);
        engine::OverlayList list;
        ui->BuildOverlay(list, 1280, 720);
        engine::Image img(1280, 720);
        for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
        engine::RasterizeOverlay(list, img);
        return img;
    }
    static bool Is(const engine::Image& img, Vec2 at, const engine::Color& c, int tolerance = 14) {
        const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(at.y) * 1280 + static_cast<std::size_t>(at.x)) * 4];
        return std::abs(p[0] - int(c.r * 255)) <= tolerance && std::abs(p[1] - int(c.g * 255)) <= tolerance &&
               std::abs(p[2] - int(c.b * 255)) <= tolerance;
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::UiSystem* ui = nullptr;
    Minimap* map = nullptr;
    Entity* hero = nullptr;
    Entity* goal = nullptr;
};

constexpr Vec2 kMiddle{170, 170};

struct MarkerCase {
    const char* name;
    bool northUp;
    float heroYaw;   // degrees, 0 facing +z (north)
    Vec3 goal;       // world
    Vec2 goalPixel;  // where its marker shows
    Vec2 heroPixel;  // a point inside the hero's arrow, towards its tip
    friend void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }
};

class MinimapMarkers : public MinimapPixels, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MinimapMarkers, HeroAndDestinationShowWhereTheyShould) {
    const MarkerCase& c = GetParam();
    map->northUp = c.northUp;
    hero->transform().SetPosition({100, 0, 50});
    hero->transform().SetLocalEulerAngles({0, c.heroYaw, 0});
    goal->transform().SetPosition(Vec3(100, 0, 50) + c.goal);
    const engine::Image img = Draw();
    EXPECT_TRUE(Is(img, c.heroPixel, map->heroColor)) << "the hero's marker";
    EXPECT_TRUE(Is(img, c.goalPixel, map->destinationColor)) << "the destination's marker";
    EXPECT_FALSE(Is(img, kMiddle + (kMiddle - c.goalPixel) * 0.5f, map->destinationColor)) << "nothing on the other side";
}

INSTANTIATE_TEST_SUITE_P(Cases, MinimapMarkers,
                         ::testing::Values(
                             // North-up: east is right, north is up, the hero's arrow turns.
                             MarkerCase{"NorthUpEast", true, 0, {40, 0, 0}, {170 + 75, 170}, {170, 164}},
                             MarkerCase{"NorthUpNorth", true, 90, {0, 0, 40}, {170, 170 - 75}, {176, 170}},
                             MarkerCase{"NorthUpSouthWest", true, 180, {-20, 0, -30}, {170 - 37.5f, 170 + 56.25f}, {170, 176}},
                             // Off the map: held on the rim, 9 px in, along the line from the middle.
                             MarkerCase{"NorthUpFarEastOnTheRim", true, 0, {1000, 0, 0}, {320 - 9, 170}, {170, 164}},
                             MarkerCase{"NorthUpFarNorthEastInTheCorner", true, 0, {900, 0, 900}, {320 - 9, 20 + 9}, {170, 164}},
                             // Turning with the view (no camera: the hero's own facing): ahead is up.
                             MarkerCase{"TurningAhead", false, 90, {40, 0, 0}, {170, 170 - 75}, {170, 164}},
                             MarkerCase{"TurningLeftIsNorth", false, 90, {0, 0, 40}, {170 - 75, 170}, {170, 164}},
                             MarkerCase{"TurningFarBehindOnTheRim", false, 90, {-1000, 0, 0}, {170, 320 - 9}, {170, 164}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MinimapPixels, ZoomFollowsInGameTimeAndStandsStillUnderAFreeze) {
    map->zoomTime = 0.1f;
    hero->transform().SetPosition({0, 0, 0});
    engine_->RunFrames(2);
    EXPECT_NEAR(map->Range(), 80, 0.5f);
    // A wider view wanted (as speed would ask for) while the game stands frozen: nothing moves.
    map->range = 150;
    engine_->SetTimeScale(0);
    engine_->RunFrames(30);
    EXPECT_NEAR(map->Range(), 80, 0.5f);
    // Time runs again: the map zooms out to it.
    engine_->SetTimeScale(1);
    engine_->RunFrames(60);
    EXPECT_NEAR(map->Range(), 150, 1.f);
}

struct RoomCase {
    int screenWidth;
    float side;  // pixels the map takes; 0: not drawn
    friend void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.screenWidth << " px wide"; }
};

class MinimapRoom : public MinimapPixels, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(MinimapRoom, ShrinksBesideTheButtonsAndGoesBelowItsLeast) {
    // The screen keeps its height (the canvas scales with it): only the width changes.
    ui->SetScreenSize(GetParam().screenWidth, 720);
    const engine::ScreenRect r = map->MapRect({20, 20, 300, 300}, 1);
    EXPECT_FLOAT_EQ(r.width, GetParam().side);
    EXPECT_FLOAT_EQ(r.height, GetParam().side);
    EXPECT_FLOAT_EQ(r.x, 20);
    EXPECT_FLOAT_EQ(r.y, 20);
}

INSTANTIATE_TEST_SUITE_P(Widths, MinimapRoom,
                         ::testing::Values(RoomCase{1280, 300}, RoomCase{880, 300}, RoomCase{800, 220}, RoomCase{730, 150},
                                           RoomCase{700, 0}));

}  // namespace
