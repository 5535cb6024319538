// A gameplay frame, headless, on the busiest level with its own population, against a
// bare Bullet world stepping the same bodies; the scene loads; a rendered frame of the
// level on software GL.
//
//   gameplay_bench [--scene NAME] [--level N] [--cars N] [--walkers N] [--enemies N]
//                  [--carry 0|1] [benchmark flags]
//
// The scene (default "Gameplay") is loaded as the game loads it, with UserPrefs'
// selected level set first. Without --level (or with --level 0) every level of the scene
// is played for a while first, each in a fresh game, and the one with the most traffic
// cars, pedestrians and enemies about is measured. The level is started as a player
// starts it (the tutorial pages turned, the mission statement confirmed) and played
// until its spawners have filled the streets. Its own population is what is measured;
// --cars, --walkers and --enemies raise it: what the level lacks is put on its roads, or
// on a district of roads built away from its ground when it has none, from the game's
// templates.
//
// BM_GameplayFrame steps the game one 1/60 s frame per iteration and, right after, a bare
// btDiscreteDynamicsWorld holding copies of every body of the game's physics world (same
// shapes, masses, flags, and a raycast vehicle with the same wheels for every car) for as
// many fixed steps as the frame took. Before each bare step the moving bodies take the
// game's poses and velocities and the wheels its torques and steering (not timed), so
// both worlds simulate the same state. Budgets: the whole frame at most 1.5 times the
// bare step, and the game at least 30 times faster than real time.
//
// --carry 0 keeps every traffic car on its wheels however far it is from the camera, to set
// the carrying of far cars along their lanes against it in one run; cars_carried says how
// many were carried, on average over the frames.
//
// BM_GameplaySplit times every component call by type (which costs a little itself) to
// split the frame into physics, AI and game logic.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/Game.h"
#include "bench/BenchCity.h"
#include "bench/RenderCounters.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "game/city/DistanceCull.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/shell/UserPrefs.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficSpawnerBase.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::FrameProfile;
using engine::Vec3;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Options {
    std::string scene = "Gameplay";
    int level = 0;  // 0: the busiest
    int cars = 0;   // at least this many (0: the level's own), and so on
    int walkers = 0;
    int enemies = 0;
    int carry = 1;  // 0: every traffic car rolls on its wheels, however far (the old way)
};
Options g_options;

// What each level had about when it was surveyed (the busiest is measured).
struct Census {
    int level = 0;
    int cars = 0, walkers = 0, enemies = 0;
    int spawnerCars = 0, spawnerWalkers = 0;  // what its running spawners aim for
    // A frame of the level at 1280x720 as its main camera sees it then (render_ms < 0: no
    // software GL here).
    double renderMs = -1;
    int drawCalls = 0, sceneDrawCalls = 0, shadowDrawCalls = 0;
    long long triangles = 0;
    // The same view at Low quality (the default above is High, today's picture).
    double lowRenderMs = -1;
    long long lowTriangles = 0;
    int Total() const { return cars + walkers + enemies; }
};

// Renders the level's current view a few times at 1280x720 and keeps the mean time and the
// last frame's statistics.
double TimeFrames(engine::Renderer& r, engine::Engine& e) {
    engine::Image pixels;
    constexpr int kFrames = 3;
    r.RenderOffscreen(e, 1280, 720);  // the first frame at a quality also makes its GPU objects
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        r.RenderOffscreen(e, 1280, 720);
        r.ReadPixels(pixels);  // waits for the frame to finish
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
}

void RenderCensus(engine::Engine& e, Census& c) {
    engine::Renderer* r = engine::Renderer::Install(e);
    if (!r->RenderOffscreen(e, 1280, 720)) return;  // the first frame also builds the GPU objects
    // Low and High in turn, three rounds, so both see the same load on a shared machine.
    constexpr int kRounds = 3;
    double low = 0, high = 0;
    for (int round = 0; round < kRounds; ++round) {
        r->SetQuality(engine::RenderQuality::Low);
        low += TimeFrames(*r, e);
        c.lowTriangles = static_cast<long long>(r->LastStats().triangles);
        r->SetQuality(engine::RenderQuality::High);
        high += TimeFrames(*r, e);
    }
    c.lowRenderMs = low / kRounds;
    c.renderMs = high / kRounds;
    const auto& s = r->LastStats();
    c.drawCalls = s.drawCalls;
    c.sceneDrawCalls = s.sceneDrawCalls;
    c.shadowDrawCalls = s.shadowDrawCalls;
    c.triangles = static_cast<long long>(s.triangles);
}
std::vector<Census> g_survey;

std::filesystem::path NewDataDir(const char* what) {
    static int serial = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("qw-bench-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

app::GameConfig HeadlessConfig(const std::filesystem::path& dataDir) {
    app::GameConfig gc;
    gc.headless = true;
    gc.seed = 42;
    gc.dataDir = dataDir;
    return gc;
}

// Counts objects with a component whose registered type name starts with one of `prefixes`.
int CountObjectsWith(engine::Engine& e, std::initializer_list<const char*> prefixes) {
    int n = 0;
    e.ForEachObject(
        [&](engine::Entity& o) {
            if (!o.IsLive()) return true;
            for (const auto& c : o.Components()) {
                const std::string_view name = c->TypeName();
                if (std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return name.starts_with(p); })) {
                    ++n;
                    break;
                }
            }
            return true;
        },
        false);
    return n;
}

