// City traffic, headless: the cost of a frame with traffic cars (raycast vehicles under
// their AI) and pedestrians, the share of it spent in the physics world (Bullet stepping
// the bodies and the cars' wheels), and how it grows with the number of cars (the
// district grows with them, two pedestrians per car): it must stay about linear.
//
//   traffic_bench                      the benchmarks
//   traffic_bench --screenshots DIR    writes DIR/traffic-street.png and DIR/car-behind.png
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "bench/BenchCity.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Entity.h"
#include "engine/core/Subsystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Renderer.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"
#include "packages/vehicle/TyreEffects.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/VehicleController.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vec3;

// Times the physics world's step: one stopwatch subsystem before it, one after.
struct PhysicsClock {
    double seconds = 0;
    Clock::time_point started;
};
class StopwatchStart : public engine::Subsystem {
public:
    explicit StopwatchStart(PhysicsClock& c) : c_(c) {}
    void OnFixedStep(engine::Engine&, float) override { c_.started = Clock::now(); }

private:
    PhysicsClock& c_;
};
class StopwatchStop : public engine::Subsystem {
public:
    explicit StopwatchStop(PhysicsClock& c) : c_(c) {}
    void OnFixedStep(engine::Engine&, float) override {
        c_.seconds += std::chrono::duration<double>(Clock::now() - c_.started).count();
    }

private:
    PhysicsClock& c_;
};

using bench::kCarTemplates;

struct District {
    std::unique_ptr<engine::Engine> engine;
    PhysicsClock clock;
    traffic::RoadNetwork* network = nullptr;
    std::vector<engine::Entity*> cars, walkers;
};

std::unique_ptr<District> Build(int carCount, int walkerCount, bool scenery, bool watched = false) {
    auto d = std::make_unique<District>();
    engine::EngineConfig config;
    config.seed = 42;
    d->engine = std::make_unique<engine::Engine>(config);
    engine::Engine& e = *d->engine;
    e.AddSubsystem(std::make_unique<StopwatchStart>(d->clock));
    e.AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    e.AddSubsystem(std::make_unique<StopwatchStop>(d->clock));
    bench::City city;
    city.network = bench::BuildNetwork(e, carCount, scenery);
    bench::Populate(e, city, carCount, walkerCount);
    d->network = city.network;
    d->cars = std::move(city.cars);
    d->walkers = std::move(city.walkers);
    if (watched && !d->cars.empty()) {
        // A player's view from the middle of the district, along its streets: the cars far
        // from it and out of its view are carried along their lanes.
        Vec3 middle(0);
        for (engine::Entity* c : d->cars) middle += c->transform().position();
        middle /= float(d->cars.size());
        engine::Entity* cam = e.CreateObject("MainCamera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition(middle + Vec3(0, 2, 0));
        cam->transform().LookAt(middle + Vec3(0, 1, 50));
        cam->Add<engine::Camera>();
    }
    e.RunFrames(60 * 4);  // settle on the wheels and get going
    return d;
}

// One district per population, built at its first use and kept for the benchmark's later
// rounds (Google Benchmark calls a benchmark several times while it finds its iteration
// count; building a 400-car district each time would cost more than the measuring).
std::map<std::tuple<int, int, bool>, std::unique_ptr<District>> g_districts;

District& DistrictFor(int cars, int walkers, bool watched = false) {
    auto& d = g_districts[{cars, walkers, watched}];
    if (!d) d = Build(cars, walkers, false, watched);
    return *d;
}

void TrafficFrame(benchmark::State& state, bool watched) {
    const int cars = static_cast<int>(state.range(0));
    const int walkers = static_cast<int>(state.range(1));
    state.SetLabel(std::to_string(cars) + " cars, " + std::to_string(walkers) + " pedestrians" + (watched ? ", watched" : ""));
    District& d = DistrictFor(cars, walkers, watched);
    engine::Engine& e = *d.engine;
    d.clock.seconds = 0;
    double total = 0, carried = 0;
    long long frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        e.Step(1.0 / 60.0);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        ++frames;
        state.PauseTiming();
        carried += static_cast<double>(std::count_if(d.cars.begin(), d.cars.end(), [](engine::Entity* c) {
            return c->Get<traffic::TrafficCar>()->carried();
        }));
        state.ResumeTiming();
    }
    state.counters["cars_carried"] = carried / static_cast<double>(std::max(frames, 1LL));
    const double perFrame = total / static_cast<double>(std::max(frames, 1LL));
    state.counters["ms_per_frame"] = perFrame * 1e3;
    state.counters["physics_share_%"] = total > 0 ? 100.0 * d.clock.seconds / total : 0;
    state.counters["us_per_car"] = perFrame * 1e6 / cars;
    // Agents as placed (a small district may hold fewer walkers than asked for).
    const double agents = static_cast<double>(d.cars.size() + d.walkers.size());
    state.counters["agents"] = agents;
    state.counters["us_per_agent"] = agents > 0 ? perFrame * 1e6 / agents : 0;
    state.counters["cars_moving"] = static_cast<double>(std::count_if(d.cars.begin(), d.cars.end(), [](engine::Entity* c) {
        return std::abs(c->Get<traffic::TrafficCar>()->speed()) > 1.f;
    }));
}

