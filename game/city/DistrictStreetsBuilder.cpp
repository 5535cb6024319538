/*
 * Extends a road network beyond the grid with the districts' streets, dead-end lanes, spurs and
 * the raised fast road. AddStreets walks the lattice of intersections and adds the edges the grid
 * does not own, asking NodeAt for the shared node at each crossing. Spurs come next because the
 * fast road's heights are worked out from their lines. The dead-end blocks, spur lines and fast
 * road path are left in the kit; the house builder reads the dead-end list, so streets have to be
 * added before the districts are built.
 */
#include "game/city/DistrictStreetsBuilder.h"

#include <algorithm>
#include <cmath>

#include "packages/traffic/RoadNetwork.h"

namespace game {

int DistrictStreetsBuilder::AddNode(traffic::RoadNetwork& n, Vec3 position, bool signals) {
    traffic::RoadNode node;
    node.position = position;
    node.signals = signals;
    n.nodes.push_back(node);
    return static_cast<int>(n.nodes.size()) - 1;
}

void DistrictStreetsBuilder::AddRoad(traffic::RoadNetwork& n, int from, int to, int lanes, bool major, float speedLimit,
                                     float sidewalk, float density) {
    traffic::Road r;
    r.from = from, r.to = to;
    r.lanes = lanes, r.major = major;
    r.laneWidth = k_.desc.laneWidth;
    r.sidewalk = sidewalk;
    r.speedLimit = speedLimit;
    r.density = density;
    n.roads.push_back(r);
}

// The node of a lattice intersection: the grid's own, or one made for a district (with
// lights as its district wants them).
int DistrictStreetsBuilder::NodeAt(traffic::RoadNetwork& n, int i, int j) {
    if (k_.IsGridNode(i, j)) return k_.NodeIndex(i, j);
    // Streets meeting at one intersection have to get the same node, or they would not be joined.
    // The stored numbers are positions in n.nodes, so they fit only the network they were made
    // for.
    if (auto it = nodes_.find({i, j}); it != nodes_.end()) return it->second;
    bool signals = false;
    // The four blocks that touch the intersection. One district wanting lights is enough; "wide"
    // asks that at least one of the four streets here has more lanes than the usual number.
    for (int c : {i - 1, i})
        for (int r : {j - 1, j}) {
            const int d = k_.DistrictOf(c, r);
            if (d < 0) continue;
            const std::string& s = k_.desc.districts[static_cast<std::size_t>(d)].signals;
            const bool wide = k_.LanesH(i - 1, j) > k_.desc.lanes || k_.LanesH(i, j) > k_.desc.lanes ||
                              k_.LanesV(i, j - 1) > k_.desc.lanes || k_.LanesV(i, j) > k_.desc.lanes;
            signals = signals || s == "all" || (s == "wide" && wide);
        }
    const int id = AddNode(n, k_.Node(i, j), signals);
    nodes_[{i, j}] = id;
    return id;
}

// Takes the busiest district touching the intersection. A grid block there gives full density at
// once, and so does having no district at all; `any` tells that last case from districts whose
// density is 0.
float DistrictStreetsBuilder::DensityOfNode(int i, int j) const {
    float d = 0;
    bool any = false;
    for (int c : {i - 1, i})
        for (int r : {j - 1, j}) {
            if (k_.IsGridBlock(c, r)) return 1;
            const int k = k_.DistrictOf(c, r);
            if (k < 0) continue;
            d = std::max(d, k_.desc.districts[static_cast<std::size_t>(k)].density);
            any = true;
        }
    return any ? d : 1;
}

void DistrictStreetsBuilder::AddStreets(traffic::RoadNetwork& n) {
    const CityDescription& d = k_.desc;
    // Without districts, spurs and the fast road are not added either.
    if (d.districts.empty()) return;
    const int i0 = k_.LoColumn(), i1 = k_.HiColumn(), j0 = k_.LoRow(), j1 = k_.HiRow();
    // Which blocks get a dead-end lane: every other one of a houses district that asks.
    for (int r = j0; r < j1; ++r)
        for (int c = i0; c < i1; ++c) {
            const int k = k_.DistrictOf(c, r);
            if (k < 0 || !d.districts[static_cast<std::size_t>(k)].deadEnds) continue;
            // Blocks with an even c + r get the lane, as on a chessboard. The list has to be
            // complete before the loop below, which splits streets by it.
            if (d.districts[static_cast<std::size_t>(k)].kind != "houses" || ((c + r) & 1) != 0) continue;
            k_.deadEndBlocks.emplace_back(c, r);
        }
    auto isDeadEndBlock = [&](int c, int r) {
        return std::find(k_.deadEndBlocks.begin(), k_.deadEndBlocks.end(), std::make_pair(c, r)) != k_.deadEndBlocks.end();
    };
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            if (i < i1 && k_.HasEdgeH(i, j) && !k_.IsGridEdgeH(i, j)) {
                const int lanes = k_.LanesH(i, j);
                const bool major = lanes > d.lanes;
                const float speed = k_.OnRingH(j) ? d.ringSpeedLimit : d.speedLimit;
                // The quieter end decides: densities of 1 and 0.4 give the street 0.4.
                const float density = std::min(DensityOfNode(i, j), DensityOfNode(i + 1, j));
                const int a = NodeAt(n, i, j), b = NodeAt(n, i + 1, j);
                if (isDeadEndBlock(i, j)) {
                    // Split at the middle, where the lane into the block begins.
                    const int mid = AddNode(n, (k_.Node(i, j) + k_.Node(i + 1, j)) * 0.5f, false);
                    AddRoad(n, a, mid, lanes, major, speed, d.sidewalk, density);
                    AddRoad(n, mid, b, lanes, major, speed, d.sidewalk, density);
                    // The lane enters from the block's low z side and stops 55% of the way in, so
                    // 55 m for a 100 m block. The house builder uses the same 0.55 to keep the
                    // lane clear, so both have to change together.
                    const Vec3 end = (k_.Node(i, j) + k_.Node(i + 1, j)) * 0.5f + Vec3(0, 0, d.block.y * 0.55f);
                    AddRoad(n, mid, AddNode(n, end, false), 1, false, d.speedLimit * 0.7f, d.sidewalk,
                            std::min(density, 0.5f));
                } else {
                    AddRoad(n, a, b, lanes, major, speed, d.sidewalk, density);
                }
            }
            if (j < j1 && k_.HasEdgeV(i, j) && !k_.IsGridEdgeV(i, j)) {
                const int lanes = k_.LanesV(i, j);
                const float speed = k_.OnRingV(i) ? d.ringSpeedLimit : d.speedLimit;
                const float density = std::min(DensityOfNode(i, j), DensityOfNode(i, j + 1));
                AddRoad(n, NodeAt(n, i, j), NodeAt(n, i, j + 1), lanes, lanes > d.lanes, speed, d.sidewalk, density);
            }
        }
    for (const CitySpur& sp : d.spurs) {
        const int from = NodeAt(n, sp.fromColumn, sp.fromRow);
        const int end = AddNode(n, Vec3(sp.to.x, 0, sp.to.y), false);
        const Vec3 a = k_.Node(sp.fromColumn, sp.fromRow);
        // Kept for Heights, which lifts the fast road where it crosses a spur.
        k_.spurLines.emplace_back(Vec2(a.x, a.z), sp.to);
        AddRoad(n, from, end, sp.lanes, false, sp.speedLimit, d.sidewalk,
                std::min(DensityOfNode(sp.fromColumn, sp.fromRow), 0.5f));
    }
    if (d.fastRoad) {
        std::vector<Vec2> points;
        const Vec3 a = k_.Node(d.fastFromColumn, d.fastFromRow), b = k_.Node(d.fastToColumn, d.fastToRow);
        points.emplace_back(a.x, a.z);
        for (const Vec2& p : d.fastThrough) points.push_back(p);
        points.emplace_back(b.x, b.z);
        k_.fastRoadPath = Smooth(points, 32.f);
        k_.fastRoadHeight = Heights(k_.fastRoadPath, k_.spurLines, kDeckTop);
        // The first and last points use the streets' own nodes, which joins the fast road to the
        // network; the points between get new nodes at their raised height.
        int prev = NodeAt(n, d.fastFromColumn, d.fastFromRow);
        for (std::size_t q = 1; q < k_.fastRoadPath.size(); ++q) {
            const Vec2 p = k_.fastRoadPath[q];
            const int next = q + 1 == k_.fastRoadPath.size() ? NodeAt(n, d.fastToColumn, d.fastToRow)
                                                              : AddNode(n, Vec3(p.x, k_.fastRoadHeight[q], p.y), false);
            AddRoad(n, prev, next, d.fastLanes, true, d.fastSpeedLimit, 0, 0.5f);
            prev = next;
        }
    }
}