int CountCars(engine::Engine& e) { return static_cast<int>(e.FindAll<traffic::TrafficCar>().size()); }
int CountWalkers(engine::Engine& e) { return static_cast<int>(e.FindAll<traffic::PedestrianAI>().size()); }
int CountEnemies(engine::Engine& e) { return CountObjectsWith(e, {"Enemy"}); }

// What the running spawners keep about at most.
void SpawnerAims(engine::Engine& e, int& cars, int& walkers) {
    cars = walkers = 0;
    for (traffic::TrafficSpawnerBase* s : e.FindAll<traffic::TrafficSpawnerBase>()) {
        if (s->spawnCars) cars += std::max(s->maxCars, 0);
        if (s->spawnPedestrians) walkers += std::max(s->maxPedestrians, 0);
    }
}

// A level as the player starts it: the tutorial pages turned and the mission statement
// confirmed (it holds the game still until then), then played until the spawners have
// filled the streets: the population has not grown for four seconds, or is what the
// spawners aim for, or `most` seconds have passed. Returns the seconds played.
double StartLevel(engine::Engine& e, double most) {
    const double dt = 1.0 / 60.0;
    int best = -1;
    double played = 0, grewAt = 0;
    const int frames = static_cast<int>(most * 60.0) * 2;  // a game held still for good ends it too
    for (int frame = 0; played < most && frame < frames; ++frame) {
        e.Step(dt);
        if (auto* hud = e.FindFirst<game::HudMenuEventListener>()) {
            engine::Entity* tutorial = hud->tutorialPanel.Get();
            if (tutorial && tutorial->liveSelf() && frame % 20 == 19) hud->OnClickNextTutorial();
            engine::Entity* mission = hud->missionInfo.Get();
            if (mission && mission->liveSelf() && e.TimeScale() == 0) hud->OnClickOk();
        }
        if (e.TimeScale() == 0) continue;  // still held (a popup the bench does not know)
        played += dt;
        if (frame % 30 != 0) continue;
        int aimCars = 0, aimWalkers = 0;
        SpawnerAims(e, aimCars, aimWalkers);
        const int cars = CountCars(e), walkers = CountWalkers(e);
        if (cars + walkers > best) {
            best = cars + walkers;
            grewAt = played;
        }
        const bool full = (aimCars + aimWalkers) > 0 && cars >= aimCars && walkers >= aimWalkers;
        if (played > 2.0 && (full || played - grewAt > 4.0)) break;
    }
    return played;
}

int LevelCount(engine::Engine& e) {
    auto* gm = e.FindFirst<game::GameplayManager>();
    return gm ? static_cast<int>(gm->levels.size()) : 0;
}

// Plays every level of the scene, each in a fresh game, and keeps what it had about.
void Survey() {
    int levels = 1;
    for (int level = 1; level <= levels; ++level) {
        const auto dir = NewDataDir("survey");
        {
            app::GameConfig gc = HeadlessConfig(dir);
            gc.startScene = g_options.scene;
            app::Game game(gc);
            game::UserPrefs::selectedLevel = level;
            if (!game.Start()) break;
            engine::Engine& e = game.Engine();
            StartLevel(e, 30.0);
            if (level == 1) levels = std::max(LevelCount(e), 1);
            Census c;
            c.level = level;
            c.cars = CountCars(e);
            c.walkers = CountWalkers(e);
            c.enemies = CountEnemies(e);
            SpawnerAims(e, c.spawnerCars, c.spawnerWalkers);
            RenderCensus(e, c);
            g_survey.push_back(c);
        }
        std::filesystem::remove_all(dir);
    }
}

// ---- loading (first: each makes a game of its own, before the gameplay world exists) -----

// From the request (at a frame boundary) to the end of the scene's first frame: the switch
// comes at the end of the requesting frame, the first frame of the scene follows. A fresh
// game each time, so nothing is cached but what the operating system keeps.
void LoadScene(benchmark::State& state, const std::string& scene) {
    double seconds = 0, cpuSeconds = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const auto dir = NewDataDir("load");
        {
            app::Game game(HeadlessConfig(dir));
            game::UserPrefs::selectedLevel = g_options.level;
            engine::Engine& e = game.Engine();
            state.ResumeTiming();
            const auto t0 = Clock::now();
            const std::clock_t c0 = std::clock();  // the whole process: workers count too
            e.LoadScene(scene);
            e.Step(1.0 / 60.0);  // the switch, at its end
            e.Step(1.0 / 60.0);  // the scene's first frame
            seconds += Seconds(t0, Clock::now());
            cpuSeconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
            state.PauseTiming();
            ok = ok && e.ActiveSceneName() == scene;
            state.counters["objects"] = static_cast<double>(e.LiveObjectCount());
        }
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.SetLabel(scene);
    if (!ok) state.SkipWithError(("the scene " + scene + " did not load").c_str());
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["load_ms"] = seconds / runs * 1e3;
    state.counters["load_cpu_ms"] = cpuSeconds / runs * 1e3;  // of every thread, against CPU time's main thread alone
}