// Without a camera every car rolls on its wheels: the cost of the full physics.
void BM_TrafficFrame(benchmark::State& state) { TrafficFrame(state, false); }
// With a player's camera in the district: the far cars out of its view are carried.
void BM_TrafficFrameWatched(benchmark::State& state) { TrafficFrame(state, true); }

// The headline: 100 cars and 200 pedestrians.
BENCHMARK(BM_TrafficFrame)->Args({100, 200})->Unit(benchmark::kMillisecond)->MinTime(3.0);
// Growth with the district: cars and two pedestrians per car.
BENCHMARK(BM_TrafficFrame)->Args({50, 100})->Args({200, 400})->Args({400, 800})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TrafficFrameWatched)->Args({100, 200})->Args({400, 800})->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Where the time per agent goes at each population: every component call timed by type
// (which costs a little itself), in microseconds per agent and frame, plus the physics
// world's step. A part that grows from row to row is what breaks the flat line.
void BM_TrafficSplit(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    const int walkers = static_cast<int>(state.range(1));
    District& d = DistrictFor(cars, walkers);
    engine::Engine& e = *d.engine;
    d.clock.seconds = 0;
    long long frames = 0;
    engine::FrameProfile::Reset();
    engine::FrameProfile::Enable(true, true);
    for (auto _ : state) {
        e.Step(1.0 / 60.0);
        ++frames;
    }
    engine::FrameProfile::Enable(false);
    const double agents = static_cast<double>(std::max<std::size_t>(d.cars.size() + d.walkers.size(), 1));
    const double per = 1e6 / (static_cast<double>(std::max(frames, 1LL)) * agents);
    static const char* const kLists[] = {".OnPhysicsStep", ".Update", ".OnAfterFrame"};
    for (const auto& c : engine::FrameProfile::Components())
        if (c.seconds * per >= 0.02) {
            state.counters["us_" + c.type + kLists[std::clamp(c.list, 0, 2)]] = c.seconds * per;
            state.counters["ns_call_" + c.type + kLists[std::clamp(c.list, 0, 2)]] = c.seconds * 1e9 / static_cast<double>(std::max<std::uint64_t>(c.calls, 1));
        }
    state.counters["us_PhysicsWorld.step"] = d.clock.seconds * per;
    state.counters["agents"] = agents;
    state.counters["objects"] = static_cast<double>(e.LiveObjectCount());
    state.SetLabel(std::to_string(cars) + " cars, " + std::to_string(walkers) + " pedestrians");
}
BENCHMARK(BM_TrafficSplit)->Args({50, 100})->Args({400, 800})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- screenshots -------------------------------------------------------------------------

