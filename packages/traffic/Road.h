#pragma once
// The description of the streets: intersections (nodes) and the straight roads between
// them, each with a number of lanes in both directions and a sidewalk on both sides.
#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace traffic {

struct RoadNode {
    engine::Vec3 position{0, 0, 0};  // relative to the network's object
    bool signals = false;            // traffic lights (only where three or more roads meet)
    static void Describe(engine::RecordBuilder<RoadNode>& r) {
        r.Field("position", &RoadNode::position).Field("signals", &RoadNode::signals);
    }
};

struct Road {
    int from = 0, to = 0;      // node indices
    int lanes = 1;             // per direction
    float laneWidth = 3.5f;
    float sidewalk = 3.0f;     // width of each sidewalk; 0: none
    float speedLimit = 13.9f;  // m/s
    bool major = false;        // has right of way at unsignalled intersections
    float density = 1;         // share of the spawners' population kept near it (0..1)

    // From the centre line to the curb.
    float HalfWidth() const { return std::max(lanes, 1) * laneWidth; }

    static void Describe(engine::RecordBuilder<Road>& r) {
        r.Field("from", &Road::from)
            .Field("to", &Road::to)
            .Field("lanes", &Road::lanes)
            .Field("laneWidth", &Road::laneWidth)
            .Field("sidewalk", &Road::sidewalk)
            .Field("speedLimit", &Road::speedLimit)
            .Field("major", &Road::major)
            .Field("density", &Road::density);
    }
};

}  // namespace traffic