void BM_LoadGameplayScene(benchmark::State& state) { LoadScene(state, g_options.scene); }
void BM_LoadMenuScene(benchmark::State& state) { LoadScene(state, "MenuScene"); }
BENCHMARK(BM_LoadGameplayScene)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadMenuScene)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- the bare world ----------------------------------------------------------------------

// Copies of the game's Bullet objects in a world of their own, driven by the game's state.
class BareMirror {
public:
    explicit BareMirror(engine::Engine& e) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        world_.setForceUpdateAllAabbs(false);  // as the game's world: unmoving statics are not refreshed
        auto* physics = e.GetSubsystem<engine::PhysicsWorld>();
        if (!physics || !physics->Bullet()) return;
        // The same pairs as the game's world: its own pair rules decide, on copies that
        // carry the originals' engine tags (a game on bare Bullet would need the same rules
        // in some form; Bullet's groups cannot say "not with the body's own parts").
        world_.getPairCache()->setOverlapFilterCallback(const_cast<btOverlapFilterCallback*>(physics->PairRules()));
        const btCollisionObjectArray& objects = physics->Bullet()->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            signature_.emplace_back(objects[i], objects[i]->getCollisionShape());
            Copy(objects[i]);
        }
        // A raycast vehicle per car, with the wheels the game's car hangs from its body.
        std::map<const btRigidBody*, std::vector<vehicle::SuspensionWheel*>> wheelsOf;
        for (vehicle::SuspensionWheel* w : e.FindAll<vehicle::SuspensionWheel>())
            if (engine::Body* rb = w->attachedBody(); rb && rb->Bullet()) wheelsOf[rb->Bullet()].push_back(w);
        for (auto& [source, wheels] : wheelsOf) {
            auto it = twinOf_.find(source);
            if (it == twinOf_.end()) continue;
            auto car = std::make_unique<Car>(world_, static_cast<btRigidBody*>(it->second));
            const engine::Transform& bt = wheels.front()->attachedBody()->entity().transform();
            for (vehicle::SuspensionWheel* w : wheels) {
                const Vec3 local = glm::inverse(bt.rotation()) * (w->transform().position() - bt.position());
                car->vehicle.addWheel(btVector3(local.x, local.y, local.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                      std::max(w->suspensionDistance, 0.01f), std::max(w->radius, 0.01f), car->tuning, false);
                car->wheels.emplace_back(w);
            }
            world_.addAction(&car->action);
            wheelCount_ += static_cast<int>(wheels.size());
            cars_.push_back(std::move(car));
        }
    }
    ~BareMirror() {
        for (auto& c : cars_) world_.removeAction(&c->action);
        for (auto& t : twins_) {
            if (auto* rb = btRigidBody::upcast(t.copy.get())) world_.removeRigidBody(rb);
            else world_.removeCollisionObject(t.copy.get());
        }
    }
    BareMirror(const BareMirror&) = delete;
    BareMirror& operator=(const BareMirror&) = delete;

    // The game's moving bodies' state and wheel inputs into the copies (not part of the
    // timed step: any game on bare Bullet would set these too, in its own way).
    void Follow() {
        for (Twin& t : twins_) {
            if (!t.moving) continue;
            const btCollisionObject* s = t.source;
            t.copy->setWorldTransform(s->getWorldTransform());
            t.copy->setInterpolationWorldTransform(s->getWorldTransform());
            if (auto* rb = btRigidBody::upcast(t.copy.get())) {
                const btRigidBody* src = btRigidBody::upcast(s);
                rb->setLinearVelocity(src->getLinearVelocity());
                rb->setAngularVelocity(src->getAngularVelocity());
                if (src->isActive() != rb->isActive()) rb->forceActivationState(src->getActivationState());
            }
        }
        for (auto& c : cars_) c->TakeInputs();
    }
    void Step(float dt) { world_.stepSimulation(dt, 0, dt); }

    // The game's world has gained or lost objects (a car went back to its spawner's pool,
    // a new one came out) or swapped a shape since the copies were made: the copies must
    // be made again before the next step, as they share the game's shapes.
    bool Stale(engine::Engine& e) const {
        auto* physics = e.GetSubsystem<engine::PhysicsWorld>();
        if (!physics || !physics->Bullet()) return !signature_.empty();
        const btCollisionObjectArray& objects = physics->Bullet()->getCollisionObjectArray();
        if (static_cast<std::size_t>(objects.size()) != signature_.size()) return true;
        for (int i = 0; i < objects.size(); ++i) {
            const auto& [object, shape] = signature_[static_cast<std::size_t>(i)];
            if (objects[i] != object || objects[i]->getCollisionShape() != shape) return true;
        }
        return false;
    }

    int Bodies() const { return static_cast<int>(twins_.size()); }
    int MovingBodies() const {
        return static_cast<int>(std::count_if(twins_.begin(), twins_.end(), [](const Twin& t) { return t.moving; }));
    }
    int Vehicles() const { return static_cast<int>(cars_.size()); }
    int Wheels() const { return wheelCount_; }

