#pragma once
// The obstacles tagged "Crash" beside the roads (road works, barriers, hydrants): placed and
// checked once the streets exist, so none reaches into an intersection or comes so close
// to a lane that cars cannot get past, and built as one merged piece.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class ObstacleBuilder {
public:
    ObstacleBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void PlaceObstacles(traffic::RoadNetwork& n);
    void BuildObstacles();

private:
    float ClearanceTo(const ObstacleShape& s, const traffic::Lane& l) const;
    static const engine::Mesh& ConeMesh();
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
