#pragma once
// A district for the benchmarks: a grid of roads (RoadNetwork) just big enough for the
// cars asked for, traffic cars spread evenly over its lanes and pedestrians on its
// sidewalks, all from the game's own templates. Placement is fixed by the counts alone, so
// two runs build the same district.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "bench/BenchBlocks.h"
#include "bench/BenchBlocks.h"
#include "packages/traffic/PedestrianAI.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficNavigation.h"

namespace bench {

inline const char* const kCarTemplates[] = {"Vehicles/BlueSedan", "Vehicles/YellowHatchback", "Vehicles/SUV",
                                            "Vehicles/GreyHatchback", "Vehicles/PoliceCar"};

// Intersections per side of a square grid with about one car per 55 m of lane.
inline int GridFor(int cars) {
    int n = 3;
    while (2 * n * (n - 1) * 2 * 58.f < static_cast<float>(cars) * 55.f) ++n;
    return n;
}

struct City {
    traffic::RoadNetwork* network = nullptr;
    std::vector<engine::Entity*> cars, walkers;
};

// The grid, with its origin at `origin` (away from a level's own ground, say).
inline traffic::RoadNetwork* BuildNetwork(engine::Engine& e, int cars, bool scenery, engine::Vec3 origin = engine::Vec3(0)) {
    engine::Entity* city = e.CreateObject("City");
    city->transform().SetPosition(origin);
    auto* n = city->Add<traffic::RoadNetwork>();
    const int grid = GridFor(cars);
    n->gridColumns = grid;
    n->gridRows = grid;
    n->blockSize = {74, 74};
    n->signalEvery = 2;
    n->Rebuild();
    if (scenery) BuildBlocks(e, *n);
    return n;
}

// Cars on the lanes, a few lanes apart in turn, then walkers on the sidewalks.
inline void Populate(engine::Engine& e, City& city, int carCount, int walkerCount) {
    traffic::RoadNetwork& n = *city.network;
    const std::vector<int>& lanes = n.RoadLanes();
    std::vector<engine::Entity*> templates;
    for (const char* t : kCarTemplates)
        if (engine::Entity* g = e.LoadTemplate(t)) templates.push_back(g);
    int placed = 0;
    for (int round = 0; !templates.empty() && placed < carCount && round < 8; ++round)
        for (std::size_t i = 0; i < lanes.size() && placed < carCount; ++i) {
            const traffic::Lane& l = *n.GetLane(lanes[i]);
            const float at = 6.f + static_cast<float>(round) * 14.f;
            if (at > l.length - 6.f) continue;
            const engine::Vec3 p = l.PointAt(at), dir = l.DirectionAt(at);
            engine::Entity* car = e.Copy(templates[static_cast<std::size_t>(placed) % templates.size()],
                                                    p + engine::Vec3(0, 0.5f, 0),
                                                    engine::QuatFromEuler({0, glm::degrees(std::atan2(dir.x, dir.z)), 0}));
            car->Get<traffic::TrafficNavigation>()->Place(l.id, at);
            city.cars.push_back(car);
            ++placed;
        }
    std::vector<engine::Entity*> walkerTemplates;
    for (int i = 1; i <= 4; ++i)
        if (engine::Entity* g = e.LoadTemplate("Traffic/Walker" + std::to_string(i))) walkerTemplates.push_back(g);
    if (walkerTemplates.empty()) return;
    const auto& edges = n.WalkEdges();
    int w = 0;
    for (std::size_t i = 0; w < walkerCount && !edges.empty(); i = (i + 7) % edges.size()) {
        if (edges[i].crossing || edges[i].length < 10) {
            if (++i > edges.size() * 10) break;
            continue;
        }
        engine::Entity* g = e.Copy(
            walkerTemplates[static_cast<std::size_t>(w * 7 + static_cast<int>(i) / 3) % walkerTemplates.size()], engine::Vec3(0),
            engine::Quat(1, 0, 0, 0));
        auto* ai = g->Get<traffic::PedestrianAI>();
        ai->sideOffset = 0.15f + 0.1f * static_cast<float>(w % 5);
        ai->Place(static_cast<int>(i), 0.1f + 0.8f * static_cast<float>((w * 37) % 100) / 100.f, w % 2 == 0);
        city.walkers.push_back(g);
        ++w;
    }
}

}  // namespace bench
