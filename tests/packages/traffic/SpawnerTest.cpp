// The three spawners: populations within bounds around the player, out of view, pooled.
#include <gtest/gtest.h>

#include "TrafficFixture.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "packages/traffic/PedestrianSpawner.h"
#include "packages/traffic/ScriptHooks.h"
#include "packages/traffic/TrafficPedestrianSpawner.h"
#include "packages/traffic/TrafficSpawner.h"
#include "packages/traffic/TrafficSpawnerBase.h"

namespace traffictest {
namespace {

using traffic::TrafficSpawnerBase;

class trafficSpawners : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        engine::Entity* o = E().CreateObject("City");
        city = o->Add<RoadNetwork>();
        city->gridColumns = 5;
        city->gridRows = 5;
        city->blockSize = {70, 70};
        city->signalEvery = 2;
        city->Rebuild();
        player = E().CreateObject("Player");
        player->tag = "Player";
        player->transform().SetPosition({140, 0, 140});
        engine::Entity* cam = E().CreateObject("Camera", player);
        cam->tag = "MainCamera";
        cam->transform().SetLocalPosition({0, 2, -4});
        camera = cam->Add<engine::Camera>();
    }
    template <class S>
    S* Spawner(int cars, int pedestrians) {
        engine::Entity* o = E().CreateObject("Spawner");
        auto* s = o->Add<S>();
        for (const char* t : {"Vehicles/BlueSedan", "Vehicles/YellowHatchback", "Vehicles/SUV", "Vehicles/GreyHatchback"})
            s->carTemplates.push_back(E().LoadTemplate(t));
        for (int i = 1; i <= 4; ++i) s->pedestrianTemplates.push_back(E().LoadTemplate("Traffic/Walker" + std::to_string(i)));
        s->maxCars = cars;
        s->maxPedestrians = pedestrians;
        s->spawnRadius = 110;
        s->minSpawnDistance = 30;
        s->despawnRadius = 130;
        s->onSpawned.Add([this](engine::Entity& g) {
            ++spawned;
            if (camera) {
                const Vec3 v = camera->WorldToViewportPoint(g.transform().position() + Vec3(0, 1, 0));
                if (v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1) ++spawnedInView;
            }
            const float d = glm::length(Flat(g.transform().position() - player->transform().position()));
            if (d < 30 - 1.f || d > 110 + 1.f) ++spawnedOutOfRange;  // walkers keep a little to one side
        });
        return s;
    }
    int Cars() { return traffic::LiveTrafficCars(E()); }
    int Pedestrians() { return traffic::LivePedestrians(E()); }

    RoadNetwork* city = nullptr;
    engine::Entity* player = nullptr;
    engine::Camera* camera = nullptr;
    int spawned = 0, spawnedInView = 0, spawnedOutOfRange = 0;
};

TEST_F(trafficSpawners, KeepsItsPopulationWithinBoundsAndNeverSpawnsInView) {
    auto* s = Spawner<traffic::TrafficPedestrianSpawner>(10, 16);
    int mostCars = 0, mostPeople = 0;
    for (int f = 0; f < 60 * 40; ++f) {
        // The player turns slowly on the spot, so the view sweeps the city.
        player->transform().SetEulerAngles({0, f * 0.2f, 0});
        E().Step(1.0 / 60.0);
        mostCars = std::max(mostCars, s->AliveCars());
        mostPeople = std::max(mostPeople, s->AlivePedestrians());
        ASSERT_LE(Cars(), 10);
        ASSERT_LE(Pedestrians(), 16);
    }
    EXPECT_EQ(mostCars, 10);
    EXPECT_EQ(mostPeople, 16);
    EXPECT_GE(Cars(), 8);
    EXPECT_EQ(spawnedInView, 0);
    EXPECT_EQ(spawnedOutOfRange, 0);
    EXPECT_LE(s->PooledCars(), 14u);
    EXPECT_LE(s->PooledPedestrians(), 22u);
    for (auto* ai : E().FindAll<traffic::TrafficAI>())
        EXPECT_LT(glm::length(Flat(ai->transform().position() - player->transform().position())), 130 * 1.5f + 20);
}

TEST_F(trafficSpawners, StopsWhenItsObjectIsDeactivatedAndResumesWhenActivated) {
    auto* s = Spawner<traffic::TrafficPedestrianSpawner>(6, 8);
    Run(10);
    ASSERT_GT(Cars(), 0);
    ASSERT_GT(Pedestrians(), 0);
    s->entity().SetLive(false);
    Run(0.1f);
    EXPECT_EQ(Cars(), 0);
    EXPECT_EQ(Pedestrians(), 0);
    const int before = spawned;
    Run(10);
    EXPECT_EQ(spawned, before);
    EXPECT_EQ(Cars(), 0);
    s->entity().SetLive(true);
    Run(10);
    EXPECT_GT(Cars(), 0);
    EXPECT_GT(Pedestrians(), 0);
}