// Finds where the path crosses the lines and raises it round each crossing, by distance along the
// path and not by point number, so uneven spacing does not distort the ramps.
std::vector<float> DistrictStreetsBuilder::Heights(const std::vector<Vec2>& path,
                                                   const std::vector<std::pair<Vec2, Vec2>>& lines, float deck) {
    std::vector<float> along(path.size(), 0.f), out(path.size(), 0.f);
    for (std::size_t q = 1; q < path.size(); ++q) along[q] = along[q - 1] + glm::length(path[q] - path[q - 1]);
    auto cross = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
    for (std::size_t q = 0; q + 1 < path.size(); ++q)
        for (const auto& [a, b] : lines) {
            const Vec2 r = path[q + 1] - path[q], s = b - a;
            const float den = cross(r, s);
            // Parallel or zero-length segments have no single crossing, and dividing by den would
            // fail.
            if (std::abs(den) < 1e-6f) continue;
            // t and u are the fractions along the path segment and the line, and both must lie in
            // 0 to 1. A path from (0,0) to (10,0) and a line from (4,-5) to (4,5) give den = 100,
            // t = 0.4 and u = 0.5.
            const float t = cross(a - path[q], s) / den, u = cross(a - path[q], r) / den;
            if (t < 0 || t > 1 || u < 0 || u > 1) continue;
            const float at = along[q] + (along[q + 1] - along[q]) * t;
            for (std::size_t k = 0; k < path.size(); ++k) {
                const float off = std::abs(along[k] - at) - kDeckFlat;
                // Full height on the flat part, then half a cosine wave down: deck / 2 midway
                // along the ramp and 0 at its foot, without a kink at either end.
                const float h = off <= 0 ? deck : off >= kRamp ? 0.f : deck * 0.5f * (1 + std::cos(off / kRamp * 3.14159265f));
                // The larger value wins, so ramps of neighbouring crossings merge and do not add
                // up.
                out[k] = std::max(out[k], h);
            }
        }
    // The ends meet the streets at their intersections, on the ground.
    if (!out.empty()) out.front() = out.back() = 0;
    return out;
}

