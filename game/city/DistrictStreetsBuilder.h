#pragma once
// The streets of the districts around the grid: every lattice line beside a district's
// block, the outermost lines as a wide ring avenue, a dead-end lane into every other block
// of a houses district that asks for them, and the fast road, smoothed through its points.
// They are added after the grid's own intersections and roads, so those keep their
// numbers (and the lanes built from them their order).
#include <map>
#include <utility>

#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
}

namespace game {

class DistrictStreetsBuilder {
public:
    explicit DistrictStreetsBuilder(CityKit& kit) : k_(kit) {}
    void AddStreets(traffic::RoadNetwork& n);

    // Points along a smooth curve through `points` (first and last included), about
    // `step` metres apart: the fast road's course.
    static std::vector<Vec2> Smooth(const std::vector<Vec2>& points, float step);

private:
    int NodeAt(traffic::RoadNetwork& n, int i, int j);
    int AddNode(traffic::RoadNetwork& n, Vec3 position, bool signals);
    void AddRoad(traffic::RoadNetwork& n, int from, int to, int lanes, bool major, float speedLimit, float sidewalk,
                 float density);
    float DensityOfNode(int i, int j) const;

    CityKit& k_;
    std::map<std::pair<int, int>, int> nodes_;
};

}  // namespace game
