// The frame loop's cost must follow the number of live behaviours, not the number of
// objects, and a steady frame must not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Counting every allocation of the process: the replacements pair malloc with free, which
// the compiler cannot see through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class Spinner : public engine::Component {
public:
    float angle = 0;
    void OnFrame() override { angle += 90.f * GetEngine().DeltaTime(); }
};

class Inert : public engine::Component {
public:
    int value = 0;
};

QW_COMPONENT(Spinner) { type.Field("angle", &Spinner::angle); }
QW_COMPONENT(Inert) { type.Field("value", &Inert::value); }

// `objects` objects in all, `live` of them with a live per-frame behaviour; the rest are
// split between inactive objects and active ones without per-frame work.
void Populate(engine::Engine& e, int objects, int live) {
    for (int i = 0; i < objects; ++i) {
        engine::Entity* o = e.CreateObject("o");
        if (i < live) {
            o->Add<Spinner>();
        } else {
            o->Add<Inert>();
            o->Add<Spinner>()->SetEnabled(false);
            if (i % 2) o->SetLive(false);
        }
    }
    e.RunFrames(2);
}

void BM_Frame(benchmark::State& state) {
    engine::Engine e;
    Populate(e, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const long long before = g_allocations;
    for (auto _ : state) e.Step(1.0 / 60.0);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["live"] = static_cast<double>(state.range(1));
}
// Same live count over 2,000 and 20,000 objects: the two costs should match.
BENCHMARK(BM_Frame)->Args({2000, 2000})->Args({20000, 2000})->Args({20000, 4000})->Unit(benchmark::kMicrosecond);

void BM_CopyTemplate(benchmark::State& state) {
    engine::Engine e;
    engine::Entity* root = e.CreateObject("root");
    engine::Entity* parent = root;
    for (int i = 1; i < 200; ++i) {
        engine::Entity* o = e.CreateObject("part", i % 10 == 0 ? root : parent);
        o->Add<Inert>()->value = i;
        if (i % 4 == 0) o->Add<Spinner>();
        parent = i % 10 == 0 ? root : o;
    }
    for (auto _ : state) {
        engine::Entity* copy = e.Copy(root);
        e.Destroy(copy);
        e.Step(0);
    }
    state.counters["objects"] = 200;
}
BENCHMARK(BM_CopyTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
