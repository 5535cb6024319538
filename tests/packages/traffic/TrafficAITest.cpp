// Traffic cars under their AI: following lanes, keeping distance, lights and right of way,
// braking for people, and the handover to the player.
#include <gtest/gtest.h>

#include "TrafficFixture.h"
#include "packages/traffic/AntiRollBar.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/TyreEffects.h"

namespace traffictest {
namespace {

using traffic::TrafficAI;

// Suites are named after their package, so the package's tests can be picked by name.
class trafficAI : public TrafficTest {};

TEST_F(trafficAI, CarFollowsItsLaneStraightThroughTwoIntersections) {
    RoadNetwork* n = MainStreet();
    const int start = LaneBetween(*n, 0, 1);
    ASSERT_GE(start, 0);
    engine::Entity* car = TrafficCar(*n, start, 10);
    auto* nav = car->Get<traffic::TrafficNavigation>();
    nav->turns = {0, 0};
    nav->Place(start, 10);
    float worst = 0, cruise = 0;
    bool passed1 = false, passed2 = false;
    for (int f = 0; f < 60 * 40 && car->transform().position().z < 215; ++f) {
        E().Step(1.0 / 60.0);
        const Vec3 p = car->transform().position();
        if (p.z > 120 && p.z < 140) cruise = std::max(cruise, Speed(car));
        // Right-hand traffic on a road along +z: the lane's centre is 1.75 m to the right (+x).
        if (f > 120) worst = std::max(worst, std::abs(p.x - 1.75f));
        passed1 = passed1 || p.z > 95;
        passed2 = passed2 || p.z > 175;
        ASSERT_GT(car->transform().up().y, 0.9f);
    }
    EXPECT_TRUE(passed1);
    EXPECT_TRUE(passed2);
    EXPECT_LT(worst, 0.6f);
    const traffic::Lane* now = n->GetLane(nav->CurrentLane());
    EXPECT_EQ(now->fromNode, 2);
    EXPECT_EQ(now->toNode, 3);
    EXPECT_GT(cruise, 10);  // cruising between the crossings, not crawling
}

TEST_F(trafficAI, CarTurnsWhereItsRouteTurns) {
    RoadNetwork* n = MainStreet();
    const int start = LaneBetween(*n, 0, 1);
    engine::Entity* car = TrafficCar(*n, start, 20);
    auto* nav = car->Get<traffic::TrafficNavigation>();
    nav->turns = {2};  // right at node 1: towards node 5 (+x)
    nav->Place(start, 20);
    Run(20);
    const traffic::Lane* now = n->GetLane(nav->CurrentLane());
    EXPECT_EQ(now->fromNode, 1);
    EXPECT_EQ(now->toNode, 5);
    EXPECT_GT(car->transform().position().x, 20);
    EXPECT_NEAR(car->transform().position().z, 80 - 1.75f, 0.8f);
}

TEST_F(trafficAI, CarStopsBehindAStoppedCarAndGoesOnWhenItMoves) {
    RoadNetwork* n = LongRoad();
    const int lane = LaneBetween(*n, 0, 1);
    engine::Entity* lead = TrafficCar(*n, lane, 80);
    AI(lead)->maxSpeed = 0.01f;  // stands
    engine::Entity* car = TrafficCar(*n, lane, 5);
    float closest = 1e9f;
    for (int f = 0; f < 60 * 12; ++f) {
        E().Step(1.0 / 60.0);
        closest = std::min(closest, glm::length(lead->transform().position() - car->transform().position()));
    }
    EXPECT_LT(std::abs(Speed(car)), 0.2f);
    EXPECT_EQ(AI(car)->reason(), TrafficAI::Reason::Car);
    const float gap = closest - AI(car)->halfLength - AI(lead)->halfLength;
    EXPECT_GT(gap, 1.0f);  // never touched
    EXPECT_LT(gap, 5.0f);  // and closed up
    // The lead drives off: the follower follows.
    AI(lead)->maxSpeed = 0;
    Run(6);
    EXPECT_GT(Speed(car), 3);
}

TEST_F(trafficAI, CarStopsAtARedLightAndGoesOnGreen) {
    RoadNetwork* n = MainStreet({1});
    n->greenTime = 12;
    n->amberTime = 2;
    n->allRedTime = 1;
    n->Rebuild();
    const int lane = LaneBetween(*n, 0, 1);
    const traffic::NodeInfo& node = n->Nodes()[1];
    const int approach = n->GetLane(lane)->approach;
    // Wait for this approach's red, then put the car 50 m before the line.
    while (n->SignalOf(1, approach) != traffic::Signal::Red || n->SignalTimeLeft(1, approach) < 13) Run(0.25f);
    (void)node;
    engine::Entity* car = TrafficCar(*n, lane, n->GetLane(lane)->length - 55);
    Run(11.f);
    ASSERT_EQ(n->SignalOf(1, approach), traffic::Signal::Red);
    EXPECT_LT(std::abs(Speed(car)), 0.2f);
    EXPECT_EQ(AI(car)->reason(), TrafficAI::Reason::Signal);
    const float toLine = FrontToLaneEnd(*n, car);
    EXPECT_GT(toLine, -0.3f);  // not over the stop line
    EXPECT_LT(toLine, 4.f);    // but up to it
    while (n->SignalOf(1, approach) != traffic::Signal::Green) Run(0.1f);
    Run(4);
    EXPECT_GT(car->transform().position().z, 85);
}

TEST_F(trafficAI, SignalsNeverShowGreenToCrossingApproaches) {
    RoadNetwork* n = MainStreet({1, 2});
    for (int t = 0; t < 60 * 80; t += 7) {
        E().RunFrames(7);
        for (int node : {1, 2}) {
            const traffic::NodeInfo& info = n->Nodes()[static_cast<std::size_t>(node)];
            for (std::size_t a = 0; a < info.approaches.size(); ++a)
                for (std::size_t b = a + 1; b < info.approaches.size(); ++b) {
                    if (n->SignalOf(node, static_cast<int>(a)) == traffic::Signal::Red ||
                        n->SignalOf(node, static_cast<int>(b)) == traffic::Signal::Red)
                        continue;
                    EXPECT_LT(glm::dot(info.approaches[a].inbound, info.approaches[b].inbound), -0.8f)
                        << "node " << node << " approaches " << a << " and " << b << " at t=" << E().Time();
                }
        }
    }
}

// Without lights the side street yields to the main street (here every road is minor, so
// all stop): two cars meeting at the crossing never share it.
TEST_F(trafficAI, CrossingPathsNeverShareTheIntersection) {
    RoadNetwork* n = MainStreet();
    const int north = LaneBetween(*n, 0, 1);
    const int east = LaneBetween(*n, 4, 1);  // from the west side street towards the crossing
    engine::Entity* a = TrafficCar(*n, north, n->GetLane(north)->length - 30);
    engine::Entity* b = TrafficCar(*n, east, n->GetLane(east)->length - 30);
    a->Get<traffic::TrafficNavigation>()->turns = {0};
    b->Get<traffic::TrafficNavigation>()->turns = {0};
    a->Get<traffic::TrafficNavigation>()->Place(north, n->GetLane(north)->length - 30);
    b->Get<traffic::TrafficNavigation>()->Place(east, n->GetLane(east)->length - 30);
    float closest = 1e9f;
    for (int f = 0; f < 60 * 25; ++f) {
        E().Step(1.0 / 60.0);
        closest = std::min(closest, glm::length(a->transform().position() - b->transform().position()));
        const int la = a->Get<traffic::TrafficNavigation>()->CurrentLane();
        const int lb = b->Get<traffic::TrafficNavigation>()->CurrentLane();
        if (n->GetLane(la)->connector && n->GetLane(lb)->connector) {
            const auto& c = n->GetLane(la)->conflicts;
            ASSERT_EQ(std::find(c.begin(), c.end(), lb), c.end()) << "both in crossing paths at t=" << E().Time();
        }
    }
    EXPECT_GT(closest, 3.f);
    EXPECT_GT(a->transform().position().z, 100);  // both got through
    EXPECT_GT(b->transform().position().x, 20);
}

TEST_F(trafficAI, HonksAtThePlayerWhoKeepsItStandingButNotAtAPedestrian) {
    for (const char* who : {"pedestrian", "player"}) {
        SCOPED_TRACE(who);
        const bool player = std::string(who) == "player";
        RoadNetwork* n = LongRoad();
        const int lane = LaneBetween(*n, 0, 1);
        engine::Entity* person = E().CreateObject(who);
        person->transform().SetPosition(n->GetLane(lane)->PointAt(55));
        auto* cap = person->Add<engine::CapsuleShape>();
        cap->center = {0, 0.9f, 0};
        if (player) {
            person->tag = "Player";
        } else {
            auto* ai = person->Add<traffic::PedestrianAI>();
            ai->walking = false;
        }
        engine::Entity* car = TrafficCar(*n, lane, 10);
        TrafficAI* ai = AI(car);
        // The times of the honks, counted from when it stood held up.
        double heldSince = -1;
        std::vector<double> honks;
        for (int f = 0; f < 60 * 16; ++f) {
            const int before = ai->horns;
            E().Step(1.0 / 60.0);
            if (heldSince < 0 && ai->reason() == TrafficAI::Reason::Player && std::abs(Speed(car)) <= 1.f)
                heldSince = E().Time();
            if (ai->horns > before) honks.push_back(E().Time() - heldSince);
        }
        if (!player) {
            EXPECT_TRUE(honks.empty());
        } else {
            ASSERT_GE(heldSince, 0);
            ASSERT_GE(honks.size(), 2u);
            EXPECT_NEAR(honks[0], ai->hornDelay, 0.05);
            EXPECT_NEAR(honks[1] - honks[0], ai->hornRepeat, 0.05);
            // He steps off the road: the car goes; back in its way, the wait starts over.
            person->transform().SetPosition(n->GetLane(lane)->PointAt(55) + Vec3(4.f, 0, 0));
            Run(3);
            const int after = ai->horns;
            EXPECT_GT(Speed(car), 2);
            person->transform().SetPosition(car->transform().position() + car->transform().forward() * 9.f);
            Run(ai->hornDelay * 0.5f);
            EXPECT_EQ(ai->horns, after) << "a new hold-up waits before the first honk";
        }
        engine::Destroy(car);
        engine::Destroy(person);
        engine::Destroy(&n->entity());
        Run(0.1f);
    }
}

TEST_F(trafficAI, CarBrakesForAPedestrianAndThePlayerOnTheRoad) {
    for (const char* who : {"pedestrian", "player"}) {
        SCOPED_TRACE(who);
        RoadNetwork* n = LongRoad();
        const int lane = LaneBetween(*n, 0, 1);
        // Someone standing in the lane 40 m ahead.
        engine::Entity* person = E().CreateObject(who);
        person->transform().SetPosition(n->GetLane(lane)->PointAt(55));
        auto* cap = person->Add<engine::CapsuleShape>();
        cap->center = {0, 0.9f, 0};
        if (std::string(who) == "player") {
            person->tag = "Player";
        } else {
            auto* ai = person->Add<traffic::PedestrianAI>();
            ai->walking = false;
        }
        engine::Entity* car = TrafficCar(*n, lane, 10);
        float closest = 1e9f;
        for (int f = 0; f < 60 * 12; ++f) {
            E().Step(1.0 / 60.0);
            closest = std::min(closest, glm::length(Flat(person->transform().position() - car->transform().position())));
        }
        EXPECT_LT(std::abs(Speed(car)), 0.2f);
        EXPECT_GT(closest, AI(car)->halfLength + 1.f);
        EXPECT_EQ(AI(car)->reason(), std::string(who) == "player" ? TrafficAI::Reason::Player : TrafficAI::Reason::Pedestrian);
        // Off the road (on the sidewalk) the same person does not stop the car.
        person->transform().SetPosition(n->GetLane(lane)->PointAt(55) + Vec3(4.f, 0, 0));
        Run(5);
        EXPECT_GT(Speed(car), 3);
        engine::Destroy(car);
        engine::Destroy(person);
        engine::Destroy(&n->entity());
        Run(0.1f);
    }
}

// What the game does when the player takes a traffic car: the car's traffic side stops
// driving it, whatever it was doing.
TEST_F(trafficAI, TrafficCarGivenToThePlayerNoLongerMovesByItself) {
    RoadNetwork* n = MainStreet();
    const int lane = LaneBetween(*n, 0, 1);
    engine::Entity* car = TrafficCar(*n, lane, 10);
    Run(4);
    ASSERT_GT(Speed(car), 6);
    auto* tc = car->Get<traffic::TrafficCar>();
    tc->playerControlled = true;
    const float torque = tc->engineTorque, accel = tc->maxAcceleration;
    tc->engineTorque = 0;
    tc->maxAcceleration = -5;
    tc->SetEnabled(false);
    car->Get<traffic::TrafficNavigation>()->SetEnabled(false);
    AI(car)->SetEnabled(false);
    for (auto* bar : car->GetAll<traffic::AntiRollBar>()) bar->SetEnabled(false);
    for (auto* w : tc->Wheels()) {
        w->SetEnabled(false);
        w->Collider()->SetEnabled(true);
        w->Collider()->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    }
    Run(6);
    EXPECT_LT(std::abs(Speed(car)), 0.2f);  // rolled to a stop
    const Vec3 parked = car->transform().position();
    Run(5);
    EXPECT_LT(glm::length(car->transform().position() - parked), 0.05f);
    for (auto* w : car->FindAllInChildren<vehicle::SuspensionWheel>()) EXPECT_EQ(w->driveTorque, 0);
    // The player's controller drives it from here; handing back restores the traffic values.
    auto* ctl = car->Get<vehicle::VehicleController>();
    ctl->SetEnabled(true);
    ctl->throttle = 1;
    Run(2);
    EXPECT_GT(ctl->speed(), 4);
    tc->engineTorque = torque;
    tc->maxAcceleration = accel;
    EXPECT_EQ(n->CarCount(), 0u);  // no longer in traffic
}

TEST_F(trafficAI, NegativeMaximumAccelerationBrakesHard) {
    RoadNetwork* n = MainStreet();
    engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 10);
    Run(4);
    ASSERT_GT(Speed(car), 6);
    car->Get<traffic::TrafficCar>()->maxAcceleration = -5;
    const float before = Speed(car);
    Run(1);
    const float after = Speed(car);
    EXPECT_NEAR(before - after, 5.f, 1.5f);  // about 5 m/s lost in that second
    Run(3);
    EXPECT_LT(std::abs(Speed(car)), 0.2f);
}

TEST_F(trafficAI, UpdateCallbacksHearEveryDecisionAndSkipGoneListeners) {
    RoadNetwork* n = MainStreet();
    engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 10);
    int calls = 0;
    float lastThrottle = -1;
    bool upside = true;
    AI(car)->AddUpdateCallback([&](float, float, float t, bool u) {
        ++calls;
        lastThrottle = t;
        upside = u;
    });
    // A listener component that goes away is not called any more.
    engine::Entity* listener = E().CreateObject("Listener");
    auto* owner = listener->Add<vehicle::VehicleAudio>();
    int ownerCalls = 0;
    AI(car)->AddUpdateCallback([&](float, float, float, bool) { ++ownerCalls; }, owner);
    Run(1);
    EXPECT_EQ(calls, 50);  // once per physics step
    EXPECT_EQ(ownerCalls, 50);
    EXPECT_GT(lastThrottle, 0);
    EXPECT_FALSE(upside);
    engine::Destroy(listener);
    Run(1);
    EXPECT_EQ(ownerCalls, 50);
    EXPECT_EQ(calls, 100);
    // A speed callback, when there is one, is what the AI goes by.
    AI(car)->AddSpeedCallback([](float& v) { v = 40.f; });  // "far too fast"
    Run(0.5f);
    EXPECT_GT(AI(car)->brake(), 0.3f);
}