private:
    struct Twin {
        const btCollisionObject* source;
        std::unique_ptr<btCollisionObject> copy;
        bool moving;
    };
    struct Car {
        // Steps like the game's cars: a sleeping body's wheels keep their last contacts, and
        // a carried one's (kinematic) are not cast at all.
        struct Action : btActionInterface {
            Car* car = nullptr;
            void updateAction(btCollisionWorld*, btScalar dt) override {
                if (car->chassis->isActive() && !car->chassis->isStaticOrKinematicObject()) car->vehicle.updateVehicle(dt);
            }
            void debugDraw(btIDebugDraw*) override {}
        };
        // Bullet's own vehicle ray, asked about what a car on bare Bullet would stand on:
        // not its own chassis, not a volume without contact response (the game's wheels
        // skip both too; Bullet's default raycaster would test them in the narrow phase).
        struct Raycaster : btVehicleRaycaster {
            btDiscreteDynamicsWorld* world;
            const btCollisionObject* self;
            Raycaster(btDiscreteDynamicsWorld* w, const btCollisionObject* s) : world(w), self(s) {}
            void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
                struct Callback : btCollisionWorld::ClosestRayResultCallback {
                    Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s)
                        : ClosestRayResultCallback(a, b), self(s) {}
                    const btCollisionObject* self;
                    bool needsCollision(btBroadphaseProxy* proxy) const override {
                        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                        if (o == self || !o->hasContactResponse()) return false;
                        return ClosestRayResultCallback::needsCollision(proxy);
                    }
                };
                Callback cb(from, to, self);
                world->rayTest(from, to, cb);
                if (!cb.hasHit()) return nullptr;
                result.m_hitPointInWorld = cb.m_hitPointWorld;
                result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
                result.m_distFraction = cb.m_closestHitFraction;
                return const_cast<btCollisionObject*>(cb.m_collisionObject);
            }
        };
        Car(btDiscreteDynamicsWorld& world, btRigidBody* body)
            : chassis(body), raycaster(&world, body), vehicle(tuning, body, &raycaster) {
            vehicle.setCoordinateSystem(0, 1, 2);
            action.car = this;
        }
        void TakeInputs() {
            const float mass = chassis->getInvMass() > 0 ? 1.f / chassis->getInvMass() : 0.f;
            for (std::size_t i = 0; i < wheels.size(); ++i) {
                const vehicle::SuspensionWheel* c = wheels[i].Get();
                if (!c) continue;
                btWheelInfo& w = vehicle.getWheelInfo(static_cast<int>(i));
                const float r = std::max(c->radius, 0.01f);
                const float travel = std::max(c->suspensionDistance, 0.01f);
                w.m_wheelsRadius = r;
                w.m_suspensionRestLength1 = travel;
                w.m_maxSuspensionTravelCm = travel * 100.f;
                w.m_suspensionStiffness = c->suspensionSpring;
                w.m_wheelsDampingRelaxation = c->suspensionDamper;
                w.m_wheelsDampingCompression = c->compressionDamper;
                w.m_frictionSlip = c->grip;
                w.m_rollInfluence = c->rollInfluence;
                w.m_maxSuspensionForce = std::max(6000.f, mass * 9.81f * 4.f);
                const float brake = std::max(c->brakeTorque, 0.f);
                w.m_engineForce = brake > 0 ? 0.f : c->driveTorque / r;
                w.m_brake = brake / r * 0.02f;
                w.m_steering = glm::radians(c->steering);
            }
        }
        btRaycastVehicle::btVehicleTuning tuning;
        btRigidBody* chassis;
        Raycaster raycaster;
        btRaycastVehicle vehicle;
        Action action;
        std::vector<engine::Ref<vehicle::SuspensionWheel>> wheels;
    };

    // Each copy keeps the original's engine tag (user pointer and index), which the game's
    // pair rules read, and its Bullet groups, which they fall back on for objects without one.
    void Copy(const btCollisionObject* s) {
        const btBroadphaseProxy* proxy = s->getBroadphaseHandle();
        const int group = proxy ? proxy->m_collisionFilterGroup : int(btBroadphaseProxy::DefaultFilter);
        const int mask = proxy ? proxy->m_collisionFilterMask : int(btBroadphaseProxy::AllFilter);
        auto* shape = const_cast<btCollisionShape*>(s->getCollisionShape());
        Twin t{s, nullptr, false};
        if (const btRigidBody* src = btRigidBody::upcast(s)) {
            const float mass = src->getInvMass() > 0 ? 1.f / src->getInvMass() : 0.f;
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, src->getLocalInertia());
            info.m_startWorldTransform = src->getWorldTransform();
            info.m_friction = src->getFriction();
            info.m_restitution = src->getRestitution();
            info.m_rollingFriction = src->getRollingFriction();
            auto body = std::make_unique<btRigidBody>(info);
            // The game's world leaves gravity to the engine; here Bullet applies it.
            body->setFlags(src->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setCollisionFlags(src->getCollisionFlags());
            body->setLinearFactor(src->getLinearFactor());
            body->setAngularFactor(src->getAngularFactor());
            body->setLinearVelocity(src->getLinearVelocity());
            body->setAngularVelocity(src->getAngularVelocity());
            body->setSleepingThresholds(src->getLinearSleepingThreshold(), src->getAngularSleepingThreshold());
            body->forceActivationState(src->getActivationState());
            body->setUserPointer(src->getUserPointer());
            body->setUserIndex(src->getUserIndex());
            t.moving = !src->isStaticObject();
            world_.addRigidBody(body.get(), group, mask);
            if (mass > 0 || src->isKinematicObject()) body->setGravity(src->isKinematicObject() ? btVector3(0, 0, 0) : world_.getGravity());
            t.copy = std::move(body);
        } else {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape);
            object->setWorldTransform(s->getWorldTransform());
            object->setCollisionFlags(s->getCollisionFlags());
            object->setUserPointer(s->getUserPointer());
            object->setUserIndex(s->getUserIndex());
            // Trigger volumes ride along with their bodies in the game; here they follow too.
            t.moving = s->isKinematicObject() || (s->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world_.addCollisionObject(object.get(), group, mask);
            t.copy = std::move(object);
        }
        twinOf_[s] = t.copy.get();
        twins_.push_back(std::move(t));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<Twin> twins_;
    std::unordered_map<const btCollisionObject*, btCollisionObject*> twinOf_;
    std::vector<std::unique_ptr<Car>> cars_;
    int wheelCount_ = 0;
    std::vector<std::pair<const btCollisionObject*, const btCollisionShape*>> signature_;
};

