#pragma once
// The pieces every part of the district is made of: buildings (window bands, cornice, roof
// fittings, shop fronts), trees, benches and concrete barriers, added to a piece's look and
// solid.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class CityProps {
public:
    explicit CityProps(CityKit& kit) : k_(kit) {}
    void Building(Piece& p, Vec2 lo, Vec2 hi, float h, Color body, const std::string& roof, Vec3 out, bool shops);
    void Tree(Piece& p, Vec3 at, float scale);
    void Bench(Piece& p, Vec3 at, float yaw);
    void JerseyBarrier(Piece& p, Vec3 at, float length, float yaw);

private:
    CityKit& k_;
};

}  // namespace game
