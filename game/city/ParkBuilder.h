#pragma once
// A park: grass, a cross and a ring of paths around a round square with benches, a pond,
// trees away from the paths and a low hedge open where the paths meet the streets.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class ParkBuilder {
public:
    ParkBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void Park(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi);

private:
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