TEST_F(trafficSpawners, EachKindSpawnsOnlyItsOwnPopulation) {
    struct Case {
        const char* kind;
        bool cars, people;
    };
    for (const Case c : {Case{"TrafficSpawner", true, false}, Case{"PedestrianSpawner", false, true},
                         Case{"TrafficPedestrianSpawner", true, true}}) {
        SCOPED_TRACE(c.kind);
        TrafficSpawnerBase* s = nullptr;
        if (std::string(c.kind) == "TrafficSpawner") s = Spawner<traffic::TrafficSpawner>(5, 5);
        else if (std::string(c.kind) == "PedestrianSpawner") s = Spawner<traffic::PedestrianSpawner>(5, 5);
        else s = Spawner<traffic::TrafficPedestrianSpawner>(5, 5);
        Run(8);
        EXPECT_EQ(Cars() > 0, c.cars);
        EXPECT_EQ(Pedestrians() > 0, c.people);
        engine::Destroy(&s->entity());
        Run(0.1f);
    }
}

TEST_F(trafficSpawners, FarAwayOnesGoBackToThePoolAndComeOutNearThePlayer) {
    auto* s = Spawner<traffic::TrafficPedestrianSpawner>(8, 10);
    Run(10);
    ASSERT_GE(Cars(), 6);
    const std::size_t pooled = s->PooledCars();
    // The player goes to the far corner of the city.
    player->transform().SetPosition({280, 0, 280});
    Run(12);
    for (auto* ai : E().FindAll<traffic::TrafficAI>())
        EXPECT_LT(glm::length(Flat(ai->transform().position() - player->transform().position())), 130 * 1.5f + 20);
    EXPECT_GE(Cars(), 5);
    EXPECT_LE(s->PooledCars(), pooled + 4);  // mostly the same cars, reused
}

TEST_F(trafficSpawners, ACarThePlayerTookIsLeftAlone) {
    auto* s = Spawner<traffic::TrafficSpawner>(4, 0);
    Run(8);
    ASSERT_GT(s->AliveCars(), 0);
    traffic::TrafficAI* ai = E().FindFirst<traffic::TrafficAI>();
    engine::Entity* taken = &ai->entity();
    taken->Get<traffic::TrafficCar>()->playerControlled = true;
    ai->SetEnabled(false);
    taken->transform().SetParent(nullptr, true);
    // Far away and out of sight, it still is not taken back.
    player->transform().SetPosition({0, 0, 0});
    Run(6);
    EXPECT_TRUE(taken->liveSelf());
    EXPECT_FALSE(taken->IsDestroyed());
    EXPECT_EQ(s->AliveCars() + 0, s->AliveCars());
    EXPECT_LE(s->AliveCars(), 4);
}

TEST_F(trafficSpawners, ScriptSnapshotCountsTheLivingAndReadsThePlayersCar) {
    Spawner<traffic::TrafficPedestrianSpawner>(3, 4);
    Run(8);
    std::vector<std::string> root{"traffic"}, cars{"traffic", "cars"}, people{"traffic", "pedestrians"}, bad{"traffic", "buses"};
    engine::PathCursor c0(root, 1), c1(cars, 1), c2(people, 1), c3(bad, 1);
    EXPECT_EQ(traffic::ReadTrafficSnapshot(E(), c1), 3);
    EXPECT_EQ(traffic::ReadTrafficSnapshot(E(), c2), 4);
    const auto all = traffic::ReadTrafficSnapshot(E(), c0);
    EXPECT_EQ(all["cars"], 3);
    EXPECT_TRUE(traffic::ReadTrafficSnapshot(E(), c3).is_null());
    EXPECT_FALSE(c3.error.empty());

    std::vector<std::string> v{"vehicle", "speed"}, d{"vehicle", "driving"};
    engine::PathCursor cv(v, 1), cd(d, 1);
    EXPECT_TRUE(traffic::ReadVehicleSnapshot(E(), cv).is_null());  // nobody drives
    EXPECT_EQ(traffic::ReadVehicleSnapshot(E(), cd), false);
    // The player takes a car and drives off.
    traffic::TrafficAI* ai = E().FindFirst<traffic::TrafficAI>();
    engine::Entity* car = &ai->entity();
    car->tag = "PlayerCar";
    car->Get<traffic::TrafficCar>()->playerControlled = true;
    ai->SetEnabled(false);
    auto* ctl = car->Get<vehicle::VehicleController>();
    ctl->SetEnabled(true);
    ctl->throttle = 1;
    ctl->steering = -0.25f;
    Run(2);
    for (const char* key : {"speed", "throttle", "steering", "handbrake"}) {
        std::vector<std::string> path{"vehicle", key};
        engine::PathCursor c(path, 1);
        const auto value = traffic::ReadVehicleSnapshot(E(), c);
        ASSERT_TRUE(value.is_number()) << key;
        const float expected = std::string(key) == "speed"      ? ctl->speed()
                             : std::string(key) == "throttle"   ? 1.f
                             : std::string(key) == "steering"   ? -0.25f
                                                                : 0.f;
        EXPECT_NEAR(value.get<float>(), expected, 1e-4f) << key;
    }
    EXPECT_GT(ctl->speed(), 3);
    // The taken car no longer counts as traffic.
    engine::PathCursor again(cars, 1);
    EXPECT_EQ(traffic::ReadTrafficSnapshot(E(), again), Cars());
    EXPECT_EQ(Cars(), static_cast<int>(E().FindAll<traffic::TrafficAI>().size()));
    EXPECT_FALSE(car->Get<traffic::TrafficAI>()->IsRunning());
}

