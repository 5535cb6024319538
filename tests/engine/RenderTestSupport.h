/*
 * Lets a renderer test build a small world, draw it to an image in memory and compare single
 * pixels with expected colours. A test fills the world through the Add methods and PlainSky, then
 * calls Capture, reads pixels with At and holds them against ToRgb of the wanted colour, with
 * Distance as the tolerance. Stats is read after a Capture, since it returns the renderer's last
 * figures.
 */
#pragma once
// Small scenes for the renderer's tests: a camera, shapes, a sun, and pictures taken through
// the hidden software-GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "EngineFixture.h"
#include "engine/core/Entity.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Renderer.h"

namespace enginetest {

struct Rgb {
    int r, g, b;
};

inline Rgb At(const engine::Image& image, int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

// The largest difference of a single channel, not a sum, so one tolerance bounds all three: (10,
// 20, 30) against (12, 15, 30) gives 5.
inline int Distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Rounds instead of truncating, so 0.5 becomes 128. Nothing is clamped: a component above 1 gives
// a value above 255, which no byte of an image can match.
inline Rgb ToRgb(engine::Color c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

// googletest prints an Rgb through this when an expectation on one fails.
inline ::std::ostream& operator<<(::std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class RenderScene : public EngineTest {
protected:
    engine::Camera* AddCamera(engine::Vec3 position = {0, 0, 0}, engine::Vec3 euler = {0, 0, 0},
                              const char* tag = "MainCamera") {
        engine::Entity* o = E().CreateObject("Camera");
        o->tag = tag;
        o->transform().SetPosition(position);
        o->transform().SetEulerAngles(euler);
        return o->Add<engine::Camera>();
    }
    // The mesh name serves twice, as the name of the entity and as the mesh to draw.
    engine::MeshDrawer* AddShape(const char* mesh, engine::Vec3 position, engine::Vec3 size, engine::Color color) {
        engine::Entity* o = E().CreateObject(mesh);
        o->transform().SetPosition(position);
        auto* mr = o->Add<engine::MeshDrawer>();
        mr->mesh = mesh;
        mr->size = size;
        mr->color = color;
        return mr;
    }
    engine::Light* AddSun(engine::Vec3 euler) {
        engine::Entity* o = E().CreateObject("Sun");
        o->transform().SetEulerAngles(euler);
        return o->Add<engine::Light>();
    }
    // A sky of one colour, no fog: pixels that show the sky read exactly `c`.
    engine::SceneLighting* PlainSky(engine::Color c) {
        auto* rs = E().CreateObject("Look")->Add<engine::SceneLighting>();
        rs->skyTopColor = rs->skyHorizonColor = rs->skyBottomColor = c;
        rs->fog = false;
        rs->sunDiscSize = 0;
        return rs;
    }
    // A failed capture is reported without ending the test, because ASSERT macros cannot be used
    // in a function that returns a value. The caller then goes on with whatever image holds.
    engine::Image Capture(int w = 160, int h = 90) {
        engine::Image image;
        std::string error;
        EXPECT_TRUE(engine::Renderer::CaptureImage(E(), image, w, h, &error))
            << "headless rendering failed (is Mesa's software GL, libgl1-mesa-dri, installed?): " << error;
        return image;
    }
    const engine::RenderStats& Stats() { return engine::Renderer::Get()->LastStats(); }
};

}  // namespace enginetest
