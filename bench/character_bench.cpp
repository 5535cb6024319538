// Sixty armed characters fighting in one scene: two teams closing in, strafing and firing a
// hitscan shot each every second, with the player's camera rig following one of them.
// Reports the cost of a frame, what of it the physics simulation takes, and the share of
// the package's scene queries (ray casts and overlap tests) in it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/Inventory.h"
#include "packages/character/Queries.h"
#include "packages/character/ShootableWeapon.h"

namespace {

using engine::Vec3;

// The physics world, with the time of its steps taken.
class TimedPhysics : public engine::PhysicsWorld {
public:
    // The base step runs between two clock readings and the difference is added to a running
    // total, so several fixed steps within one frame all count towards that frame.
    void OnFixedStep(engine::Engine& e, float dt) override {
        const auto t0 = std::chrono::steady_clock::now();
        engine::PhysicsWorld::OnFixedStep(e, dt);
        nanoseconds += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    }
    // Summed since the last reset. The benchmark sets it to zero once the arena is built, which
    // keeps the warm-up frames out of the result.
    std::uint64_t nanoseconds = 0;
};

// The fighters of the current arena, shared by the code that spawns them and by each Brawler
// looking for an opponent. Being static it outlives an arena, so it is cleared before filling and
// again after measuring.
std::vector<engine::Ref<engine::Entity>>& Roster() {
    static std::vector<engine::Ref<engine::Entity>> r;
    return r;
}

// A fighter's mind: the nearest opponent, closing to a fighting distance, strafing, one shot
// a second; back at its spawn point when it falls.
class Brawler : public engine::Component {
public:
    int team = 0;
    // Shifts the strafing sine, so that fighters do not sway in step.
    float phase = 0;
    Vec3 spawn{0, 0, 0};
    // Engine time in seconds at which the next shot is due.
    double nextShot = 0;
    double nextLook = 0;
    engine::Ref<engine::Entity> target;

    void OnFrame() override {
        auto* c = Get<character::CharacterController>();
        auto* h = Get<character::CharacterHealth>();
        const double now = GetEngine().Time();
        // A fallen fighter spends this frame on getting up at its spawn point. Its target and both
        // timers stay as they were.
        if (!h->alive) {
            h->Revive();
            c->SetPosition(spawn);
            return;
        }
        // A search walks the whole roster, so each fighter makes one only every half second and
        // keeps the target found until the next, even if that target falls meanwhile.
        if (now >= nextLook) {
            nextLook = now + 0.5;
            float best = 1e9f;
            target.Reset();
            for (const auto& r : Roster()) {
                engine::Entity* o = r.Get();
                // Everything in the roster must carry a Brawler, as it is used here without a
                // check; the arena adds the component before the roster entry.
                if (!o || o == &entity() || o->Get<Brawler>()->team == team) continue;
                if (!o->Get<character::CharacterHealth>()->alive) continue;
                const float d = glm::length(o->transform().position() - transform().position());
                if (d < best) best = d, target = o;
            }
        }
        engine::Entity* t = target.Get();
        if (!t) return;
        const Vec3 to = t->transform().position() - transform().position();
        const float d = glm::length(to);
        // Yaw 0 looks along +z, hence x before z: an opponent straight along +x gives 90 degrees.
        c->SetLookYaw(glm::degrees(std::atan2(to.x, to.z)));
        c->SetAim(true);
        // Between 7 and 14 units the fighter holds its distance; the gap between the limits keeps
        // it from switching between advance and retreat around a single value.
        const float forward = d > 14 ? 0.8f : (d < 7 ? -0.5f : 0.f);
        c->SetMovementInput({std::sin(static_cast<float>(now) * 0.9f + phase) * 0.7f, forward});
        if (now >= nextShot) {
            // Counted from the time due, not from now, so rounding up to a frame does not add up:
            // a shot due at 0.517 is followed by one due at 1.517.
            nextShot += 1.0;
            if (auto* inv = Get<character::Inventory>())
                if (auto* gun = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon())) gun->FireOneShot();
        }
    }
};
QW_COMPONENT(Brawler) {}

struct Arena {
    std::unique_ptr<engine::Engine> engine;
    // Owned by the engine; kept here to read and reset the step time.
    TimedPhysics* physics = nullptr;

