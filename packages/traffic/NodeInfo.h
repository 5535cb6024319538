#pragma once
// An intersection as built: where it is, how big its box is, the roads that meet there and
// the approaches from them, with their signal phases.
#include <vector>

#include "engine/core/Math.h"

namespace traffic {

struct Approach {
    int road = -1;
    std::vector<int> lanes;  // road lanes ending here
    engine::Vec3 inbound{0, 0, 1};  // driving direction towards the node
    int phase = 0;
    bool major = false;
};

struct NodeInfo {
    engine::Vec3 position{0, 0, 0};
    bool signals = false;    // lights actually run here
    float radius = 0;        // half size of the intersection box
    float stopDistance = 0;  // from the centre to the stop lines
    bool crosswalks = false; // zebra crossings across its roads, between the box and the stop lines
    std::vector<int> roads;  // incident roads, clockwise seen from above
    std::vector<engine::Vec3> outward;  // direction of each incident road away from the node
    std::vector<Approach> approaches;
    int phaseCount = 1;
    float offset = 0;        // signal cycle offset, seconds
    bool anyMajor = false;
};

}  // namespace traffic
