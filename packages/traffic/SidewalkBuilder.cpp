/*
 * Lays out the pedestrian graph as points joined by undirected edges, appended to the caller's two
 * vectors. The first pass goes over the intersections: it places a point on each side of every
 * road that has a sidewalk, links the two by a crossing where the node has crosswalks, and joins
 * neighbouring roads through corner points. The second pass runs walkways along the roads between
 * the points the first one stored in `ends`, so it has to come after it. Points and edges refer to
 * each other by index, so the vectors' order must not change afterwards.
 */
#include "packages/traffic/SidewalkBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "packages/traffic/Ground.h"

namespace traffic {

using engine::Vec3;

void SidewalkBuilder::Build(std::vector<WalkPoint>& walkPoints, std::vector<WalkEdge>& walkEdges) const {
    // Crossing ends: per node, per incident road, right (0) and left (1) of the road's
    // direction away from the node.
    std::vector<std::vector<std::array<int, 2>>> ends(nodeInfo_.size());
    auto addPoint = [&](const Vec3& p, int node) {
        WalkPoint w;
        w.position = p;
        w.node = node;
        walkPoints.push_back(w);
        return static_cast<int>(walkPoints.size() - 1);
    };
    auto addEdge = [&](int a, int b, bool crossing, int node, int road) {
        // A negative index stands for an end that was never placed, so callers may pass one and
        // simply get no edge.
        if (a < 0 || b < 0 || a == b) return;
        WalkEdge e;
        e.a = a, e.b = b, e.crossing = crossing, e.node = node, e.road = road;
        e.width = crossing ? crosswalkWidth_ : builtRoads_[static_cast<std::size_t>(road)].sidewalk;
        // Measured on the ground plan, so height differences between the ends add nothing.
        e.length = glm::length(Flat(walkPoints[static_cast<std::size_t>(b)].position - walkPoints[static_cast<std::size_t>(a)].position));
        walkEdges.push_back(e);
        const int id = static_cast<int>(walkEdges.size() - 1);
        // The edge is listed at both ends, which makes it walkable either way.
        walkPoints[static_cast<std::size_t>(a)].edges.push_back(id);
        walkPoints[static_cast<std::size_t>(b)].edges.push_back(id);
    };
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        const NodeInfo& node = nodeInfo_[ni];
        ends[ni].assign(node.roads.size(), {-1, -1});
        for (std::size_t k = 0; k < node.roads.size(); ++k) {
            const Road& road = builtRoads_[static_cast<std::size_t>(node.roads[k])];
            if (road.sidewalk <= 0) continue;
            const Vec3 u = node.outward[k], r = RightOf(u);
            // The middle of the sidewalk: a half width of 3.5 and a sidewalk of 2 give 4.5 from
            // the road's centre line.
            const float so = HalfWidth(node.roads[k]) + road.sidewalk * 0.5f;
            // With crosswalks the points sit on the zebra's centre line, just beyond the node's
            // radius: radius 6 and width 3 give 7.5. Without them they sit at 6.3.
            const float at = node.crosswalks ? node.radius + crosswalkWidth_ * 0.5f : node.radius + 0.3f;
            ends[ni][k][0] = addPoint(node.position + u * at + r * so, static_cast<int>(ni));
            ends[ni][k][1] = addPoint(node.position + u * at - r * so, static_cast<int>(ni));
            // The zebra crossing over this road (not where a road just goes straight on).
            if (node.crosswalks)
                addEdge(ends[ni][k][0], ends[ni][k][1], true, static_cast<int>(ni), node.roads[k]);
        }
        // Corners between neighbouring roads: the right side of one meets the left of the next.
        const std::size_t degree = node.roads.size();
        // A dead end has no neighbouring road to turn into, so it gets no corner.
        if (degree < 2) continue;
        for (std::size_t k = 0; k < degree; ++k) {
            // Wraps round so the last road meets the first; two roads thus get two corners, one on
            // each side. The pairing relies on node.roads being in order of angle around the node.
            const std::size_t m = (k + 1) % degree;
            if (ends[ni][k][0] < 0 || ends[ni][m][1] < 0) continue;
            const Vec3 ui = node.outward[k], um = node.outward[m];
            const float soi = HalfWidth(node.roads[k]) + builtRoads_[static_cast<std::size_t>(node.roads[k])].sidewalk * 0.5f;
            const float som = HalfWidth(node.roads[m]) + builtRoads_[static_cast<std::size_t>(node.roads[m])].sidewalk * 0.5f;
            const Vec3 a0 = node.position + RightOf(ui) * soi, b0 = node.position - RightOf(um) * som;
            Vec3 corner;
            const float den = Cross2(ui, um);
            // Nearly parallel roads have no usable intersection, and dividing by so small a value
            // would throw the corner far away. The midpoint serves instead; for a straight
            // continuation of equal widths a0 and b0 coincide there.
            if (std::abs(den) < 0.05f) {
                corner = (a0 + b0) * 0.5f;
            } else {
                const Vec3 q = b0 - a0;
                // Solves a0 + ui * t = b0 + um * s for t, crossing both sides with um to remove s.
                // With the next road leaving at a right angle and both offsets 4.5, t is 4.5.
                const float t = Cross2(q, um) / den;
                corner = a0 + ui * t;
            }
            const int c = addPoint(corner, static_cast<int>(ni));
            // Each half of the corner takes the sidewalk width of the road it leads to.
            addEdge(c, ends[ni][k][0], false, static_cast<int>(ni), node.roads[k]);
            addEdge(c, ends[ni][m][1], false, static_cast<int>(ni), node.roads[m]);
        }
    }
    // Walkways along each road between its two intersections.
    for (std::size_t ri = 0; ri < builtRoads_.size(); ++ri) {
        const Road& road = builtRoads_[ri];
        if (road.sidewalk <= 0) continue;
        auto slotOf = [&](int node) {
            const auto& rs = nodeInfo_[static_cast<std::size_t>(node)].roads;
            return static_cast<std::size_t>(std::find(rs.begin(), rs.end(), static_cast<int>(ri)) - rs.begin());
        };
        // Both nodes must list this road, since a failed search would give an index past the end
        // of `ends`.
        const std::size_t sa = slotOf(road.from), sb = slotOf(road.to);
        // The road's right-hand side seen from `from` is the left-hand side seen from `to`.
        addEdge(ends[static_cast<std::size_t>(road.from)][sa][0], ends[static_cast<std::size_t>(road.to)][sb][1], false, -1,
                static_cast<int>(ri));
        addEdge(ends[static_cast<std::size_t>(road.from)][sa][1], ends[static_cast<std::size_t>(road.to)][sb][0], false, -1,
                static_cast<int>(ri));
    }
}

}  // namespace traffic