// ---- the gameplay world ------------------------------------------------------------------

struct World {
    std::filesystem::path dataDir;
    std::unique_ptr<app::Game> game;
    bool sceneLoaded = false;
    std::string loadError;
    bench::City city;
    int sceneObjects = 0;
    int sceneCars = 0, sceneWalkers = 0, sceneEnemies = 0;  // the scene's own
    int cars = 0, walkers = 0, enemies = 0;                 // in all
    Vec3 districtOrigin{0, 0, 0};
    bool district = false;  // a district of roads was built for the benchmark
    double played = 0;      // seconds of the level played before measuring
    std::unique_ptr<BareMirror> bare;

    engine::Engine& E() { return game->Engine(); }
};

std::unique_ptr<World> g_world;

World& TheWorld() {
    if (g_world) return *g_world;
    g_world = std::make_unique<World>();
    World& w = *g_world;
    w.dataDir = NewDataDir("gameplay");
    app::GameConfig gc = HeadlessConfig(w.dataDir);
    gc.startScene = g_options.scene;
    w.game = std::make_unique<app::Game>(gc);
    game::UserPrefs::selectedLevel = g_options.level;
    w.sceneLoaded = w.game->Start();
    if (!w.sceneLoaded) w.loadError = w.E().LastLoadError();
    engine::Engine& e = w.E();
    w.played = StartLevel(e, 30.0);  // as a player starts it, until the streets are full
    w.sceneObjects = static_cast<int>(e.LiveObjectCount());
    w.sceneCars = CountCars(e);
    w.sceneWalkers = CountWalkers(e);
    w.sceneEnemies = CountEnemies(e);

    // The rest of the population: on the scene's roads, else on a district of its own
    // a kilometre away from the level's ground.
    const int moreCars = std::max(0, g_options.cars - w.sceneCars);
    const int moreWalkers = std::max(0, g_options.walkers - w.sceneWalkers);
    const int moreEnemies = std::max(0, g_options.enemies - w.sceneEnemies);
    w.city.network = e.FindFirst<traffic::RoadNetwork>();
    if (moreCars + moreWalkers + moreEnemies > 0) {
        if (!w.city.network) {
            w.districtOrigin = Vec3(1000, 0, 1000);
            w.city.network = bench::BuildNetwork(e, std::max(moreCars, 20), false, w.districtOrigin);
            w.district = true;
        } else {
            w.districtOrigin = w.city.network->transform().position();
        }
        bench::Populate(e, w.city, moreCars, moreWalkers);
        const char* const kinds[] = {"Characters/Enemies/EnemyPistol", "Characters/Enemies/EnemyRifle",
                                     "Characters/Enemies/EnemyMelee"};
        const auto& points = w.city.network->WalkPoints();
        for (int i = 0; i < moreEnemies && !points.empty(); ++i) {
            engine::Entity* t = e.LoadTemplate(kinds[i % 3]);
            if (!t) continue;
            const Vec3 p = points[static_cast<std::size_t>(i * 13 + 5) % points.size()].position;
            e.Copy(t, p + Vec3(0, 0.05f, 0), engine::QuatFromEuler({0, static_cast<float>(i * 47 % 360), 0}));
        }
    }
    if (moreCars + moreWalkers + moreEnemies > 0) e.RunFrames(60 * 4);  // the additions settle and get going
    w.cars = CountCars(e);
    w.walkers = CountWalkers(e);
    w.enemies = CountEnemies(e);
    w.bare = std::make_unique<BareMirror>(e);
    return w;
}

