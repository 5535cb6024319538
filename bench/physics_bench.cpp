// The physics layer's cost over plain Bullet, and trigger bookkeeping against the number
// of bodies.
//
// Layer vs bare: 500 dynamic boxes dropped onto 2,000 static boxes, simulated for 250 fixed
// steps (falling, piling up, coming to rest), once through engine components and once in a
// bare Bullet world set up alike. BM_LayerOverBare runs both in every iteration and reports
// their ratio (goal: at most 1.1).
//
// Triggers: N bodies resting in trigger volumes, each hearing OnZoneStay every step; the
// time per body and step must stay flat as N doubles.
//
// Queries: a ray cast down through the crates' world, alone and with the pass over the
// colliders that the first query after a step makes.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::Vec3;

constexpr int kStatics = 2000;  // 50 x 40 grid
constexpr int kBodies = 500;    // 25 x 20 grid, above the statics
constexpr int kSteps = 250;
constexpr float kDt = 0.02f;

Vec3 StaticPosition(int i) { return Vec3(-50.f + 2.f * (i % 50), -0.5f - 0.25f * (i % 3), -40.f + 2.f * (i / 50)); }
Vec3 StaticSize() { return Vec3(1.9f, 1.f, 1.9f); }
Vec3 BodyPosition(int i) {
    return Vec3(-25.f + 2.f * (i % 25) + 0.3f * (i % 3), 2.f + 1.5f * (i % 4), -20.f + 2.f * (i / 25) + 0.2f * (i % 5));
}
Vec3 BodySize() { return Vec3(0.8f, 0.8f, 0.8f); }

// ---- through the engine ------------------------------------------------------------------

struct LayerScene {
    std::unique_ptr<engine::Engine> engine;
    std::vector<engine::Entity*> bodies;
    LayerScene() {
        engine = std::make_unique<engine::Engine>();
        engine->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        for (int i = 0; i < kStatics; ++i) {
            engine::Entity* o = engine->CreateObject("Block");
            o->transform().SetPosition(StaticPosition(i));
            o->Add<engine::BoxShape>()->size = StaticSize();
        }
        for (int i = 0; i < kBodies; ++i) {
            engine::Entity* o = engine->CreateObject("Crate");
            o->transform().SetPosition(BodyPosition(i));
            o->Add<engine::BoxShape>()->size = BodySize();
            o->Add<engine::Body>();
            bodies.push_back(o);
        }
    }
    void Run() {
        for (int s = 0; s < kSteps; ++s) engine->Step(kDt);
    }
};

// ---- bare Bullet -------------------------------------------------------------------------

struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape staticShape{btVector3(StaticSize().x, StaticSize().y, StaticSize().z) * 0.5f};
    btBoxShape bodyShape{btVector3(BodySize().x, BodySize().y, BodySize().z) * 0.5f};
    std::vector<std::unique_ptr<btRigidBody>> objects;

    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);  // as the engine's world: resting statics are not refreshed
        for (int i = 0; i < kStatics; ++i) {
            const Vec3 p = StaticPosition(i);
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &staticShape);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            objects.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(objects.back().get());
        }
        btVector3 inertia;
        bodyShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < kBodies; ++i) {
            const Vec3 p = BodyPosition(i);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &bodyShape, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            objects.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(objects.back().get());
        }
    }
    ~BareScene() {
        for (auto& o : objects) world.removeRigidBody(o.get());
    }
    void Run() {
        for (int s = 0; s < kSteps; ++s) world.stepSimulation(kDt, 0, kDt);
    }
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_PhysicsLayer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<LayerScene>();
        state.ResumeTiming();
        scene->Run();
        state.PauseTiming();
        benchmark::DoNotOptimize(scene->bodies[0]->transform().position());
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareBullet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BareScene>();
        state.ResumeTiming();
        scene->Run();
        state.PauseTiming();
        benchmark::DoNotOptimize(scene->objects.back()->getWorldTransform().getOrigin());
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both in every iteration, step by step in turn (so that both see the same load on a busy
// machine); the counters hold the per-run times and their ratio.
void BM_LayerOverBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double layer = 0, bare = 0;
    for (auto _ : state) {
        auto a = std::make_unique<LayerScene>();
        auto b = std::make_unique<BareScene>();
        for (int s = 0; s < kSteps; ++s) {
            const auto t0 = Clock::now();
            a->engine->Step(kDt);
            const auto t1 = Clock::now();
            b->world.stepSimulation(kDt, 0, kDt);
            const auto t2 = Clock::now();
            layer += Seconds(t0, t1);
            bare += Seconds(t1, t2);
        }
        // The same simulation: the piles must end alike (a layer that did less would be cheap).
        const Vec3 p = a->bodies[7]->transform().position();
        const btVector3 q = b->objects[kStatics + 7]->getWorldTransform().getOrigin();
        if (std::abs(p.x - q.x()) + std::abs(p.y - q.y()) + std::abs(p.z - q.z()) > 0.5f)
            state.SkipWithError("the layer's simulation differs from the bare one");
    }
    state.counters["layer_ms"] = layer * 1000 / static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bare > 0 ? layer / bare : 0;
}
BENCHMARK(BM_LayerOverBare)->Unit(benchmark::kMillisecond)->Iterations(6);

