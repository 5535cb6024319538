#pragma once
// A block of the grid: by its kind, buildings in plots along its four sides (with shop
// fronts, an alley through the middle and a courtyard), a park, a plaza or a parking lot,
// and its landmarks, as one merged piece.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps;

class BlockBuilder {
public:
    BlockBuilder(CityKit& kit, CityProps& props) : k_(kit), props_(props) {}
    // The block's piece (its object), or null when a landmark does not fit.
    // With `solids`, the block's solids join those instead of getting a collider of its own.
    engine::Entity* BuildBlock(const CityBlock& b, SolidMesh* solids = nullptr);

private:
    void Row(Piece& p, const CityBlock& b, Vec2 a, Vec2 along, float length, float depth, Vec2 inward,
             const std::vector<Vec2>& skip, const std::vector<std::pair<Vec2, Vec2>>& keepOut);
    void Buildings(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi);
    void Landmark(Piece& p, const CityLandmark& l, Vec2 lo, Vec2 hi);
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
