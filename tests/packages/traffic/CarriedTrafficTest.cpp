// Traffic cars far from every camera and out of view are carried along their lanes instead
// of rolling on their wheels: when that happens, that the switch either way shows no jump,
// that the AI still decides, and that nothing about the car the player could notice changes.
#include <gtest/gtest.h>

#include <cmath>

#include "TrafficFixture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace traffictest {
namespace {

using engine::Quat;
using traffic::TrafficAI;

class trafficCarried : public TrafficTest {
protected:
    engine::Camera* Camera(Vec3 at, Vec3 lookAt) {
        engine::Entity* o = E().CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().SetPosition(at);
        o->transform().LookAt(lookAt);
        return o->Add<engine::Camera>();
    }
    static void Aim(engine::Camera* cam, Vec3 at, Vec3 lookAt) {
        cam->transform().SetPosition(at);
        cam->transform().LookAt(lookAt);
    }
    static traffic::TrafficCar* Car(engine::Entity* car) { return car->Get<traffic::TrafficCar>(); }
    static engine::Body* BodyOf(engine::Entity* car) { return car->Get<engine::Body>(); }
    static float Yaw(engine::Entity* car) {
        const Vec3 f = car->transform().forward();
        return std::atan2(f.x, f.z);
    }
    // A square of streets 200 m on a side, each corner a bend, so a car goes round for ever.
    RoadNetwork* Loop() {
        return Network({{0, 0, 0}, {0, 0, 200}, {200, 0, 200}, {200, 0, 0}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    }
    // The camera well away from the car and looking away from it: nobody sees the car.
    static void LookAway(engine::Camera* cam, engine::Entity* car) {
        const Vec3 p = car->transform().position();
        Aim(cam, p + Vec3(0, 10, -150), p + Vec3(0, 10, -300));
    }
    // The camera close behind the car.
    static void Follow(engine::Camera* cam, engine::Entity* car) {
        const Vec3 p = car->transform().position();
        Aim(cam, p - car->transform().forward() * 8.f + Vec3(0, 3, 0), p);
    }
};

// Where the camera and the player are decides whether a car driving down a long street
// gets carried, after a few seconds on its wheels to settle.
TEST_F(trafficCarried, OnlyCarsFarFromEveryoneAndOutOfViewAreCarried) {
    struct Case {
        const char* name;
        bool camera;
        Vec3 at, lookAt;
        bool player;  // a player standing beside the street the car drives down
        bool carried;
    };
    const Case cases[] = {
        {"far behind, looking away", true, {0, 5, -100}, {0, 5, -200}, false, true},
        {"far behind, looking at it", true, {0, 5, -100}, {0, 5, 100}, false, false},
        {"far beyond sight, looking at it", true, {0, 5, -330}, {0, 5, 100}, false, true},
        {"near, looking away", true, {0, 5, -10}, {0, 5, -200}, false, false},
        {"far and away, but the player beside it", true, {0, 5, -100}, {0, 5, -200}, true, false},
        {"no camera at all", false, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        RoadNetwork* n = LongRoad();
        engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 20);
        if (c.camera) Camera(c.at, c.lookAt);
        if (c.player) {
            engine::Entity* p = E().CreateObject("Hero");
            p->tag = "Player";
            p->transform().SetPosition({6, 1, 60});
            p->Add<engine::CapsuleShape>();
        }
        Run(4);
        EXPECT_EQ(Car(car)->carried(), c.carried);
        EXPECT_EQ(BodyOf(car)->isKinematic, c.carried);
        EXPECT_GT(Speed(car), 5.f);  // driving either way
    }
}

// Pose and speed match across both switches, and the car does not bounce on its wheels
// when it takes them up again.
TEST_F(trafficCarried, NoJumpOrBounceWhenTheCarIsCarriedAndWhenItRollsAgain) {
    RoadNetwork* n = LongRoad();
    engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 20);
    engine::Camera* cam = Camera({0, 10, 0}, {0, 0, 40});
    auto* tc = Car(car);
    const float dt = 1.f / 60.f;
    struct Sample {
        Vec3 p;
        float yaw, speed;
    };
    auto sample = [&] { return Sample{car->transform().position(), Yaw(car), Speed(car)}; };
    // Drives along until the switch; checks the frame before it against the one after.
    auto* physics = engine::PhysicsWorld::Get();
    auto checkSwitch = [&](bool toCarried) {
        Sample before = sample();
        std::uint64_t steps = physics->StepCount();
        int frames = 0;
        while (tc->carried() != toCarried && frames < 600) {
            if (toCarried) LookAway(cam, car);
            before = sample();
            steps = physics->StepCount();
            E().Step(dt);
            ++frames;
        }
        ASSERT_EQ(tc->carried(), toCarried);
        // One more frame, so the body has stepped in its new mode.
        E().Step(dt);
        const Sample after = sample();
        const float elapsed = float(physics->StepCount() - steps) * E().FixedDeltaTime();
        const Vec3 expected = before.p + car->transform().forward() * (before.speed * elapsed);
        EXPECT_LT(glm::length(after.p - expected), 0.05f);
        EXPECT_NEAR(after.p.y, before.p.y, 0.01f);
        EXPECT_NEAR(after.yaw, before.yaw, glm::radians(0.5f));
        EXPECT_NEAR(after.speed, before.speed, 0.15f);
    };
    Run(3);
    ASSERT_FALSE(tc->carried());
    ASSERT_GT(Speed(car), 6.f);
    checkSwitch(true);
    Run(2);
    ASSERT_TRUE(tc->carried());
    ASSERT_GT(Speed(car), 8.f);
    // The camera comes near: onto the wheels at once.
    Follow(cam, car);
    E().Step(dt);
    Aim(cam, car->transform().position() + Vec3(0, 3, -8), car->transform().position());
    checkSwitch(false);
    // Settled at once: no rise or fall, no pitching, the speed going on smoothly.
    const float y0 = car->transform().position().y;
    float lastSpeed = Speed(car), worstDy = 0, worstTilt = 0, worstDv = 0;
    for (int f = 0; f < 60; ++f) {
        Follow(cam, car);
        E().Step(dt);
        worstDy = std::max(worstDy, std::abs(car->transform().position().y - y0));
        worstTilt = std::max(worstTilt, 1.f - car->transform().up().y);
        worstDv = std::max(worstDv, std::abs(Speed(car) - lastSpeed));
        lastSpeed = Speed(car);
    }
    EXPECT_FALSE(tc->carried());
    EXPECT_LT(worstDy, 0.02f);
    EXPECT_LT(worstTilt, 1e-3f);
    EXPECT_LT(worstDv, 0.1f);
}

// Carried and rolling in turn, round and round a square of streets: the car keeps to its
// lane as well as one always on its wheels does, and stays at its height.
TEST_F(trafficCarried, SwitchingBackAndForthKeepsTheCarOnItsLaneAndOffTheGround) {
    struct Run {
        float worstOffset = 0, worstHeight = 0, lowestUp = 1, travelled = 0;
        int switches = 0;
    };
    auto drive = [&](bool alternate) {
        TearDown();
        SetUp();
        RoadNetwork* n = Loop();
        engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 30);
        engine::Camera* cam = Camera({0, 10, 0}, {0, 0, 30});
        auto* nav = car->Get<traffic::TrafficNavigation>();
        auto* tc = Car(car);
        Follow(cam, car);
        this->Run(3);
        Run r;
        const float rest = car->transform().position().y;
        bool was = tc->carried();
        Vec3 last = car->transform().position();
        for (int f = 0; f < 60 * 90; ++f) {
            // Two seconds watched, two seconds left alone.
            if (alternate && (f / 120) % 2 == 1) LookAway(cam, car);
            else Follow(cam, car);
            E().Step(1.0 / 60.0);
            r.switches += tc->carried() != was;
            was = tc->carried();
            if (nav->HasRoute()) r.worstOffset = std::max(r.worstOffset, nav->Offset());
            r.worstHeight = std::max(r.worstHeight, std::abs(car->transform().position().y - rest));
            r.lowestUp = std::min(r.lowestUp, car->transform().up().y);
            r.travelled += glm::length(car->transform().position() - last);
            last = car->transform().position();
        }
        return r;
    };
    const Run wheels = drive(false);
    const Run turns = drive(true);
    EXPECT_EQ(wheels.switches, 0);
    EXPECT_GE(turns.switches, 20);  // the premise: it did switch, again and again
    EXPECT_LT(turns.worstOffset, wheels.worstOffset + 0.15f);
    EXPECT_LT(turns.worstHeight, 0.05f);
    EXPECT_GT(turns.lowestUp, 0.99f);
    // Round the square at much the same pace.
    EXPECT_GT(turns.travelled, 600.f);
    EXPECT_NEAR(turns.travelled, wheels.travelled, wheels.travelled * 0.1f);
}

// While carried the AI still decides: it queues behind a standing car and stops at a red
// light, as it would on its wheels.
TEST_F(trafficCarried, ACarriedCarStillStopsForCarsAndSignals) {
    struct Case {
        const char* name;
        bool redLight;
        TrafficAI::Reason why;
    };
    const Case cases[] = {
        {"a standing car ahead", false, TrafficAI::Reason::Car},
        {"a red light ahead", true, TrafficAI::Reason::Signal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        RoadNetwork* n = c.redLight ? MainStreet({1}) : LongRoad();
        const int lane = LaneBetween(*n, 0, 1);
        engine::Entity* lead = nullptr;
        float start = 5;
        if (c.redLight) {
            n->greenTime = 25;
            n->Rebuild();
            // Put the car on its way once its light has turned red for a good while.
            const int approach = n->GetLane(lane)->approach;
            while (n->SignalOf(1, approach) != traffic::Signal::Red || n->SignalTimeLeft(1, approach) < 20) Run(0.25f);
            start = n->GetLane(lane)->length - 55;
        } else {
            lead = TrafficCar(*n, lane, 75);
            AI(lead)->maxSpeed = 0.01f;
        }
        engine::Entity* car = TrafficCar(*n, lane, start);
        Camera({0, 5, -150}, {0, 5, -300});
        bool everCarried = false;
        float closest = 1e9f;
        for (int f = 0; f < 60 * 11; ++f) {
            E().Step(1.0 / 60.0);
            everCarried = everCarried || Car(car)->carried();
            if (lead) closest = std::min(closest, glm::length(lead->transform().position() - car->transform().position()));
        }
        EXPECT_TRUE(everCarried);
        EXPECT_TRUE(Car(car)->carried());
        EXPECT_LT(std::abs(Speed(car)), 0.2f);
        EXPECT_EQ(AI(car)->reason(), c.why);
        if (lead) {
            const float gap = closest - AI(car)->halfLength - AI(lead)->halfLength;
            EXPECT_GT(gap, 1.0f);
            EXPECT_LT(gap, 5.0f);
        } else {
            EXPECT_GT(FrontToLaneEnd(*n, car), 0.f);  // before the line
            EXPECT_LT(FrontToLaneEnd(*n, car), 5.f);
        }
    }
}

class ZoneCounter : public engine::Component {
public:
    int enters = 0, exits = 0;
    void OnZoneEnter(engine::Collider&) override { ++enters; }
    void OnZoneExit(engine::Collider&) override { ++exits; }
};

// What can reach a carried car: a body falling onto it puts it back on its wheels, a call
// (a shot, a blast) does too, and trigger zones it drives through still hear it.
TEST_F(trafficCarried, TouchesAndShotsPutItBackOnItsWheelsAndZonesStillHearIt) {
    RoadNetwork* n = LongRoad();
    engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 20);
    engine::Camera* cam = Camera({0, 5, -100}, {0, 5, -200});
    (void)cam;
    engine::Entity* zone = E().CreateObject("Zone");
    zone->transform().SetPosition({1.75f, 1, 150});
    auto* box = zone->Add<engine::BoxShape>();
    box->size = {6, 3, 4};
    box->isTrigger = true;
    auto* counter = zone->Add<ZoneCounter>();
    Run(3);
    ASSERT_TRUE(Car(car)->carried());
    // A call puts it on its wheels at once, keeping its speed.
    const float v = Speed(car);
    Car(car)->TakeUpWheels();
    EXPECT_FALSE(Car(car)->carried());
    EXPECT_FALSE(BodyOf(car)->isKinematic);
    E().Step(1.0 / 60.0);
    EXPECT_NEAR(Speed(car), v, 0.3f);
    Run(1.5f);
    ASSERT_TRUE(Car(car)->carried());
    // A crate dropped onto it.
    const Vec3 p = car->transform().position();
    engine::Entity* crate = E().CreateObject("Crate");
    crate->transform().SetPosition(p + car->transform().forward() * (Speed(car) * 0.43f) + Vec3(0, 2.2f, 0));
    crate->Add<engine::BoxShape>()->size = {0.6f, 0.6f, 0.6f};
    crate->Add<engine::Body>()->mass = 20;
    bool touched = false;
    for (int f = 0; f < 60 && !touched; ++f) {
        E().Step(1.0 / 60.0);
        touched = !Car(car)->carried();
    }
    EXPECT_TRUE(touched);
    // Carried again, on through the zone: in and out.
    for (int f = 0; f < 60 * 20 && car->transform().position().z < 170; ++f) E().Step(1.0 / 60.0);
    EXPECT_GT(car->transform().position().z, 170);
    EXPECT_EQ(counter->enters, 1);
    EXPECT_EQ(counter->exits, 1);
}

// A carried car told not to be carried any more, or that goes back to the pool, is on its
// wheels again.
TEST_F(trafficCarried, ACarriedCarNoLongerAllowedOrSwitchedOffComesBackOnItsWheels) {
    RoadNetwork* n = LongRoad();
    engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 20);
    engine::Camera* cam = Camera({0, 5, -100}, {0, 5, -200});
    Run(3);
    ASSERT_TRUE(Car(car)->carried());
    Car(car)->farDistance = 0;
    Run(0.1f);
    EXPECT_FALSE(Car(car)->carried());
    Car(car)->farDistance = 80;
    Run(2);
    ASSERT_TRUE(Car(car)->carried());
    car->SetLive(false);
    Run(0.1f);
    EXPECT_FALSE(BodyOf(car)->isKinematic);
    for (auto* w : car->FindAllInChildren<vehicle::SuspensionWheel>(true)) EXPECT_FALSE(w->held);
    Aim(cam, {0, 5, 0}, {0, 0, 100});
    car->SetLive(true);
    Run(0.5f);
    EXPECT_FALSE(Car(car)->carried());
    EXPECT_FALSE(BodyOf(car)->isKinematic);
}

}  // namespace
}  // namespace traffictest