// The curve passes through the given points, since t = 1 yields exactly p2. Starting q at 1 keeps
// the joint between two spans from appearing twice. A single point comes back unchanged.
std::vector<Vec2> DistrictStreetsBuilder::Smooth(const std::vector<Vec2>& points, float step) {
    std::vector<Vec2> out;
    if (points.empty()) return out;
    out.push_back(points.front());
    for (std::size_t s = 0; s + 1 < points.size(); ++s) {
        // A centripetal-free Catmull-Rom span, the ends repeated.
        const Vec2 p0 = points[s == 0 ? 0 : s - 1], p1 = points[s], p2 = points[s + 1];
        const Vec2 p3 = points[std::min(s + 2, points.size() - 1)];
        // The straight distance sets the count: 100 m at a step of 32 gives 3 pieces, and 10 m
        // rounds to 0 and is raised to 1, so the span's end is still added.
        const int pieces = std::max(1, static_cast<int>(std::round(glm::length(p2 - p1) / step)));
        for (int q = 1; q <= pieces; ++q) {
            const float t = static_cast<float>(q) / static_cast<float>(pieces), t2 = t * t, t3 = t2 * t;
            out.push_back(0.5f * ((2.f * p1) + (p2 - p0) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                                  (3.f * p1 - p0 - 3.f * p2 + p3) * t3));
        }
    }
    return out;
}

}  // namespace game