// Cars and walkers that come alive before the streets exist (load order) wait, then join.
TEST_F(trafficAI, AgentsBeforeTheNetworkJoinItWhenItComes) {
    Ground();
    engine::Entity* car = E().Copy(E().LoadTemplate("Vehicles/BlueSedan"), Vec3(1.75f, 0.5f, 60), engine::Quat(1, 0, 0, 0));
    Run(1);
    EXPECT_EQ(AI(car)->reason(), TrafficAI::Reason::Lost);
    EXPECT_LT(std::abs(Speed(car)), 0.1f);
    RoadNetwork* n = LongRoad();
    Run(3);
    EXPECT_EQ(n->CarCount(), 1u);
    EXPECT_GE(car->Get<traffic::TrafficNavigation>()->CurrentLane(), 0);
    EXPECT_GT(Speed(car), 2);
}

// Solid things without a body of their own: a wreck left on the carriageway must stop the
// car behind it (it never moves away), a wall off the road beyond the lane's end must not
// (the car turns before it).
TEST_F(trafficAI, CarStopsForAStaticWreckInItsLaneButNotForWallsOffTheRoad) {
    struct Case {
        const char* what;
        bool onRoad;
    };
    for (const Case& k : {Case{"wreck in the lane", true}, Case{"wall off the road", false}}) {
        SCOPED_TRACE(k.what);
        // A side street from the west ending at a main street along +z: a T, so the car turns.
        RoadNetwork* n = Network({{0, 0, 0}, {0, 0, 80}, {0, 0, 160}, {-60, 0, 80}}, {{0, 1}, {1, 2}, {1, 3}});
        const int lane = LaneBetween(*n, 3, 1);
        // The game's wreck, put where a burnt-out car stood (its body rode this high).
        engine::Entity* wreck = E().LoadTemplate("Vehicles/Wrecks/CarWreck");
        ASSERT_NE(wreck, nullptr);
        const traffic::Lane* l = n->GetLane(lane);
        // The wreck stands 30 m down the side street; the wall across the main street from
        // its end, where a ray straight on from the car meets it.
        const Vec3 at = k.onRoad ? l->PointAt(30) : n->Nodes()[1].position + l->DirectionAt(l->length) * 14.f;
        engine::Entity* block = E().Copy(wreck, at + Vec3(0, 0.47f, 0), engine::Quat(1, 0, 0, 0));
        engine::Entity* car = TrafficCar(*n, lane, 5);
        float closest = 1e9f;
        for (int f = 0; f < 60 * 10; ++f) {
            E().Step(1.0 / 60.0);
            closest = std::min(closest, glm::length(Flat(block->transform().position() - car->transform().position())));
        }
        if (k.onRoad) {
            EXPECT_LT(std::abs(Speed(car)), 0.2f);
            EXPECT_EQ(AI(car)->reason(), TrafficAI::Reason::Obstacle);
            EXPECT_GT(closest, AI(car)->halfLength + 2.25f + 0.5f);  // never touched it
        } else {
            EXPECT_NE(AI(car)->reason(), TrafficAI::Reason::Obstacle);
            EXPECT_NE(car->Get<traffic::TrafficNavigation>()->CurrentLane(), lane);  // on its way
        }
        engine::Destroy(car);
        engine::Destroy(block);
        engine::Destroy(&n->entity());
        Run(0.1f);
    }
}