bool Shoot(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    auto d = Build(130, 300, true);
    engine::Engine& e = *d->engine;
    traffic::RoadNetwork& n = *d->network;
    const int cols = n.gridColumns;
    auto node = [&](int i, int j) { return n.Nodes()[static_cast<std::size_t>(j * cols + i)].position; };
    engine::Entity* look = e.CreateObject("Look");
    auto* rs = look->Add<engine::SceneLighting>();
    rs->fogStart = 150;
    rs->fogEnd = 480;
    engine::Entity* sun = e.CreateObject("Sun");
    auto* light = sun->Add<engine::Light>();
    light->shadowDistance = 110;
    sun->transform().SetEulerAngles({42, 28, 0});
    engine::Entity* cam = e.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    auto* camera = cam->Add<engine::Camera>();
    camera->fieldOfView = 60;
    camera->farClipPlane = 700;
    std::string err;

    // The player's car: a blue sedan taken out of traffic, at the start of an avenue.
    const int lane = [&] {
        for (const traffic::Lane& l : n.Lanes())
            if (!l.connector && l.fromNode == 1 * cols + 1 && l.toNode == 2 * cols + 1 && l.index == 0) return l.id;
        return n.RoadLanes().front();
    }();
    const traffic::Lane& start = *n.GetLane(lane);
    const Vec3 heading = start.DirectionAt(4);
    engine::Entity* car = e.Copy(e.LoadTemplate("Vehicles/BlueSedan"), start.PointAt(4) + Vec3(0, 0.5f, 0),
                                            engine::QuatFromEuler({0, glm::degrees(std::atan2(heading.x, heading.z)), 0}));
    car->tag = "PlayerCar";
    car->Get<traffic::TrafficCar>()->playerControlled = true;
    car->Get<traffic::TrafficAI>()->SetEnabled(false);
    car->Get<traffic::TrafficNavigation>()->SetEnabled(false);
    auto* ctl = car->Get<vehicle::VehicleController>();
    ctl->SetEnabled(true);
    car->Get<vehicle::TyreEffects>()->SetEnabled(true);

    // A few more cars on the avenue in view, so it is busy.
    for (const traffic::Lane& l : n.Lanes()) {
        if (l.connector) continue;
        const bool avenue = (l.fromNode % cols == 2) && (l.toNode % cols == 2) && l.fromNode / cols >= 1 && l.toNode / cols >= 1 &&
                            l.fromNode / cols <= 3 && l.toNode / cols <= 3;
        if (!avenue) continue;
        for (float at = 12; at < l.length - 10; at += 19) {
            const Vec3 p = l.PointAt(at), h = l.DirectionAt(at);
            engine::Entity* extra = e.Copy(e.LoadTemplate(kCarTemplates[static_cast<std::size_t>(at) % 5]), p + Vec3(0, 0.5f, 0),
                                                      engine::QuatFromEuler({0, glm::degrees(std::atan2(h.x, h.z)), 0}));
            extra->Get<traffic::TrafficNavigation>()->Place(l.id, at);
        }
    }

    // 1. A street with traffic and people: above the road, looking down an avenue over an
    //    intersection with lights.
    e.RunFrames(60 * 6);
    const Vec3 a = node(2, 1), b = node(2, 2);
    cam->transform().SetPosition(a + Vec3(3.f, 11.f, -26.f));
    cam->transform().LookAt(glm::mix(a, b, 0.42f) + Vec3(0.5f, 0, 0));
    if (!engine::Renderer::CaptureFrame(e, dir / "traffic-street.png", 1280, 720, &err)) {
        std::fprintf(stderr, "traffic-street.png: %s\n", err.c_str());
        return false;
    }

    // 2. The player's car from behind, driving off up the avenue (the game's car camera:
    //    5 m back from a pivot 1 m above the car, looking down 20 degrees).
    ctl->throttle = 0.55f;
    for (int f = 0; f < 60 * 3; ++f) {
        e.Step(1.0 / 60.0);
        const engine::Transform& t = car->transform();
        Vec3 back = t.forward();
        back.y = 0;
        back = glm::normalize(back);
        cam->transform().SetEulerAngles({20, glm::degrees(std::atan2(back.x, back.z)), 0});
        cam->transform().SetPosition(t.position() + Vec3(0, 1, 0) + cam->transform().rotation() * Vec3(0, 0, -5));
    }
    if (!engine::Renderer::CaptureFrame(e, dir / "car-behind.png", 1280, 720, &err)) {
        std::fprintf(stderr, "car-behind.png: %s\n", err.c_str());
        return false;
    }
    std::printf("wrote %s and %s\n", (dir / "traffic-street.png").c_str(), (dir / "car-behind.png").c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshots") == 0) return Shoot(argv[i + 1]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_districts.clear();  // while the engine's process-wide tables still stand
    return 0;
}
