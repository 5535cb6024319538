/*
 * Puts the described obstacles beside the grid's roads in two passes. PlaceObstacles turns each
 * description into an oriented rectangle at the curb, checks it against the intersections at both
 * ends and against the lanes, and stores it in k_.obstacles; problems become messages in
 * k_.errors, so one run reports them for all obstacles. BuildObstacles then reads that list and
 * makes the looks, solids and footprints, so it has to run second. Positions are relative to
 * k_.Origin() throughout, while the road network's own are not.
 */
#include "game/city/ObstacleBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/city/CityProps.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

// The roads and lanes must already be in the network, since node positions, stop distances and
// lane points are read from it.
void ObstacleBuilder::PlaceObstacles(traffic::RoadNetwork& n) {
    // Each lane's box on the ground, so the fine check below runs only on the lanes that
    // pass near an obstacle (a big city has a thousand lanes and dozens of obstacles).
    std::vector<std::pair<Vec2, Vec2>> laneBoxes;
    if (!k_.desc.obstacles.empty()) {
        laneBoxes.reserve(n.Lanes().size());
        for (const traffic::Lane& l : n.Lanes()) {
            Vec2 lo(1e30f), hi(-1e30f);
            for (const Vec3& p : l.points) {
                const Vec3 q = p - k_.Origin();
                lo = glm::min(lo, Vec2(q.x, q.z)), hi = glm::max(hi, Vec2(q.x, q.z));
            }
            // One box per lane in the order of n.Lanes(), because the check below finds a lane's
            // box by the same index.
            laneBoxes.emplace_back(lo, hi);
        }
    }
    for (const CityObstacle& o : k_.desc.obstacles) {
        const int from = k_.NodeIndex(o.fromColumn, o.fromRow), to = k_.NodeIndex(o.toColumn, o.toRow);
        const traffic::NodeInfo& a = n.Nodes()[static_cast<std::size_t>(from)];
        const traffic::NodeInfo& b = n.Nodes()[static_cast<std::size_t>(to)];
        const Vec3 pa = a.position - k_.Origin(), pb = b.position - k_.Origin();
        const Vec3 dir = traffic::FlatDir(pb - pa), right(dir.z, 0, -dir.x);
        const float len = glm::length(traffic::Flat(pb - pa));
        const bool alongX = o.fromRow == o.toRow;
        // Half the width of the roadway: a road along x takes it from its row, a road along z from
        // its column.
        const float hw = alongX ? k_.HwRow(o.fromRow) : k_.HwCol(o.fromColumn);
        // Footprint across the curb line: offset of its middle from the curb, and width.
        float off = 0.2f, width = 1.4f, length = 7.f, height = 1.0f;
        // Offsets count outward from the curb. A barrier covers 0.15 to 0.75 m behind it, while
        // road works, at 0.2 m and 1.4 m wide, reach 0.5 m into the roadway.
        if (o.kind == "barrier") off = 0.45f, width = 0.6f, length = 4.f, height = 0.84f;
        if (o.kind == "hydrant") off = 0.55f, width = 0.4f, length = 0.4f, height = 0.8f;
        if (o.length > 0 && o.kind != "hydrant") length = o.length;
        ObstacleShape s;
        // Points into k_.desc.obstacles, so that list must not change before BuildObstacles has
        // read the kind.
        s.source = &o;
        s.dir = dir;
        s.halfAlong = length * 0.5f;
        s.halfAcross = width * 0.5f;
        s.height = height;
        const float along = o.at * len;
        s.center = pa + dir * along + right * ((o.right ? 1.f : -1.f) * (hw + off));
        // The whole length must fit between the two stop distances, not just the middle. On a 100
        // m road with 10 m at each end, a 4 m barrier may have its middle from 0.12 to 0.88.
        if (along - s.halfAlong < a.stopDistance || along + s.halfAlong > len - b.stopDistance) {
            k_.errors.push_back(o.path + ": the " + o.kind + " reaches into the intersection or its crossing; keep it between " +
                                k_.Num((a.stopDistance + s.halfAlong) / len) + " and " +
                                k_.Num(1 - (b.stopDistance + s.halfAlong) / len) + " along the road");
            continue;
        }
        // Cars must get past: nothing within the clearance of any lane's centre line. A lane
        // whose box lies farther from the obstacle's middle than the obstacle's half diagonal
        // and the clearance cannot come closer (with a margin for the rounding of the samples).
        const float reach = std::sqrt(s.halfAlong * s.halfAlong + s.halfAcross * s.halfAcross) + kLaneClearance + 0.5f;
        for (std::size_t li = 0; li < n.Lanes().size(); ++li) {
            const traffic::Lane& l = n.Lanes()[li];
            const Vec2 c(s.center.x, s.center.z);
            // The point of the lane's box closest to the obstacle; when the middle lies inside the
            // box the distance is zero and the fine check runs.
            const Vec2 nearest = glm::clamp(c, laneBoxes[li].first, laneBoxes[li].second);
            if (glm::length(c - nearest) > reach) continue;
            const float gap = ClearanceTo(s, l);
            if (gap < kLaneClearance) {
                k_.errors.push_back(o.path + ": the " + o.kind + " comes within " + k_.Num(gap) +
                                    " m of the centre line of lane " + std::to_string(l.id) + "; it would block the lane (keep " +
                                    k_.Num(kLaneClearance) + " m)");
                // One message per obstacle is enough. This leaves only the lane loop, so the
                // obstacle is still stored, unlike one that reaches into an intersection.
                break;
            }
        }
        k_.obstacles.push_back(s);
    }
}

