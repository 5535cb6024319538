#pragma once
// The district's build, step by step: the streets, then the docks' frame and the obstacles
// (checked against the lanes), then, if the description holds so far, the blocks, the
// docks, the outskirts, the street furniture, the obstacles' look, the anchors, and at last
// the sun, sky and fog. Every problem found is kept; a build with any problem builds no
// further.
#include <string>
#include <vector>

#include "game/city/CityKit.h"
#include "game/city/CityProps.h"

namespace traffic {
class RoadNetwork;
}

namespace game {

class CityGenerator {
public:
    CityGenerator(engine::Engine& e, engine::Entity& root, const CityDescription& d) : kit_(e, root, d), props_(kit_) {}

    // False when the description is wrong somewhere (see Errors); `network` is the streets'.
    bool Run(traffic::RoadNetwork*& network);
    const std::vector<std::string>& Errors() const { return kit_.errors; }

private:
    CityKit kit_;
    CityProps props_;
};

}  // namespace game