void Describe(benchmark::State& state, World& w) {
    std::string label = g_options.scene + (w.sceneLoaded ? "" : " (did not load: " + w.loadError + ")") + ", level " +
                        std::to_string(g_options.level);
    state.SetLabel(label);
    state.counters["level"] = g_options.level;
    state.counters["district"] = w.district ? 1 : 0;
    state.counters["played_s"] = w.played;
    for (const Census& c : g_survey) {
        const std::string k = "survey_" + std::to_string(c.level) + "_";
        state.counters[k + "cars"] = c.cars;
        state.counters[k + "pedestrians"] = c.walkers;
        state.counters[k + "enemies"] = c.enemies;
        state.counters[k + "spawner_cars"] = c.spawnerCars;
        state.counters[k + "spawner_pedestrians"] = c.spawnerWalkers;
        state.counters[k + "render_ms"] = c.renderMs;
        state.counters[k + "draw_calls"] = c.drawCalls;
        state.counters[k + "scene_draw_calls"] = c.sceneDrawCalls;
        state.counters[k + "shadow_draw_calls"] = c.shadowDrawCalls;
        state.counters[k + "triangles"] = static_cast<double>(c.triangles);
        state.counters[k + "low_render_ms"] = c.lowRenderMs;
        state.counters[k + "low_triangles"] = static_cast<double>(c.lowTriangles);
    }
    state.counters["cars"] = w.cars;
    state.counters["pedestrians"] = w.walkers;
    state.counters["enemies"] = w.enemies;
    state.counters["scene_objects"] = w.sceneObjects;
    state.counters["scene_cars"] = w.sceneCars;
    state.counters["scene_pedestrians"] = w.sceneWalkers;
    state.counters["scene_enemies"] = w.sceneEnemies;
}

double ModuleSeconds(const char* type, engine::ModuleCall call) {
    double s = 0;
    for (const auto& m : FrameProfile::Modules())
        if (m.call == call && m.type == type) s += m.seconds;
    return s;
}

