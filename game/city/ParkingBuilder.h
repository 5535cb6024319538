#pragma once
// A parking lot: asphalt inside a hedge open at the entrance, a booth and a sign by the gate,
// rows of marked bays on both sides of a middle aisle (named bays under "Parking", the
// nearest to the gate first) and lamps down the aisle.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class ParkingBuilder {
public:
    ParkingBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void Parking(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi);

private:
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