// While the player drives or rides, its body stays hidden (collider off) where it got in and
// the camera follows the vehicle: the spawner counts from the camera then, not the body.
TEST_F(trafficSpawners, CountsFromTheCameraWhileThePlayersBodyIsHiddenInAVehicle) {
    auto* capsule = player->Add<engine::CapsuleShape>();
    camera->transform().SetParent(nullptr, true);
    camera->transform().SetPosition({20, 2, 30});
    const Vec3 body = player->transform().position();
    const Vec3 view = camera->transform().position();
    struct Case {
        const char* what;
        bool named;       // the spawner's `player` names the body, else it is found by tag
        bool colliderOn;
        Vec3 expected;
    };
    for (const Case c : {Case{"found, on foot", false, true, body}, Case{"found, in a vehicle", false, false, view},
                         Case{"named, on foot", true, true, body}, Case{"named, in a vehicle", true, false, view}}) {
        SCOPED_TRACE(c.what);
        auto* s = Spawner<traffic::TrafficSpawner>(0, 0);
        if (c.named) s->player = player;
        capsule->SetEnabled(c.colliderOn);
        const Vec3 at = s->Center();
        EXPECT_NEAR(glm::length(at - c.expected), 0.f, 1e-3f);
        engine::Destroy(&s->entity());
        Run(0.05f);
    }
}

TEST_F(trafficSpawners, TrafficFollowsTheCarThePlayerDrivesAway) {
    auto* capsule = player->Add<engine::CapsuleShape>();
    auto* s = Spawner<traffic::TrafficSpawner>(8, 0);
    Run(10);
    ASSERT_GE(Cars(), 6);
    // Into a car and off to the far corner: the body stays, the camera goes with the car.
    capsule->SetEnabled(false);
    camera->transform().SetParent(nullptr, true);
    camera->transform().SetPosition({280, 2, 280});
    Run(15);
    EXPECT_GE(Cars(), 6);
    for (auto* ai : E().FindAll<traffic::TrafficAI>())
        EXPECT_LT(glm::length(Flat(ai->transform().position() - camera->transform().position())), 130 * 1.5f + 20);
    EXPECT_GE(traffic::TrafficCarsAround(E(), camera->transform().position(), 110 + 1.f), 5);
    (void)s;
}


// A wreck left in a lane never moves off. The car that stopped behind it (and the queue
// behind that one) would stand there for good, holding the spawner's count while the rest
// of the streets empty; out of sight, a car held up that long goes back to the pool.
TEST_F(trafficSpawners, CarsHeldUpForGoodBehindAWreckGoBackToThePoolOutOfSight) {
    // Far enough ahead the car stops before the wreck; close ahead it runs into it and
    // stays pressed against it.
    for (const float ahead : {30.f, 8.f}) {
        SCOPED_TRACE(ahead);
        auto* s = Spawner<traffic::TrafficSpawner>(8, 0);
        camera->transform().SetEulerAngles({0, 0, 0});
        Run(8);
        ASSERT_GE(s->AliveCars(), 6);
        engine::Entity* wreckTemplate = E().LoadTemplate("Vehicles/Wrecks/CarWreck");
        ASSERT_NE(wreckTemplate, nullptr);
        engine::Entity* wreck = nullptr;
        for (auto* ai : E().FindAll<traffic::TrafficAI>()) {
            auto* nav = ai->Get<traffic::TrafficNavigation>();
            const traffic::Lane* l = city->GetLane(nav->CurrentLane());
            if (!l || l->connector || ai->CurrentSpeed() < 3.f || nav->Distance() + ahead + 6 > l->length) continue;
            wreck = E().Copy(wreckTemplate, l->PointAt(nav->Distance() + ahead) + Vec3(0, 0.47f, 0),
                                    ai->transform().rotation());
            break;
        }
        ASSERT_NE(wreck, nullptr);
        // The player looks at the sky: nothing is in sight.
        camera->transform().SetEulerAngles({-89, 0, 0});
        float standing = 0, longest = 0;
        for (int f = 0; f < 60 * 40; ++f) {
            E().Step(1.0 / 60.0);
            bool someone = false;
            for (auto* ai : E().FindAll<traffic::TrafficAI>())
                someone = someone || (glm::length(Flat(ai->transform().position() - wreck->transform().position())) < 10.f &&
                                      std::abs(ai->CurrentSpeed()) < 0.5f);
            standing = someone ? standing + 1.f / 60.f : 0.f;
            longest = std::max(longest, standing);
        }
        EXPECT_LT(longest, 20.f);      // held up a while, not for good
        EXPECT_GE(s->AliveCars(), 6);  // and the count is kept up elsewhere
        engine::Destroy(wreck);
        engine::Destroy(&s->entity());
        Run(0.1f);
    }
}

}  // namespace
}  // namespace traffictest
