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

    // The quay's kerb: how high, how wide across, and where its flat top begins (across
    // the unit prism, -0.5 inland to 0.5 at the edge): a slope of about 40 degrees.
    static constexpr float kKerbHeight = 0.6f, kKerbWidth = 0.9f, kKerbTop = -0.1f;

private:
    void Kerb(Piece& p, const Vec3& centre, float length, float yaw);
    CityKit& k_;
    CityProps& props_;
};

}  // namespace game
