#pragma once
// The docks on one edge of the district: the quay with its wall down to the seabed, bollards,
// containers, gantry cranes and sheds, barriers where a car heads for the water, and the
// water with a bed under it.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class DocksBuilder {
public:
    DocksBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void CheckDocks();
    void BuildDocks();

private:
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
