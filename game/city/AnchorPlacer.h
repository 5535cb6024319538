#pragma once
// The named anchors of the levels, empty objects under "Anchors": in a block, on a landmark
// roof, on the docks or at a given spot, each checked to stand on open ground.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class AnchorPlacer {
public:
    explicit AnchorPlacer(CityKit& kit) : k_(kit) {}
    void PlaceAnchors();

private:
    CityKit& k_;
};

}  // namespace game