    explicit Arena(int fighters) {
        engine::EngineConfig cfg;
        cfg.seed = 7;
        engine = std::make_unique<engine::Engine>(cfg);
        engine->AddSubsystem(std::make_unique<engine::Input>());
        physics = engine->AddSubsystem(std::make_unique<TimedPhysics>());
        engine::Engine& e = *engine;
        auto box = [&](Vec3 p, Vec3 s) {
            engine::Entity* o = e.CreateObject("Block");
            o->transform().SetPosition(p);
            o->Add<engine::BoxShape>()->size = s;
        };
        // One unit thick and centred at -0.5, so its top lies at y = 0, where the fighters are
        // placed.
        box({0, -0.5f, 0}, {200, 1, 200});
        // Cover to fight around.
        for (int i = 0; i < 24; ++i) box({-30.f + 60.f * ((i * 7) % 24) / 23.f, 1, -20.f + 40.f * ((i * 11) % 24) / 23.f}, {2, 2, 1});
        Roster().clear();
        engine::Entity* rifle = e.LoadTemplate("Characters/Enemy");
        engine::Entity* pistol = e.LoadTemplate("Characters/EnemyPistol");
        // Even indices form one team and odd ones the other, in two facing lines. Fighter 5 is
        // team 1, rank 2, at x = -25, z = 22; sixty fighters reach from x = -29 to 29.
        for (int i = 0; i < fighters; ++i) {
            const int team = i % 2;
            const int rank = i / 2;
            const Vec3 at{-29.f + 2.f * static_cast<float>(rank), 0, team ? 22.f : -22.f};
            // Every third rank carries the pistol: 20 of 60 fighters.
            engine::Entity* o = e.Copy(rank % 3 == 0 ? pistol : rifle, at,
                                                  glm::angleAxis(glm::radians(team ? 180.f : 0.f), engine::kUp));
            auto* b = o->Add<Brawler>();
            b->team = team;
            b->phase = static_cast<float>(i) * 0.7f;
            b->spawn = at;
            b->nextShot = 0.5 + 0.017 * i;  // not all on the same frame
            Roster().emplace_back(o);
            if (auto* inv = o->Get<character::Inventory>())
                if (auto* gun = dynamic_cast<character::ShootableWeapon*>(inv->CurrentWeapon())) gun->spread = 3;
        }
        // The player's view follows the first fighter.
        engine::Entity* rig = e.Copy(e.LoadTemplate("Characters/CameraRig"));
        auto* cam = rig->Get<character::CameraController>();
        // Needs at least one fighter, since the front of an empty roster is undefined.
        cam->SetCharacter(Roster().front().Get());
        cam->SetImmediatePosition();
        e.RunFrames(120);  // into the fight
    }
};

void BM_SixtyArmedCharacters(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    engine::Engine& e = *arena.engine;
    // Switched on only after the arena has been built and warmed up, so the query figures cover
    // the measured frames alone.
    character::QueryStats::enabled = true;
    character::QueryStats::Reset();
    arena.physics->nanoseconds = 0;
    int hits = 0, deaths = 0;
    // Shots also strike cover and ground; only objects with health are counted. Both hooks capture
    // locals by reference and are declared after them, so they are gone before the counters are.
    character::ScopedHook<const character::HitscanHitEvent&> hitSub(character::Hooks::HitscanHit(), [&](const auto& h) {
        hits += h.object->template Get<character::CharacterHealth>() ? 1 : 0;
    });
    character::ScopedHook<const character::DeathEvent&> deathSub(character::Hooks::Died(), [&](const auto&) { ++deaths; });
    std::uint64_t frames = 0;
    std::uint64_t frameNs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The fixed step makes 60 frames one simulated second, which the per-second counters below
        // rely on.
        e.Step(1.0 / 60.0);
        frameNs += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        ++frames;
    }
    character::QueryStats::enabled = false;
    const double n = static_cast<double>(frames);
    const double frameMs = static_cast<double>(frameNs) / n / 1e6;
    const double physicsMs = static_cast<double>(arena.physics->nanoseconds) / n / 1e6;
    const double queryMs = static_cast<double>(character::QueryStats::nanoseconds) / n / 1e6;
    const double packageMs = frameMs - physicsMs;  // components and the frame loop
    // That it is a fight: shots that hit a character, and characters that fell, per second.
    state.counters["character_hits_per_s"] = hits / (n / 60.0);
    // Per simulated second, not wall time: 25 deaths in 600 frames are 25 / 10 = 2.5.
    state.counters["deaths_per_s"] = deaths / (n / 60.0);
    state.counters["frame_ms"] = frameMs;
    state.counters["physics_step_ms"] = physicsMs;
    state.counters["package_ms"] = packageMs;
    state.counters["queries_ms"] = queryMs;
    state.counters["rays_per_frame"] = static_cast<double>(character::QueryStats::rays) / n;
    state.counters["overlaps_per_frame"] = static_cast<double>(character::QueryStats::overlaps) / n;
    state.counters["query_share_of_package"] = packageMs > 0 ? queryMs / packageMs : 0;
    state.counters["query_share_of_frame"] = frameMs > 0 ? queryMs / frameMs : 0;
    Roster().clear();
}
// A fixed count makes each run cover the same ten simulated seconds of the fight, however fast the
// machine is.
BENCHMARK(BM_SixtyArmedCharacters)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