// Where the road leaves the ground: the rise of a ramp ahead is road to drive up, not a
// wall, and someone on a deck over the lane is a storey away, not in the car's way.
TEST_F(trafficAI, CarDrivesUpARampAndUnderADeckWithSomeoneOnIt) {
    struct Case {
        const char* what;
        bool ramp;  // else a deck over the lane with the player on it
    };
    for (const Case& k : {Case{"a ramp up in the lane", true}, Case{"the player on a deck over the lane", false}}) {
        SCOPED_TRACE(k.what);
        RoadNetwork* n = LongRoad();
        const int lane = LaneBetween(*n, 0, 1);
        const traffic::Lane* l = n->GetLane(lane);
        std::vector<engine::Entity*> made;
        auto box = [&](Vec3 at, Vec3 size, float pitch) {
            engine::Entity* b = E().CreateObject("Solid");
            b->transform().SetPositionAndRotation(at, engine::QuatFromEuler({pitch, 0, 0}));
            b->Add<engine::BoxShape>()->size = size;
            made.push_back(b);
            return b;
        };
        const Vec3 start = l->PointAt(60);
        float top = 0;
        if (k.ramp) {
            // 24 m at 5 degrees (its foot sunk into the road), then level on top.
            const float a = glm::radians(5.f), len = 24, thick = 2;
            top = len * std::sin(a);
            const Vec3 up(0, std::cos(a), -std::sin(a)), along(0, std::sin(a), std::cos(a));
            box(start + along * (len * 0.5f) - up * (thick * 0.5f), Vec3(8, thick, len + 0.5f), -5.f);
            box(start + Vec3(0, top - thick * 0.5f, len * std::cos(a) + 40), Vec3(8, thick, 80), 0);
        } else {
            box(start + Vec3(0, 6.f, 5), Vec3(10, 1, 16), 0);
            engine::Entity* person = E().CreateObject("player");
            person->tag = "Player";
            person->transform().SetPosition(start + Vec3(0, 6.5f, 5));
            person->Add<engine::CapsuleShape>()->center = {0, 0.9f, 0};
            made.push_back(person);
        }
        engine::Entity* car = TrafficCar(*n, lane, 10);
        bool heldUp = false;
        for (int f = 0; f < 60 * 12; ++f) {
            E().Step(1.0 / 60.0);
            const TrafficAI::Reason r = AI(car)->reason();
            heldUp = heldUp || r == TrafficAI::Reason::Obstacle || r == TrafficAI::Reason::Player;
        }
        EXPECT_FALSE(heldUp);
        EXPECT_GT(car->transform().position().z, start.z + 30) << "stopped before it";
        EXPECT_GT(car->transform().position().y, top - 0.5f);
        EXPECT_GT(Speed(car), 3);
        engine::Destroy(car);
        for (engine::Entity* m : made) engine::Destroy(m);
        engine::Destroy(&n->entity());
        Run(0.1f);
    }
}

TEST_F(trafficAI, UpsideDownCarSaysSoAndStopsDriving) {
    RoadNetwork* n = MainStreet();
    engine::Entity* car = TrafficCar(*n, LaneBetween(*n, 0, 1), 10);
    bool upside = false;
    AI(car)->AddUpdateCallback([&](float, float, float, bool u) { upside = u; });
    Run(1);
    car->transform().SetPositionAndRotation(car->transform().position() + Vec3(0, 1.5f, 0), engine::QuatFromEuler({0, 0, 180}));
    Run(2);
    EXPECT_TRUE(upside);
    EXPECT_EQ(AI(car)->throttle(), 0);
}

}  // namespace
}  // namespace traffictest
