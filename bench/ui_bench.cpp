// The UI's share of a frame on a busy gameplay HUD: layout and overlay building (what the
// renderer asks for every frame), and the layout plus hit test a touch frame costs.
// Allocations inside the measured loop are counted: a steady HUD must make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions. GCC takes the malloc/free
// pairing inside them for a mismatch once they are inlined; they are a matched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace engine;

struct Hud {
    Engine engine;
    UiSystem* ui = nullptr;
    Text* timer = nullptr;
    UiImage* fills[4] = {};
    int elements = 0, labels = 0;

    Entity* Rect(Entity* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
        Entity* o = engine.CreateObject(name, parent);
        auto* r = o->Add<UiRect>();
        r->anchors.min = r->anchors.max = r->pivot = anchor;
        r->offset = pos;
        r->size = size;
        return o;
    }
    UiImage* Img(Entity* o, Color c, float radius = 0) {
        auto* i = o->Add<UiImage>();
        i->color = c;
        i->cornerRadius = radius;
        ++elements;
        return i;
    }
    Text* Label(Entity* parent, const std::string& text, float size, Vec2 anchor = {0.5f, 0.5f}, Vec2 pos = {0, 0},
                Vec2 box = {0, 0}) {
        Entity* o = box.x > 0 ? Rect(parent, "Label", anchor, pos, box) : engine.CreateObject("Label", parent);
        auto* t = o->Add<Text>();
        t->text = text;
        t->fontSize = size;
        t->bold = true;
        t->outlineWidth = 2;
        ++elements;
        ++labels;
        return t;
    }

    Hud() {
        ui = engine.AddSubsystem(std::make_unique<UiSystem>());
        ui->SetScreenSize(1920, 1080);
        Entity* root = engine.CreateObject("Hud");
        root->Add<Canvas>();
        // Twelve round buttons with labels: pedals, steering, entry and exit, jetpack, pause, hint.
        const char* names[12] = {"ACC", "REV", "BRK", "LEFT", "RIGHT", "BOOST", "CAR", "EXIT", "BIKE", "JET", "II", "?"};
        for (int i = 0; i < 12; ++i) {
            const bool right = i % 2 == 1;
            Entity* b = Rect(root, names[i], {right ? 1.f : 0.f, 0}, {(right ? -1.f : 1.f) * (60 + 170 * (i / 2 % 3)), 60 + 170.f * (i / 6)},
                                 {150, 150});
            Img(b, {0.1f, 0.4f, 0.9f, 0.85f}, 40);
            b->Add<Button>();
            Label(b, names[i], 40);
        }
        // Three HUD labels.
        timer = Label(root, "2 : 20", 64, {0.5f, 1}, {0, -40}, {400, 90});
        Label(root, "$ 12 500", 48, {1, 1}, {-40, -40}, {360, 70});
        Label(root, "Deliver the red car to the garage by the harbour before the time runs out", 32, {0.5f, 1}, {0, -150},
              {900, 120})
            ->wrap = true;
        // Four fills on their tracks: health, fuel, delivery progress, jetpack charge.
        for (int i = 0; i < 4; ++i) {
            Entity* track = Rect(root, "Track", {0, 1}, {40, -40 - 50.f * static_cast<float>(i)}, {420, 32});
            Img(track, {0.15f, 0.17f, 0.2f, 0.8f}, 16);
            Entity* fill = engine.CreateObject("Fill", track);
            UiImage* f = Img(fill, {0.2f, 0.85f, 0.5f, 1}, 16);
            f->fillMethod = i == 2 ? FillMethod::Radial360 : FillMethod::Horizontal;
            f->fill = 0.7f;
            fills[i] = f;
        }
        // Panels behind it all.
        for (int i = 0; i < 4; ++i) Img(Rect(root, "Panel", {0.5f, 0.5f}, {0, 0}, {200, 200}), {0, 0, 0, 0.3f}, 20);
    }
};

void BM_UiHudFrame(benchmark::State& state) {
    Hud hud;
    OverlayList list;
    for (int i = 0; i < 3; ++i) {  // warm: glyphs rasterised, layouts cached, buffers sized
        list.Clear();
        hud.ui->BuildOverlay(list, 1920, 1080);
    }
    const std::size_t before = g_allocations.load();
    float t = 0;
    for (auto _ : state) {
        t += 0.001f;
        for (UiImage* f : hud.fills) f->fill = 0.5f + 0.4f * std::sin(t);  // bars move every frame
        list.Clear();
        hud.ui->BuildOverlay(list, 1920, 1080);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) / frames;
    state.counters["elements"] = hud.elements;
    state.counters["labels"] = hud.labels;
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
    state.counters["batches"] = static_cast<double>(list.batches.size());
}
BENCHMARK(BM_UiHudFrame);

// The countdown label changes text every frame: one label laid out again per frame.
void BM_UiHudFrameTimerTicking(benchmark::State& state) {
    Hud hud;
    OverlayList list;
    const char* texts[2] = {"2 : 20", "2 : 19"};
    for (int i = 0; i < 3; ++i) {
        hud.timer->text = texts[i % 2];
        list.Clear();
        hud.ui->BuildOverlay(list, 1920, 1080);
    }
    std::size_t n = 0;
    for (auto _ : state) {
        hud.timer->text = texts[++n % 2];
        list.Clear();
        hud.ui->BuildOverlay(list, 1920, 1080);
        benchmark::DoNotOptimize(list.vertices.data());
    }
}
BENCHMARK(BM_UiHudFrameTimerTicking);

// A touch frame: a fresh layout and the topmost-hit search.
void BM_UiHudHitTest(benchmark::State& state) {
    Hud hud;
    hud.ui->HitTest({100, 1000});
    const std::size_t before = g_allocations.load();
    float x = 0;
    for (auto _ : state) {
        x = x > 1900 ? 0 : x + 37;
        benchmark::DoNotOptimize(hud.ui->HitTest({x, 980}));
    }
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiHudHitTest);

}  // namespace

BENCHMARK_MAIN();
