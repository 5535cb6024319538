#pragma once
// Small street layouts and traffic cars for the traffic tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../vehicle/VehicleFixture.h"
#include "engine/physics/Body.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"

namespace traffictest {

using engine::Vec3;
using traffic::RoadNetwork;

class TrafficTest : public vehicletest::PhysicsTest {
protected:
    // A network from nodes (x, z) and roads (from, to); scenery with the ground collider.
    RoadNetwork* Network(const std::vector<Vec3>& points, const std::vector<std::pair<int, int>>& links,
                         const std::vector<int>& signalled = {}, int lanes = 1) {
        engine::Entity* o = E().CreateObject("City");
        auto* n = o->Add<RoadNetwork>();
        for (std::size_t i = 0; i < points.size(); ++i) {
            traffic::RoadNode node;
            node.position = points[i];
            node.signals = std::find(signalled.begin(), signalled.end(), static_cast<int>(i)) != signalled.end();
            n->nodes.push_back(node);
        }
        for (auto [a, b] : links) {
            traffic::Road r;
            r.from = a, r.to = b, r.lanes = lanes;
            n->roads.push_back(r);
        }
        n->Rebuild();
        return n;
    }
    // A main street along +z through two crossings (nodes 1 and 2) with side streets.
    //        4       6
    //        |       |
    //  0 --- 1 ----- 2 --- 3      (z = 0, 80, 160, 240 along x = 0)
    //        |       |
    //        5       7
    RoadNetwork* MainStreet(const std::vector<int>& signalled = {}) {
        return Network({{0, 0, 0}, {0, 0, 80}, {0, 0, 160}, {0, 0, 240}, {-60, 0, 80}, {60, 0, 80}, {-60, 0, 160}, {60, 0, 160}},
                       {{0, 1}, {1, 2}, {2, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}}, signalled);
    }
    // One long straight street along +z, dead ends at both ends.
    RoadNetwork* LongRoad(int lanes = 1) { return Network({{0, 0, 0}, {0, 0, 400}}, {{0, 1}}, {}, lanes); }
    // The road lane from node a to node b (the innermost one).
    int LaneBetween(const RoadNetwork& n, int a, int b, int index = 0) const {
        for (const traffic::Lane& l : n.Lanes())
            if (!l.connector && l.fromNode == a && l.toNode == b && l.index == index) return l.id;
        return -1;
    }
    // A traffic car from a template, on `lane` at `distance`.
    engine::Entity* TrafficCar(RoadNetwork& n, int lane, float distance, const char* tmpl = "Vehicles/BlueSedan") {
        engine::Entity* t = E().LoadTemplate(tmpl);
        EXPECT_NE(t, nullptr);
        const traffic::Lane* l = n.GetLane(lane);
        const Vec3 p = l->PointAt(distance);
        const Vec3 d = l->DirectionAt(distance);
        engine::Entity* car =
            E().Copy(t, p + Vec3(0, 0.5f, 0), engine::QuatFromEuler({0, glm::degrees(std::atan2(d.x, d.z)), 0}));
        car->Get<traffic::TrafficNavigation>()->Place(lane, distance);
        return car;
    }
    static Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }
    static traffic::TrafficAI* AI(engine::Entity* car) { return car->Get<traffic::TrafficAI>(); }
    static float Speed(engine::Entity* car) { return car->Get<traffic::TrafficCar>()->speed(); }
    // Distance from the car's front bumper to the end of its current lane.
    static float FrontToLaneEnd(RoadNetwork& n, engine::Entity* car) {
        auto* nav = car->Get<traffic::TrafficNavigation>();
        const traffic::Lane* l = n.GetLane(nav->CurrentLane());
        return l->length - nav->Distance() - AI(car)->halfLength;
    }
};

}  // namespace traffictest
