#pragma once
// The streets: a grid of intersections joined by roads, as a traffic::RoadNetwork, so traffic
// cars and pedestrians drive and walk on them; avenues get more lanes and right of way.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class StreetGridBuilder {
public:
    explicit StreetGridBuilder(CityKit& kit) : k_(kit) {}
    traffic::RoadNetwork* BuildStreets();

private:
    CityKit& k_;
};

}  // namespace game