void BM_GameplayFrame(benchmark::State& state) {
    World& w = TheWorld();
    engine::Engine& e = w.E();
    auto* physics = e.GetSubsystem<engine::PhysicsWorld>();
    const float fixed = e.FixedDeltaTime();
    double frame = 0, bare = 0, carried = 0;
    long long frames = 0, steps = 0, rebuilds = 0;
    FrameProfile::Reset();
    FrameProfile::Enable(true, false);  // phases and modules only: a few clock reads a frame
    std::vector<traffic::TrafficCar*> cars;
    for (auto _ : state) {
        // Not timed: the cars about now (spawners bring new ones out), carried or not.
        cars = e.FindAll<traffic::TrafficCar>();
        if (!g_options.carry)
            for (traffic::TrafficCar* c : cars) c->farDistance = 0;
        const std::uint64_t before = physics ? physics->StepCount() : 0;
        const auto t0 = Clock::now();
        e.Step(1.0 / 60.0);
        const auto t1 = Clock::now();
        frame += Seconds(t0, t1);
        const std::uint64_t taken = physics ? physics->StepCount() - before : 0;
        if (taken > 0 && w.bare->Stale(e)) {  // not timed, as the game's own set-up is not
            w.bare.reset();
            w.bare = std::make_unique<BareMirror>(e);
            ++rebuilds;
        }
        for (std::uint64_t k = 0; k < taken; ++k) {
            w.bare->Follow();
            const auto b0 = Clock::now();
            w.bare->Step(fixed);
            bare += Seconds(b0, Clock::now());
        }
        steps += static_cast<long long>(taken);
        ++frames;
        for (traffic::TrafficCar* c : cars) carried += c->carried() ? 1 : 0;
    }
    FrameProfile::Enable(false);
    const double n = static_cast<double>(std::max(frames, 1LL));
    Describe(state, w);
    const double physicsStep = ModuleSeconds("engine::PhysicsWorld", engine::ModuleCall::FixedStep);
    state.counters["frame_ms"] = frame / n * 1e3;
    state.counters["bare_physics_ms"] = bare / n * 1e3;
    state.counters["frame_over_bare"] = bare > 0 ? frame / bare : 0;
    state.counters["physics_world_ms"] = physicsStep / n * 1e3;
    state.counters["physics_world_over_bare"] = bare > 0 ? physicsStep / bare : 0;
    state.counters["realtime_x"] = frame > 0 ? (n / 60.0) / frame : 0;
    state.counters["fixed_steps_per_frame"] = static_cast<double>(steps) / n;
    state.counters["bare_rebuilds"] = static_cast<double>(rebuilds);
    state.counters["bodies"] = w.bare->Bodies();
    state.counters["moving_bodies"] = w.bare->MovingBodies();
    state.counters["vehicles"] = w.bare->Vehicles();
    state.counters["wheels"] = w.bare->Wheels();
    state.counters["cars_carried"] = carried / n;
    for (int p = 0; p < static_cast<int>(engine::FramePhase::Count); ++p) {
        const auto phase = static_cast<engine::FramePhase>(p);
        state.counters[std::string("phase_") + FrameProfile::PhaseName(phase) + "_ms"] = FrameProfile::Seconds(phase) / n * 1e3;
    }
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Which component types count as what. Physics: the physics world's step and the
// OnPhysicsStep of the wheels and anti-roll bars that feed it. AI: the traffic agents (their navigation, driving and
// walking decisions), the spawners and the enemies and the game's pedestrians.
// Everything else is game logic.
enum class Share { Physics, Ai, Logic };
Share ShareOf(const std::string& type, int list) {
    static const char* const physics[] = {"SuspensionWheel", "AntiRollBar", "Body"};
    static const char* const ai[] = {"TrafficAI",     "TrafficNavigation", "TrafficCar", "PedestrianAI", "AgentAI",
                                     "Spawner",       "Enemy",             "Pedestrian", "Locomotion",   "Detect",
                                     "Alert",         "AssignTarget",      "traffic::"};
    auto has = [&](const char* word) { return type.find(word) != std::string::npos; };
    // A wheel's OnAfterFrame only places its visible model: that is game logic.
    for (const char* p : physics)
        if (has(p)) return list == 0 ? Share::Physics : Share::Logic;
    for (const char* a : ai)
        if (has(a)) return Share::Ai;
    return Share::Logic;
}

void BM_GameplaySplit(benchmark::State& state) {
    World& w = TheWorld();
    engine::Engine& e = w.E();
    double frame = 0;
    long long frames = 0;
    FrameProfile::Reset();
    FrameProfile::Enable(true, true);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        e.Step(1.0 / 60.0);
        frame += Seconds(t0, Clock::now());
        ++frames;
    }
    FrameProfile::Enable(false);
    const double n = static_cast<double>(std::max(frames, 1LL));
    double share[3] = {0, 0, 0};
    std::vector<std::pair<double, std::string>> top;
    for (const auto& c : FrameProfile::Components()) {
        share[static_cast<int>(ShareOf(c.type, c.list))] += c.seconds;
        top.emplace_back(c.seconds, c.type + (c.list == 0 ? ".OnPhysicsStep" : c.list == 1 ? ".Update" : ".OnAfterFrame"));
    }
    const double physicsWorld = ModuleSeconds("engine::PhysicsWorld", engine::ModuleCall::FixedStep);
    share[static_cast<int>(Share::Physics)] += physicsWorld;
    // The rest of the frame (other modules, starts, delayed calls, routines, destruction)
    // is the game's logic.
    const double counted = share[0] + share[1] + share[2];
    share[static_cast<int>(Share::Logic)] += std::max(0.0, frame - counted);
    Describe(state, w);
    state.counters["frame_ms"] = frame / n * 1e3;
    state.counters["physics_ms"] = share[0] / n * 1e3;
    state.counters["ai_ms"] = share[1] / n * 1e3;
    state.counters["logic_ms"] = share[2] / n * 1e3;
    state.counters["physics_%"] = frame > 0 ? 100 * share[0] / frame : 0;
    state.counters["ai_%"] = frame > 0 ? 100 * share[1] / frame : 0;
    state.counters["logic_%"] = frame > 0 ? 100 * share[2] / frame : 0;
    // The five dearest component calls, for the report (all of them on stderr with QW_BENCH_ALL_CALLS set).
    std::sort(top.begin(), top.end(), std::greater<>());
    if (std::getenv("QW_BENCH_ALL_CALLS"))
        for (const auto& [seconds, name] : top) std::fprintf(stderr, "%8.4f ms  %s\n", seconds / n * 1e3, name.c_str());
    std::string label;
    for (std::size_t i = 0; i < top.size() && i < 5; ++i) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s%s %.3f ms", i ? "; " : "", top[i].second.c_str(), top[i].first / n * 1e3);
        label += buf;
    }
    state.SetLabel(label);
}
BENCHMARK(BM_GameplaySplit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- rendering ---------------------------------------------------------------------------

// Places in the city to look from (views 2 and up): where the most is in sight.
struct Spot {
    const char* name;
    Vec3 at, lookAt;
};
const Spot kSpots[] = {
    {"Downtown street", {6, 2.2f, -86}, {200, 1, -84}},
    {"Westend street", {-190, 2.2f, -70}, {-192, 1, 150}},
    {"Harbourside street", {390, 2.2f, 6}, {660, 1, 0}},
    {"over the city", {-60, 170, -95}, {150, 0, 90}},
    {"Ironworks street", {390, 2.2f, -170}, {670, 1, -168}},
};

// A frame at 1280x720 on the software GL: the level as its main camera sees it (view 0),
// a street of the district full of traffic (view 1), and the spots above (views 2 on).
void BM_RenderFrame(benchmark::State& state) {
    World& w = TheWorld();
    engine::Engine& e = w.E();
    engine::Camera* camera = engine::Camera::Main(e);
    if (!camera) {
        engine::Entity* o = e.CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().SetPosition(Vec3(0, 10, -30));
        o->transform().SetEulerAngles({15, 0, 0});
        camera = o->Add<engine::Camera>();
    }
    engine::Transform& t = camera->transform();
    const Vec3 keepPosition = t.position();
    const engine::Quat keepRotation = t.rotation();
    if (state.range(0) == 1 && w.city.network && w.city.network->Nodes().size() > 4) {
        const Vec3 a = w.city.network->Nodes()[1].position;  // world positions
        const Vec3 b = w.city.network->Nodes()[4].position;
        t.SetPosition(a + Vec3(3.f, 11.f, -26.f));
        t.LookAt(glm::mix(a, b, 0.42f));
    }
    const auto view = static_cast<std::size_t>(state.range(0));
    if (view >= 2 && view - 2 < std::size(kSpots)) {
        t.SetPosition(kSpots[view - 2].at);
        t.LookAt(kSpots[view - 2].lookAt);
    }
    // What the city switches by distance follows the camera, as it would a few frames after
    // arriving there.
    for (game::DistanceCull* c : e.FindAll<game::DistanceCull>()) c->Apply(t.position());
    engine::Renderer* r = engine::Renderer::Install(e);
    const auto quality = state.range(1) == 0 ? engine::RenderQuality::High : engine::RenderQuality::Low;
    r->SetQuality(quality);
    std::string error;
    if (!r->RenderOffscreen(e, 1280, 720, &error)) {
        t.SetPositionAndRotation(keepPosition, keepRotation);
        state.SkipWithError(("no software GL: " + error).c_str());
        return;
    }
    engine::Image pixels;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r->RenderOffscreen(e, 1280, 720);
        r->ReadPixels(pixels);  // waits for the frame to finish
        seconds += Seconds(t0, Clock::now());
    }
    t.SetPositionAndRotation(keepPosition, keepRotation);
    for (game::DistanceCull* c : e.FindAll<game::DistanceCull>()) c->Apply(keepPosition);
    const auto& s = r->LastStats();
    const double ms = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) * 1e3;
    const std::string where = view >= 2 && view - 2 < std::size(kSpots) ? kSpots[view - 2].name
                              : view == 1                                ? "street with traffic"
                                                                         : g_options.scene + " level " + std::to_string(g_options.level);
    state.SetLabel(where + ", quality " + engine::QualityName(quality));
    state.counters["quality_low"] = state.range(1);
    state.counters["render_ms"] = ms;
    state.counters["over_60fps_budget"] = ms / (1000.0 / 60.0);
    bench::PutRenderCounters(state, s);
}
// Each view at High (today's picture, quality 0) and at Low (quality 1), in the same run.
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"view", "quality"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

