#pragma once
// The outskirts: a wall of taller buildings along the edges without docks, and solid
// countryside beyond it fading into the fog.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class OutskirtsBuilder {
public:
    OutskirtsBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void BuildOutskirts();

private:
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
