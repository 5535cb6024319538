#pragma once
// Street furniture along every road: lamp posts and trees in turn along both curbs, and now
// and then a bench and a bin by the buildings, never beside an obstacle.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class FurnitureBuilder {
public:
    FurnitureBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void BuildFurniture(traffic::RoadNetwork& n);

private:
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