bool TakeOption(int& argc, char** argv, const char* name, std::string& value) {
    for (int i = 1; i < argc; ++i) {
        const std::size_t len = std::strlen(name);
        std::string found;
        int used = 0;
        if (std::strcmp(argv[i], name) == 0 && i + 1 < argc) {
            found = argv[i + 1];
            used = 2;
        } else if (std::strncmp(argv[i], name, len) == 0 && argv[i][len] == '=') {
            found = argv[i] + len + 1;
            used = 1;
        }
        if (!used) continue;
        value = found;
        for (int j = i; j + used <= argc; ++j) argv[j] = argv[j + used];
        argc -= used;
        return true;
    }
    return false;
}

bool TakeInt(int& argc, char** argv, const char* name, int& value) {
    std::string text;
    if (!TakeOption(argc, argv, name, text)) return true;
    try {
        std::size_t used = 0;
        value = std::stoi(text, &used);
        if (used == text.size() && value >= 0) return true;
    } catch (const std::exception&) {
    }
    std::fprintf(stderr, "gameplay_bench: %s needs a whole number, not '%s'\n", name, text.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    TakeOption(argc, argv, "--scene", g_options.scene);
    if (!TakeInt(argc, argv, "--level", g_options.level) || !TakeInt(argc, argv, "--cars", g_options.cars) ||
        !TakeInt(argc, argv, "--walkers", g_options.walkers) || !TakeInt(argc, argv, "--enemies", g_options.enemies) ||
        !TakeInt(argc, argv, "--carry", g_options.carry))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (g_options.level == 0) {
        // The busiest level: the most cars, pedestrians and enemies about (the first of equals).
        Survey();
        g_options.level = 1;
        int most = -1;
        for (const Census& c : g_survey)
            if (c.Total() > most) {
                most = c.Total();
                g_options.level = c.level;
            }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_world) {
        const auto dir = g_world->dataDir;
        g_world.reset();
        std::filesystem::remove_all(dir);
    }
    return 0;
}
