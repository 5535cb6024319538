#pragma once
// A plaza: paving bands, a fountain with benches around it, trees in tubs and a kiosk.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class PlazaBuilder {
public:
    PlazaBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void Plaza(Piece& p, const CityBlock&, Vec2 lo, Vec2 hi);

private:
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
