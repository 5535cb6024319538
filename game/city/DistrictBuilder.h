#pragma once
// The blocks of the districts around the grid, each district with its own random source
// (so the grid's blocks come out the same whatever surrounds them) and its own look:
// towers downtown, low houses in gardens, warehouses in yards, parks, and sheds and stacked
// cargo on the waterfront; single blocks may be plazas, parks or parking lots instead.
// Every block is one piece whose look the distance cull switches.
#include "game/city/CityKit.h"

namespace game {

class CityProps;

class DistrictBuilder {
public:
    DistrictBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    void BuildDistricts();

private:
    void BuildDistrict(const CityDistrict& d);
    void Houses(Piece& p, const CityDistrict& d, int c, int r, Vec2 lo, Vec2 hi);
    void Warehouses(Piece& p, const CityDistrict& d, Vec2 lo, Vec2 hi);
    void Cargo(Piece& p, Vec2 lo, Vec2 hi, int stacks);

    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
