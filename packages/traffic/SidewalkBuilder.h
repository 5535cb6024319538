#pragma once
// The sidewalk network of the streets: walkways along both sides of every road, corners
// where the sidewalks of neighbouring roads meet, and zebra crossings over every road at
// each intersection (not where a road just goes straight on).
#include <vector>

#include "engine/core/Math.h"
#include "packages/traffic/NodeInfo.h"
#include "packages/traffic/Road.h"

namespace traffic {

struct WalkPoint {
    engine::Vec3 position{0, 0, 0};
    std::vector<int> edges;
    int node = -1;
};

struct WalkEdge {
    int a = -1, b = -1;
    bool crossing = false;
    int node = -1;  // crossings: the intersection
    int road = -1;  // crossings: the road crossed; walkways: the road alongside
    float length = 0;
    float width = 3;  // of the pavement it runs along
    int Other(int p) const { return p == a ? b : a; }
};

class SidewalkBuilder {
public:
    SidewalkBuilder(const std::vector<NodeInfo>& nodes, const std::vector<Road>& roads, float crosswalkWidth)
        : nodeInfo_(nodes), builtRoads_(roads), crosswalkWidth_(crosswalkWidth) {}

    // Appends the points and edges of the network's sidewalks.
    void Build(std::vector<WalkPoint>& points, std::vector<WalkEdge>& edges) const;

private:
    float HalfWidth(int road) const { return builtRoads_[static_cast<std::size_t>(road)].HalfWidth(); }

    const std::vector<NodeInfo>& nodeInfo_;
    const std::vector<Road>& builtRoads_;
    float crosswalkWidth_;
};

}  // namespace traffic