// ---- trigger bookkeeping -----------------------------------------------------------------

class StayCounter : public engine::Component {
public:
    static inline long long stays = 0;
    void OnZoneStay(engine::Collider&) override { ++stays; }
};

void BM_TriggerStays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    e.AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    // Ten bodies to a volume, spaced so they never touch each other.
    for (int v = 0; v < n / 10; ++v) {
        engine::Entity* zone = e.CreateObject("Zone");
        zone->transform().SetPosition(Vec3(30.f * (v % 20), 0, 30.f * (v / 20)));
        auto* box = zone->Add<engine::BoxShape>();
        box->size = Vec3(26, 4, 4);
        box->isTrigger = true;
        for (int k = 0; k < 10; ++k) {
            engine::Entity* o = e.CreateObject("Car");
            o->transform().SetPosition(Vec3(30.f * (v % 20) - 11.25f + 2.5f * k, 0, 30.f * (v / 20)));
            // Boxes, as a car in a delivery volume: Bullet's box test is cheap, so the time is
            // mostly the bookkeeping (a ball inside a box costs Bullet a penetration search
            // that dwarfs everything else).
            o->Add<engine::BoxShape>()->size = Vec3(1, 1, 1);
            o->Add<engine::Body>()->useGravity = false;
            o->Add<StayCounter>();
        }
    }
    e.RunFrames(150, kDt);  // at rest (asleep) inside awake volumes: the steady state of a parked car
    StayCounter::stays = 0;
    for (auto _ : state) e.Step(kDt);
    if (StayCounter::stays != static_cast<long long>(n) * static_cast<long long>(state.iterations()))
        state.SkipWithError("not every body heard a stay on every step");
    // Seconds per body and step (printed with an SI prefix: "u" is microseconds).
    state.counters["per_body_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(n);
}
BENCHMARK(BM_TriggerStays)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Complexity();

// ---- queries -----------------------------------------------------------------------------

void BM_Raycast(benchmark::State& state) {
    LayerScene scene;
    scene.engine->RunFrames(10, kDt);
    int i = 0;
    for (auto _ : state) {
        engine::RayHit hit;
        ++i;
        const Vec3 from(-40.f + static_cast<float>(i % 80), 20, -30.f + static_cast<float>((i / 80) % 60));
        benchmark::DoNotOptimize(engine::Physics::CastRay(from, Vec3(0, -1, 0), hit));
    }
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

// The first query after a step (or a SyncTransforms call) pays a pass over the colliders.
void BM_RaycastAfterSync(benchmark::State& state) {
    LayerScene scene;
    scene.engine->RunFrames(10, kDt);
    int i = 0;
    for (auto _ : state) {
        engine::Physics::SyncTransforms();
        engine::RayHit hit;
        ++i;
        const Vec3 from(-40.f + static_cast<float>(i % 80), 20, -30.f + static_cast<float>((i / 80) % 60));
        benchmark::DoNotOptimize(engine::Physics::CastRay(from, Vec3(0, -1, 0), hit));
    }
}
BENCHMARK(BM_RaycastAfterSync)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
