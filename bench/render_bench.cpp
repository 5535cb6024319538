// Frame cost of the renderer on the software GL the tests and screenshots use.
//   render_bench                      the benchmarks
//   render_bench --sample FILE.png    writes the sample scene's picture and exits
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/RenderCounters.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Renderer.h"

namespace {

engine::Entity* AddCamera(engine::Engine& e, engine::Vec3 pos, engine::Vec3 euler) {
    engine::Entity* cam = e.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(pos);
    cam->transform().SetEulerAngles(euler);
    cam->Add<engine::Camera>();
    return cam;
}

void AddSun(engine::Engine& e, engine::Vec3 euler) {
    engine::Entity* sun = e.CreateObject("Sun");
    sun->transform().SetEulerAngles(euler);
    sun->Add<engine::Light>();
}

// Builds one entity named after its mesh and returns its MeshDrawer, so callers can go on to set
// rounding, castShadows or a custom mesh. The yaw is in degrees about the vertical axis.
engine::MeshDrawer* AddShape(engine::Engine& e, const char* mesh, engine::Vec3 pos, engine::Vec3 size,
                               engine::Color color, float yaw = 0) {
    engine::Entity* o = e.CreateObject(mesh);
    o->transform().SetPosition(pos);
    o->transform().SetEulerAngles({0, yaw, 0});
    auto* mr = o->Add<engine::MeshDrawer>();
    mr->mesh = mesh;
    mr->size = size;
    mr->color = color;
    return mr;
}

// Unpacks 0xRRGGBB into channels from 0 to 1 with alpha 1; bits above the low 24 are masked off.
// 0x8fc46a gives 143/255, 196/255 and 106/255, about 0.56, 0.77 and 0.42.
engine::Color Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 255) / 255.f, static_cast<float>((rgb >> 8) & 255) / 255.f,
            static_cast<float>(rgb & 255) / 255.f, 1};
}

// A city block of 5,000 boxes in 20 distinct meshes: flat-roofed blocks of 20 proportions
// (each its own mesh, as generated scenery would be), or rounded boxes of 20 proportions.
void BuildCity(engine::Engine& e, bool rounded) {
    AddCamera(e, {0, 30, -70}, {22, 0, 0});
    AddSun(e, {50, -35, 0});
    AddShape(e, "plane", {0, 0, 0}, {400, 1, 400}, Hex(0x8fc46a));
    std::shared_ptr<const engine::Mesh> blocks[20];
    // Heights run from 1 to 5.75 in steps of 0.25. Each mesh is built once and shared by 250 of
    // the 5,000 boxes.
    for (int k = 0; k < 20; ++k) blocks[k] = engine::MeshLibrary::Box({2.f, 1.f + static_cast<float>(k) * 0.25f, 2.f});
    for (int i = 0; i < 5000; ++i) {
        // The grid is 100 columns by 50 rows, 3 units apart. Since 100 is a multiple of 20, every
        // column holds a single kind. The last box, i = 4999, is kind 19 at x = 147, z = 107.
        const int kind = i % 20;
        const float x = static_cast<float>(i % 100) * 3.f - 150.f;
        const float z = static_cast<float>(i / 100) * 3.f - 40.f;
        const float h = 1.f + static_cast<float>(kind) * 0.25f;
        // Half the height as y stands each box on the ground plane. The tint adds 5 to green and 3
        // to blue per kind without carrying into the next channel: kind 19 gives 0xe0ff99, with
        // green exactly at its limit, so more kinds or a larger step would spill into red.
        auto* mr = AddShape(e, "roundedBox", {x, h * 0.5f, z}, {2.f, h, 2.f},
                            Hex(0xe0a060 + static_cast<unsigned>(kind) * 0x000503));
        mr->rounding = 0.2f;
        if (!rounded) mr->SetCustomMesh(blocks[kind]);
    }
}

