#pragma once
// The streets of the districts around the grid: every lattice line beside a district's
// block, the outermost lines as a wide ring avenue, a dead-end lane into every other block
// of a houses district that asks for them, the spurs out of the city, and the fast road,
// smoothed through its points and lifted over the spurs it crosses.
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
    // The height of a road along `path` that rises over each of `lines` it crosses: level
    // at `deck` over a crossing (and `kDeckFlat` either side of it), down to the ground over
    // `kRamp` on a smooth (cosine) ramp, flat on the ground elsewhere.
    static std::vector<float> Heights(const std::vector<Vec2>& path, const std::vector<std::pair<Vec2, Vec2>>& lines,
                                      float deck);
    // The deck's road surface over the ground, and how far it stays level and ramps down:
    // room under it for a lorry on the spur (the deck is under a metre thick), ramps no
    // steeper than about 6.5 %.
    static constexpr float kDeckTop = 6.2f, kDeckFlat = 24.f, kRamp = 150.f;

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
