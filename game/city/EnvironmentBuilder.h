#pragma once
// The sun, the sky and the fog of the district.
#include "game/city/CityKit.h"

namespace traffic {
class RoadNetwork;
struct Lane;
}  // namespace traffic

namespace game {

class EnvironmentBuilder {
public:
    explicit EnvironmentBuilder(CityKit& kit) : k_(kit) {}
    void BuildEnvironment();

private:
    CityKit& k_;
};

}  // namespace game