// In the boxes below, x runs across the road and z along it before the yaw turns them, which is
// why widths come first and lengths last.
void ObstacleBuilder::BuildObstacles() {
    Piece p;
    for (const ObstacleShape& s : k_.obstacles) {
        const float yaw = traffic::YawOf(s.dir);
        const Vec3 right(s.dir.z, 0, -s.dir.x);
        const std::string& kind = s.source->kind;
        if (kind == "barrier") {
            props_.JerseyBarrier(p, s.center, s.halfAlong * 2, yaw);
        } else if (kind == "hydrant") {
            p.look.Cylinder(s.center + Vec3(0, 0.36f, 0), 0.3f, 0.72f, Hex(0xc8302a));
            p.look.Sphere(s.center + Vec3(0, 0.74f, 0), Vec3(0.32f, 0.2f, 0.32f), Hex(0xd8b030));
            // The extra quarter turn lays the caps' long side along the road.
            p.look.Box(s.center + Vec3(0, 0.5f, 0), Vec3(0.46f, 0.12f, 0.12f), yaw + 1.5707963f, Hex(0xc8302a));
            p.solid.Box(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(s.halfAcross * 2, s.height, s.halfAlong * 2), yaw);
            k_.AddFootprint(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(s.halfAcross * 2, s.height, s.halfAlong * 2), yaw);
        } else {
            // Road works: a dug patch inside a striped fence, cones at the ends, a sign.
            const float L = s.halfAlong * 2, W = s.halfAcross * 2;
            p.look.Box(s.center + Vec3(0, 0.06f, 0), Vec3(W - 0.3f, 0.06f, L - 0.4f), yaw, Hex(0x6a4e36));
            p.look.Box(s.center + Vec3(0, 0.2f, 0) + s.dir * (L * 0.15f), Vec3(W * 0.5f, 0.3f, L * 0.25f), yaw, Hex(0x8a6a46));
            for (float side : {-1.f, 1.f}) {
                for (float t = -L * 0.5f + 0.5f; t < L * 0.5f - 0.2f; t += 1.f) {
                    // Panels alternate by whole metres: with L = 7 the first t is -3, giving 4 and
                    // red, the next gives 5 and white.
                    const bool red = static_cast<int>(std::floor(t + L)) % 2 == 0;
                    p.look.Box(s.center + s.dir * (t + 0.5f) + right * (side * (W * 0.5f - 0.05f)) + Vec3(0, 0.8f, 0),
                               Vec3(0.08f, 0.25f, 1.f), yaw, red ? Hex(0xd0302a) : Hex(0xf0f0e8));
                }
                p.look.Box(s.center + s.dir * (side * (L * 0.5f - 0.05f)) + Vec3(0, 0.8f, 0), Vec3(W, 0.25f, 0.08f), yaw,
                           Hex(0xd0302a));
                for (float e : {-0.4f, 0.4f})
                    p.look.Box(s.center + s.dir * (side * (L * 0.5f - 0.1f)) + right * (e * W) + Vec3(0, 0.45f, 0),
                               Vec3(0.08f, 0.9f, 0.08f), yaw, Hex(0x5a5a5a));
                const Vec3 cone = s.center + s.dir * (side * (L * 0.5f - 0.45f)) - right * (W * 0.25f);
                p.look.Add(ConeMesh(), cone + Vec3(0, 0.35f, 0), Vec3(0.4f, 0.7f, 0.4f), 0, Hex(0xf07a20));
            }
            const Vec3 sign = s.center - s.dir * (L * 0.5f - 0.3f) + right * (W * 0.3f);
            p.look.Box(sign + Vec3(0, 1.5f, 0), Vec3(0.8f, 0.7f, 0.06f), yaw, Hex(0xf0c020));
            // One plain box stands in for fence, cones and patch in collisions; the sign adds no
            // solid of its own.
            p.solid.Box(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(W, s.height, L), yaw);
            k_.AddFootprint(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(W, s.height, L), yaw);
        }
    }
    k_.Finish(p, "Obstacles", "Crash");
}

// Shortest flat distance from the lane's centre line to the obstacle's rectangle, found by
// sampling the line. Samples lie less than half a metre apart, about 0.25 m on long segments, so
// the result can be slightly above the true distance but not below it. A lane with fewer than two
// points gives 1e30, which counts as far away.
float ObstacleBuilder::ClearanceTo(const ObstacleShape& s, const traffic::Lane& l) const {
    const Vec3 right(s.dir.z, 0, -s.dir.x);
    float best = 1e30f;
    for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
        const Vec3 p0 = l.points[i] - k_.Origin(), p1 = l.points[i + 1] - k_.Origin();
        const float segLen = glm::length(traffic::Flat(p1 - p0));
        const int steps = std::max(1, static_cast<int>(segLen / 0.25f));
        for (int k = 0; k <= steps; ++k) {
            const Vec3 q = glm::mix(p0, p1, float(k) / steps) - s.center;
            // How far the sample lies beyond the rectangle on each axis, zero within its extent.
            // For half sizes 3.5 and 0.7, a sample 6.5 m along and 4.7 m across is 3 and 4 m
            // outside, so 5 m away; one inside gives 0.
            const float ax = std::max(std::abs(glm::dot(q, s.dir)) - s.halfAlong, 0.f);
            const float ay = std::max(std::abs(glm::dot(q, right)) - s.halfAcross, 0.f);
            best = std::min(best, std::sqrt(ax * ax + ay * ay));
        }
    }
    return best;
}

const engine::Mesh& ObstacleBuilder::ConeMesh() {
    // Built on the first call and shared by every cone after that; the size passed to Add scales
    // it.
    static const auto m = engine::MeshLibrary::Cone(1, 1, 10);
    return *m;
}

}  // namespace game