// Shared by BM_SampleFrame and --sample, so the saved picture shows the scene that is timed.
void BuildSample(engine::Engine& e) {
    AddCamera(e, {0, 5.5f, -13}, {17, 0, 0});
    AddSun(e, {38, -62, 0});
    engine::Entity* look = e.CreateObject("Look");
    auto* rs = look->Add<engine::SceneLighting>();
    rs->fogStart = 25;
    rs->fogEnd = 140;
    AddShape(e, "plane", {0, 0, 0}, {400, 1, 400}, Hex(0x9ccc6e));
    // Centred at half its thickness, the slab has its top at 0.06, clear of the ground plane at 0,
    // so the two surfaces don't fight for depth.
    AddShape(e, "box", {0, 0.03f, 6}, {3.2f, 0.06f, 60}, Hex(0x6f7580));  // a road
    AddShape(e, "roundedBox", {-3.2f, 1.0f, 1.5f}, {2, 2, 2}, Hex(0xff5a4e), 20)->rounding = 0.25f;
    AddShape(e, "roundedBox", {3.4f, 0.75f, 3.0f}, {1.5f, 1.5f, 1.5f}, Hex(0x4aa3ff), -15)->rounding = 0.2f;
    AddShape(e, "roundedBox", {5.8f, 1.6f, 9.0f}, {3, 3.2f, 3}, Hex(0xffd23f), 8)->rounding = 0.3f;
    AddShape(e, "box", {-7, 2.5f, 12}, {4, 5, 4}, Hex(0xf2efe9), 5);
    AddShape(e, "sphere", {0.4f, 0.9f, 0.2f}, {1.8f, 1.8f, 1.8f}, Hex(0xb36bff));
    AddShape(e, "cylinder", {-1.5f, 0.6f, 7}, {1.2f, 1.2f, 1.2f}, Hex(0x4fd1a5));
    AddShape(e, "capsule", {1.8f, 0.9f, -2.5f}, {0.6f, 1.8f, 0.6f}, Hex(0xffa24c));
    for (int i = 0; i < 7; ++i) {  // a row of trees
        // Alternate trees stand at z = 20 and 23. The trunk reaches up to 1.2 and the cone starts
        // at 1.0, so they overlap and leave no gap.
        const float x = -12.f + static_cast<float>(i) * 4.f, z = 20.f + static_cast<float>(i % 2) * 3.f;
        AddShape(e, "cylinder", {x, 0.6f, z}, {0.4f, 1.2f, 0.4f}, Hex(0x8a5a3c));
        AddShape(e, "cone", {x, 2.4f, z}, {2.2f, 2.8f, 2.2f}, Hex(0x3f9b4b));
    }
    AddShape(e, "arrow", {3.5f, 0.08f, -3.5f}, {1.0f, 0.12f, 1.6f}, Hex(0xffffff), 35)->castShadows = false;
    engine::Entity* smoke = e.CreateObject("Chimney smoke");
    // Just above the roof of the 5-unit-high box at x = -7, z = 12.
    smoke->transform().SetPosition({-7, 5.2f, 12});
    smoke->Add<engine::ParticleEffect>()->preset = "smoke";
    e.RunFrames(90);  // let the smoke rise
}

// Arguments: multisampling (1 or 4), rounded boxes (0 or 1).
void BM_CityFrame(benchmark::State& state) {
    engine::EngineConfig config;
    engine::Engine e(config);
    BuildCity(e, state.range(1) != 0);
    engine::Renderer* r = engine::Renderer::Install(e);
    r->SetMsaaSamples(static_cast<int>(state.range(0)));
    std::string error;
    // An untimed first frame, drawn after the sample count is set: it reports a failure before the
    // loop, whose own draws pass no error string, and keeps first-use work out of the timing.
    if (!r->RenderOffscreen(e, 1280, 720, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Image pixels;
    // The engine is not stepped here, so every iteration draws the same unchanged scene and
    // simulation cost stays out of the result.
    for (auto _ : state) {
        r->RenderOffscreen(e, 1280, 720);
        r->ReadPixels(pixels);  // waits for the frame to finish
    }
    // These are the last frame's figures, not a sum over the iterations.
    const auto& s = r->LastStats();
    bench::PutRenderCounters(state, s);
}
// Wall time also counts work done on other threads and time spent waiting for them, which the main
// thread's CPU time would miss.
BENCHMARK(BM_CityFrame)
    ->ArgNames({"msaa", "rounded"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SampleFrame(benchmark::State& state) {
    engine::Engine e{engine::EngineConfig{}};
    BuildSample(e);
    engine::Renderer* r = engine::Renderer::Install(e);
    engine::Image pixels;
    std::string error;
    // Serves as the untimed first frame and the error check, as the first draw does in
    // BM_CityFrame.
    if (!engine::Renderer::CaptureImage(e, pixels, 1280, 720, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        r->RenderOffscreen(e, 1280, 720);
        r->ReadPixels(pixels);
    }
    state.counters["draw_calls"] = r->LastStats().drawCalls;
}
BENCHMARK(BM_SampleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The bound requires an argument after --sample. A trailing --sample without a file name falls
    // through to the benchmark flags and is rejected there as unrecognized.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--sample") == 0) {
            engine::Engine e{engine::EngineConfig{}};
            BuildSample(e);
            std::string error;
            // Width and height may follow the file name, but only as a pair: "--sample a.png 640
            // 360" gives 640 x 360, while a lone 640 is ignored and 1280 x 720 is used.
            const int w = i + 3 < argc ? std::atoi(argv[i + 2]) : 1280;
            const int h = i + 3 < argc ? std::atoi(argv[i + 3]) : 720;
            if (!engine::Renderer::CaptureFrame(e, argv[i + 1], w, h, &error)) {
                std::fprintf(stderr, "render_bench: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
    }
    // Initialize removes the flags it knows from argv, so it must run before the check for
    // leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
