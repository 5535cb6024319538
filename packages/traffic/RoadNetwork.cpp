#include "packages/traffic/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/render/MeshDrawer.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/MeshBatch.h"

namespace traffic {

using engine::Color;
using engine::Vec3;

QW_COMPONENT(RoadNetwork) {
    type.Field("nodes", &RoadNetwork::nodes)
        .Field("roads", &RoadNetwork::roads)
        .Field("gridColumns", &RoadNetwork::gridColumns)
        .Field("gridRows", &RoadNetwork::gridRows)
        .Field("blockSize", &RoadNetwork::blockSize)
        .Field("gridLanes", &RoadNetwork::gridLanes)
        .Field("gridSpeedLimit", &RoadNetwork::gridSpeedLimit)
        .Field("signalEvery", &RoadNetwork::signalEvery)
        .Field("majorEvery", &RoadNetwork::majorEvery)
        .Field("greenTime", &RoadNetwork::greenTime)
        .Field("amberTime", &RoadNetwork::amberTime)
        .Field("allRedTime", &RoadNetwork::allRedTime)
        .Field("crosswalkWidth", &RoadNetwork::crosswalkWidth)
        .Field("buildGeometry", &RoadNetwork::buildGeometry)
        .Field("buildBlocks", &RoadNetwork::buildBlocks)
        .Field("seed", &RoadNetwork::seed)
        .Field("obstacleTags", &RoadNetwork::obstacleTags)
        .Op("Rebuild", &RoadNetwork::Rebuild);
}

namespace {

// The right-hand side of a ground direction.
Vec3 RightOf(const Vec3& d) { return {d.z, 0, -d.x}; }
float Cross2(const Vec3& a, const Vec3& b) { return a.x * b.z - a.z * b.x; }

bool SegmentsCross(const Vec3& p1, const Vec3& p2, const Vec3& q1, const Vec3& q2) {
    const Vec3 r = p2 - p1, s = q2 - q1;
    const float den = Cross2(r, s);
    if (std::abs(den) < 1e-9f) return false;
    const Vec3 qp = q1 - p1;
    const float t = Cross2(qp, s) / den, u = Cross2(qp, r) / den;
    constexpr float e = 0.02f;  // touching at the ends does not count
    return t > e && t < 1 - e && u > e && u < 1 - e;
}

bool PolylinesCross(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j)
            if (SegmentsCross(a[i], a[i + 1], b[j], b[j + 1])) return true;
    return false;
}

void Measure(Lane& lane) {
    lane.cumulative.assign(lane.points.size(), 0.f);
    float total = 0;
    for (std::size_t i = 1; i < lane.points.size(); ++i) {
        total += glm::length(Flat(lane.points[i] - lane.points[i - 1]));
        lane.cumulative[i] = total;
    }
    lane.length = total;
}

// Distance from `p` to the segment a-b in the ground plane, with the parameter along it.
float SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b, float& t) {
    const Vec3 ab = Flat(b - a), ap = Flat(p - a);
    const float len2 = glm::dot(ab, ab);
    t = len2 > 1e-9f ? std::clamp(glm::dot(ap, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(ap - ab * t);
}

const Color kAsphalt{0.20f, 0.20f, 0.22f, 1};
const Color kJunction{0.22f, 0.22f, 0.24f, 1};
const Color kSidewalk{0.66f, 0.65f, 0.62f, 1};
const Color kCurb{0.52f, 0.52f, 0.50f, 1};
const Color kWhite{0.92f, 0.92f, 0.90f, 1};
const Color kYellow{0.95f, 0.78f, 0.15f, 1};
const Color kGround{0.40f, 0.47f, 0.33f, 1};

}  // namespace

// ---- lanes -------------------------------------------------------------------------------

Vec3 Lane::PointAt(float distance) const {
    if (points.empty()) return {};
    if (distance <= 0 || points.size() == 1) return points.front();
    if (distance >= length) return points.back();
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), distance);
    const std::size_t i = static_cast<std::size_t>(it - cumulative.begin());
    const float seg = cumulative[i] - cumulative[i - 1];
    const float t = seg > 1e-6f ? (distance - cumulative[i - 1]) / seg : 0.f;
    return glm::mix(points[i - 1], points[i], t);
}

Vec3 Lane::DirectionAt(float distance) const {
    if (points.size() < 2) return {0, 0, 1};
    const float d = std::clamp(distance, 0.f, length);
    auto it = std::upper_bound(cumulative.begin(), cumulative.end(), d);
    std::size_t i = static_cast<std::size_t>(it - cumulative.begin());
    i = std::clamp<std::size_t>(i, 1, points.size() - 1);
    return FlatDir(points[i] - points[i - 1]);
}

float Lane::Project(const Vec3& p, float* offset) const {
    float best = std::numeric_limits<float>::max(), along = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        float t;
        const float d = SegmentDistance(p, points[i], points[i + 1], t);
        if (d < best) {
            best = d;
            along = cumulative[i] + (cumulative[i + 1] - cumulative[i]) * t;
        }
    }
    if (offset) *offset = best;
    return along;
}

// ---- lifecycle ---------------------------------------------------------------------------

RoadNetwork* RoadNetwork::Find(const engine::Engine& engine) { return engine.FindFirst<RoadNetwork>(); }

RoadNetwork* RoadNetwork::Lookup(const engine::Engine& engine, engine::Ref<RoadNetwork>& cache, double& lastTry) {
    if (RoadNetwork* n = cache.Get()) return n;
    const double now = engine.Time();
    if (now - lastTry < 1.0 && now >= lastTry) return nullptr;
    lastTry = now;
    cache = Find(engine);
    return cache.Get();
}

void RoadNetwork::OnCreate() {
    if (!nodes.empty() || (gridColumns > 0 && gridRows > 0)) Rebuild();
}

void RoadNetwork::OnDestroyed() {
    registered_.clear();
    agents_.clear();
}

void RoadNetwork::OnFrame() { UpdateSignals(); }

float RoadNetwork::HalfWidth(int road) const {
    const Road& r = builtRoads_[static_cast<std::size_t>(road)];
    return std::max(r.lanes, 1) * r.laneWidth;
}

void RoadNetwork::ExpandGrid(std::vector<RoadNode>& n, std::vector<Road>& r) const {
    const int cols = std::max(gridColumns, 1), rows = std::max(gridRows, 1);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            RoadNode node;
            node.position = Vec3(i * blockSize.x, 0, j * blockSize.y);
            node.signals = signalEvery > 0 && (i + j) % signalEvery == 0;
            n.push_back(node);
        }
    auto at = [cols](int i, int j) { return j * cols + i; };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            Road road;
            road.lanes = std::max(gridLanes, 1);
            road.speedLimit = gridSpeedLimit;
            if (i + 1 < cols) {
                road.from = at(i, j), road.to = at(i + 1, j);
                road.major = majorEvery > 0 && j % majorEvery == 0;
                r.push_back(road);
            }
            if (j + 1 < rows) {
                road.from = at(i, j), road.to = at(i, j + 1);
                road.major = majorEvery > 0 && i % majorEvery == 0;
                r.push_back(road);
            }
        }
}

void RoadNetwork::Rebuild() {
    std::vector<RoadNode> n = nodes;
    std::vector<Road> r = roads;
    if (n.empty() && gridColumns > 0 && gridRows > 0) ExpandGrid(n, r);
    lanes_.clear();
    roadLanes_.clear();
    nodeInfo_.clear();
    roadLanesOf_.clear();
    walkPoints_.clear();
    walkEdges_.clear();
    reservations_.clear();
    heads_.clear();
    builtRoads_.clear();
    if (engine::Entity* old = scenery_.Get()) engine::Destroy(old);
    scenery_ = nullptr;
    BuildGraph(n, r);
    BuildLanes();
    BuildConnectors();
    BuildSidewalks();
    BuildRegionIndex();
    reservations_.assign(lanes_.size(), {});
    built_ = true;
    if (buildGeometry) BuildScenery();
    stamp_ = ~std::uint64_t(0);
}

void RoadNetwork::BuildGraph(const std::vector<RoadNode>& n, const std::vector<Road>& r) {
    const Vec3 origin = transform().position();
    for (const RoadNode& node : n) {
        NodeInfo info;
        info.position = origin + node.position;
        info.signals = node.signals;
        nodeInfo_.push_back(info);
    }
    const int count = static_cast<int>(nodeInfo_.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        const Road& road = r[i];
        std::string why;
        if (road.from < 0 || road.from >= count || road.to < 0 || road.to >= count)
            why = "names a node that does not exist (there are " + std::to_string(count) + ")";
        else if (road.from == road.to)
            why = "starts and ends at the same node";
        else if (glm::length(Flat(NodePos(road.to) - NodePos(road.from))) < 1.f)
            why = "is shorter than a metre";
        else if (!(road.laneWidth > 0.5f) || road.lanes < 1)
            why = "has no usable lane";
        if (!why.empty()) {
            engine::Log::Error("road network '" + entity().Path() + "': roads." + std::to_string(i) + " " + why +
                               "; it is left out");
            continue;
        }
        builtRoads_.push_back(road);
    }
    // Incident roads, clockwise seen from above.
    for (std::size_t ri = 0; ri < builtRoads_.size(); ++ri) {
        const Road& road = builtRoads_[ri];
        nodeInfo_[static_cast<std::size_t>(road.from)].roads.push_back(static_cast<int>(ri));
        nodeInfo_[static_cast<std::size_t>(road.to)].roads.push_back(static_cast<int>(ri));
    }
    boundsMin_ = Vec3(std::numeric_limits<float>::max());
    boundsMax_ = Vec3(-std::numeric_limits<float>::max());
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        NodeInfo& info = nodeInfo_[ni];
        boundsMin_ = glm::min(boundsMin_, info.position);
        boundsMax_ = glm::max(boundsMax_, info.position);
        auto outward = [&](int ri) {
            const Road& road = builtRoads_[static_cast<std::size_t>(ri)];
            const int other = road.from == static_cast<int>(ni) ? road.to : road.from;
            return FlatDir(NodePos(other) - info.position);
        };
        std::sort(info.roads.begin(), info.roads.end(), [&](int a, int b) { return YawOf(outward(a)) < YawOf(outward(b)); });
        float hwMax = 0, swMax = 0;
        for (int ri : info.roads) {
            info.outward.push_back(outward(ri));
            hwMax = std::max(hwMax, HalfWidth(ri));
            swMax = std::max(swMax, builtRoads_[static_cast<std::size_t>(ri)].sidewalk);
            info.anyMajor = info.anyMajor || builtRoads_[static_cast<std::size_t>(ri)].major;
        }
        const bool straightThrough = info.roads.size() == 2 && glm::dot(info.outward[0], info.outward[1]) < -0.95f;
        info.radius = straightThrough ? 0.5f : hwMax + 1.f;
        const bool crosswalks = swMax > 0 && !straightThrough;
        info.stopDistance = info.radius + (crosswalks ? crosswalkWidth + 0.6f : 0.5f);
        info.signals = info.signals && info.roads.size() >= 3;
        for (std::size_t k = 0; k < info.roads.size(); ++k) {
            Approach a;
            a.road = info.roads[k];
            a.inbound = -info.outward[k];
            a.major = builtRoads_[static_cast<std::size_t>(a.road)].major;
            a.phase = -1;
            info.approaches.push_back(a);
        }
        // Approaches from opposite sides share a phase.
        int phase = 0;
        for (std::size_t k = 0; k < info.approaches.size(); ++k) {
            if (info.approaches[k].phase >= 0) continue;
            info.approaches[k].phase = phase;
            for (std::size_t m = k + 1; m < info.approaches.size(); ++m)
                if (info.approaches[m].phase < 0 && glm::dot(info.approaches[k].inbound, info.approaches[m].inbound) < -0.8f) {
                    info.approaches[m].phase = phase;
                    break;
                }
            ++phase;
        }
        info.phaseCount = std::max(phase, 1);
        const float cycle = info.phaseCount * (greenTime + amberTime + allRedTime);
        info.offset = cycle > 0 ? std::fmod(static_cast<float>(ni) * 7.3f, cycle) : 0.f;
    }
    if (nodeInfo_.empty()) boundsMin_ = boundsMax_ = origin;
    // Room for the sidewalks and a margin of ground around the streets.
    boundsMin_ -= Vec3(30, 0, 30);
    boundsMax_ += Vec3(30, 0, 30);
    roadLanesOf_.assign(builtRoads_.size(), {});
}

void RoadNetwork::BuildLanes() {
    for (std::size_t ri = 0; ri < builtRoads_.size(); ++ri) {
        const Road& road = builtRoads_[ri];
        const NodeInfo& a = nodeInfo_[static_cast<std::size_t>(road.from)];
        const NodeInfo& b = nodeInfo_[static_cast<std::size_t>(road.to)];
        const Vec3 d = FlatDir(b.position - a.position);
        const Vec3 right = RightOf(d);
        const float length = glm::length(Flat(b.position - a.position));
        float sa = a.stopDistance, sb = b.stopDistance;
        if (sa + sb > length - 2.f) {  // a very short road: shrink the stop distances
            const float k = std::max(length - 2.f, 0.5f) / (sa + sb);
            sa *= k, sb *= k;
        }
        for (int dir = 0; dir < 2; ++dir) {
            const int fromNode = dir == 0 ? road.from : road.to;
            const int toNode = dir == 0 ? road.to : road.from;
            const Vec3 dd = dir == 0 ? d : -d;
            const Vec3 rr = dir == 0 ? right : -right;
            const Vec3 p0 = NodePos(fromNode), p1 = NodePos(toNode);
            const float s0 = dir == 0 ? sa : sb, s1 = dir == 0 ? sb : sa;
            for (int k = 0; k < std::max(road.lanes, 1); ++k) {
                Lane lane;
                lane.id = static_cast<int>(lanes_.size());
                lane.road = static_cast<int>(ri);
                lane.fromNode = fromNode;
                lane.toNode = toNode;
                lane.index = k;
                lane.speedLimit = road.speedLimit;
                lane.width = road.laneWidth;
                const Vec3 off = rr * ((k + 0.5f) * road.laneWidth);
                lane.points = {p0 + dd * s0 + off, p1 - dd * s1 + off};
                Measure(lane);
                const NodeInfo& end = nodeInfo_[static_cast<std::size_t>(toNode)];
                for (std::size_t slot = 0; slot < end.roads.size(); ++slot)
                    if (end.roads[slot] == static_cast<int>(ri)) lane.approach = static_cast<int>(slot);
                roadLanesOf_[ri].push_back(lane.id);
                roadLanes_.push_back(lane.id);
                lanes_.push_back(std::move(lane));
            }
        }
    }
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni)
        for (Approach& ap : nodeInfo_[ni].approaches)
            for (int id : roadLanesOf_[static_cast<std::size_t>(ap.road)])
                if (lanes_[static_cast<std::size_t>(id)].toNode == static_cast<int>(ni)) ap.lanes.push_back(id);
}

void RoadNetwork::BuildConnectors() {
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        NodeInfo& node = nodeInfo_[ni];
        const std::size_t degree = node.roads.size();
        std::vector<int> made;
        for (std::size_t i = 0; i < degree; ++i) {
            for (int inId : node.approaches[i].lanes) {
                for (std::size_t j = 0; j < degree; ++j) {
                    if (j == i && degree > 1) continue;
                    const Lane& in = lanes_[static_cast<std::size_t>(inId)];
                    const Vec3 din = in.DirectionAt(in.length);
                    const Vec3 dout = node.outward[j];
                    Turn turn;
                    if (j == i) turn = Turn::UTurn;
                    else if (glm::dot(din, dout) > 0.7f) turn = Turn::Straight;
                    else if (glm::dot(dout, RightOf(din)) > 0) turn = Turn::Right;
                    else turn = Turn::Left;
                    if (turn == Turn::UTurn && glm::dot(din, dout) > -0.5f) continue;
                    const Road& rin = builtRoads_[static_cast<std::size_t>(node.roads[i])];
                    const Road& rout = builtRoads_[static_cast<std::size_t>(node.roads[j])];
                    const int nIn = std::max(rin.lanes, 1), nOut = std::max(rout.lanes, 1);
                    int outIndex = -1;
                    switch (turn) {
                        case Turn::Right: outIndex = in.index == nIn - 1 ? nOut - 1 : -1; break;
                        case Turn::Left:
                        case Turn::UTurn: outIndex = in.index == 0 ? 0 : -1; break;
                        case Turn::Straight: outIndex = std::min(in.index, nOut - 1); break;
                    }
                    if (outIndex < 0) continue;
                    int outId = -1;
                    for (int id : roadLanesOf_[static_cast<std::size_t>(node.roads[j])]) {
                        const Lane& l = lanes_[static_cast<std::size_t>(id)];
                        if (l.fromNode == static_cast<int>(ni) && l.index == outIndex) outId = id;
                    }
                    if (outId < 0) continue;
                    const Lane& out = lanes_[static_cast<std::size_t>(outId)];
                    Lane c;
                    c.id = static_cast<int>(lanes_.size());
                    c.connector = true;
                    c.node = static_cast<int>(ni);
                    c.fromNode = c.toNode = static_cast<int>(ni);
                    c.index = in.index;
                    c.from = inId;
                    c.to = outId;
                    c.turn = turn;
                    c.width = std::min(in.width, out.width);
                    const Vec3 p0 = in.points.back(), p3 = out.points.front();
                    const float h = glm::length(Flat(p3 - p0)) * (turn == Turn::UTurn ? 0.9f : 0.45f);
                    const Vec3 p1 = p0 + din * h, p2 = p3 - out.DirectionAt(0) * h;
                    constexpr int kSteps = 8;
                    for (int s = 0; s <= kSteps; ++s) {
                        const float t = float(s) / kSteps, u = 1 - t;
                        c.points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
                    }
                    Measure(c);
                    const float limit = std::min(in.speedLimit, out.speedLimit);
                    c.speedLimit = turn == Turn::Straight ? limit
                                 : turn == Turn::Left    ? std::min(limit, 6.5f)
                                 : turn == Turn::Right   ? std::min(limit, 5.0f)
                                                         : std::min(limit, 3.0f);
                    lanes_[static_cast<std::size_t>(inId)].next.push_back(c.id);
                    c.next.push_back(outId);
                    made.push_back(c.id);
                    lanes_.push_back(std::move(c));
                }
            }
        }
        // Connectors whose paths cross or end in the same lane may not be used together.
        for (std::size_t x = 0; x < made.size(); ++x)
            for (std::size_t y = x + 1; y < made.size(); ++y) {
                Lane& a = lanes_[static_cast<std::size_t>(made[x])];
                Lane& b = lanes_[static_cast<std::size_t>(made[y])];
                const bool conflict = a.to == b.to || (a.from != b.from && PolylinesCross(a.points, b.points));
                if (!conflict) continue;
                a.conflicts.push_back(b.id);
                b.conflicts.push_back(a.id);
            }
    }
}

void RoadNetwork::BuildSidewalks() {
    // Crossing ends: per node, per incident road, right (0) and left (1) of the road's
    // direction away from the node.
    std::vector<std::vector<std::array<int, 2>>> ends(nodeInfo_.size());
    auto addPoint = [&](const Vec3& p, int node) {
        WalkPoint w;
        w.position = p;
        w.node = node;
        walkPoints_.push_back(w);
        return static_cast<int>(walkPoints_.size() - 1);
    };
    auto addEdge = [&](int a, int b, bool crossing, int node, int road) {
        if (a < 0 || b < 0 || a == b) return;
        WalkEdge e;
        e.a = a, e.b = b, e.crossing = crossing, e.node = node, e.road = road;
        e.width = crossing ? crosswalkWidth : builtRoads_[static_cast<std::size_t>(road)].sidewalk;
        e.length = glm::length(Flat(walkPoints_[static_cast<std::size_t>(b)].position - walkPoints_[static_cast<std::size_t>(a)].position));
        walkEdges_.push_back(e);
        const int id = static_cast<int>(walkEdges_.size() - 1);
        walkPoints_[static_cast<std::size_t>(a)].edges.push_back(id);
        walkPoints_[static_cast<std::size_t>(b)].edges.push_back(id);
    };
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        const NodeInfo& node = nodeInfo_[ni];
        ends[ni].assign(node.roads.size(), {-1, -1});
        for (std::size_t k = 0; k < node.roads.size(); ++k) {
            const Road& road = builtRoads_[static_cast<std::size_t>(node.roads[k])];
            if (road.sidewalk <= 0) continue;
            const Vec3 u = node.outward[k], r = RightOf(u);
            const float so = HalfWidth(node.roads[k]) + road.sidewalk * 0.5f;
            const float at = node.stopDistance > node.radius + 0.6f ? node.radius + crosswalkWidth * 0.5f : node.radius + 0.3f;
            ends[ni][k][0] = addPoint(node.position + u * at + r * so, static_cast<int>(ni));
            ends[ni][k][1] = addPoint(node.position + u * at - r * so, static_cast<int>(ni));
            // The zebra crossing over this road (not where a road just goes straight on).
            if (node.stopDistance > node.radius + 0.6f)
                addEdge(ends[ni][k][0], ends[ni][k][1], true, static_cast<int>(ni), node.roads[k]);
        }
        // Corners between neighbouring roads: the right side of one meets the left of the next.
        const std::size_t degree = node.roads.size();
        if (degree < 2) continue;
        for (std::size_t k = 0; k < degree; ++k) {
            const std::size_t m = (k + 1) % degree;
            if (ends[ni][k][0] < 0 || ends[ni][m][1] < 0) continue;
            const Vec3 ui = node.outward[k], um = node.outward[m];
            const float soi = HalfWidth(node.roads[k]) + builtRoads_[static_cast<std::size_t>(node.roads[k])].sidewalk * 0.5f;
            const float som = HalfWidth(node.roads[m]) + builtRoads_[static_cast<std::size_t>(node.roads[m])].sidewalk * 0.5f;
            const Vec3 a0 = node.position + RightOf(ui) * soi, b0 = node.position - RightOf(um) * som;
            Vec3 corner;
            const float den = Cross2(ui, um);
            if (std::abs(den) < 0.05f) {
                corner = (a0 + b0) * 0.5f;
            } else {
                const Vec3 q = b0 - a0;
                const float t = Cross2(q, um) / den;
                corner = a0 + ui * t;
            }
            const int c = addPoint(corner, static_cast<int>(ni));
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
        const std::size_t sa = slotOf(road.from), sb = slotOf(road.to);
        // The road's right-hand side seen from `from` is the left-hand side seen from `to`.
        addEdge(ends[static_cast<std::size_t>(road.from)][sa][0], ends[static_cast<std::size_t>(road.to)][sb][1], false, -1,
                static_cast<int>(ri));
        addEdge(ends[static_cast<std::size_t>(road.from)][sa][1], ends[static_cast<std::size_t>(road.to)][sb][0], false, -1,
                static_cast<int>(ri));
    }
}

void RoadNetwork::BuildRegionIndex() {
    const Vec3 size = boundsMax_ - boundsMin_;
    regionX_ = std::clamp(static_cast<int>(std::ceil(size.x / regionCell_)), 1, 2048);
    regionZ_ = std::clamp(static_cast<int>(std::ceil(size.z / regionCell_)), 1, 2048);
    const std::size_t cells = static_cast<std::size_t>(regionX_) * static_cast<std::size_t>(regionZ_);
    roadsIn_.assign(cells, {});
    nodesIn_.assign(cells, {});
    walksIn_.assign(cells, {});
    auto mark = [&](std::vector<std::vector<int>>& lists, Vec3 lo, Vec3 hi, int item) {
        const int x0 = std::clamp(static_cast<int>((lo.x - boundsMin_.x) / regionCell_), 0, regionX_ - 1);
        const int x1 = std::clamp(static_cast<int>((hi.x - boundsMin_.x) / regionCell_), 0, regionX_ - 1);
        const int z0 = std::clamp(static_cast<int>((lo.z - boundsMin_.z) / regionCell_), 0, regionZ_ - 1);
        const int z1 = std::clamp(static_cast<int>((hi.z - boundsMin_.z) / regionCell_), 0, regionZ_ - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) lists[static_cast<std::size_t>(z * regionX_ + x)].push_back(item);
    };
    for (std::size_t ri = 0; ri < builtRoads_.size(); ++ri) {
        const Vec3 a = NodePos(builtRoads_[ri].from), b = NodePos(builtRoads_[ri].to);
        const float reach = HalfWidth(static_cast<int>(ri)) + builtRoads_[ri].sidewalk + 1.f;
        mark(roadsIn_, glm::min(a, b) - Vec3(reach), glm::max(a, b) + Vec3(reach), static_cast<int>(ri));
    }
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        const float reach = nodeInfo_[ni].stopDistance + 8.f;
        mark(nodesIn_, nodeInfo_[ni].position - Vec3(reach), nodeInfo_[ni].position + Vec3(reach), static_cast<int>(ni));
    }
    for (std::size_t ei = 0; ei < walkEdges_.size(); ++ei) {
        const Vec3 a = walkPoints_[static_cast<std::size_t>(walkEdges_[ei].a)].position;
        const Vec3 b = walkPoints_[static_cast<std::size_t>(walkEdges_[ei].b)].position;
        const float reach = walkEdges_[ei].width * 0.5f + 1.f;
        mark(walksIn_, glm::min(a, b) - Vec3(reach), glm::max(a, b) + Vec3(reach), static_cast<int>(ei));
    }
}

const std::vector<int>* RoadNetwork::CellList(const std::vector<std::vector<int>>& lists, const Vec3& p) const {
    if (lists.empty()) return nullptr;
    const int x = static_cast<int>(std::floor((p.x - boundsMin_.x) / regionCell_));
    const int z = static_cast<int>(std::floor((p.z - boundsMin_.z) / regionCell_));
    if (x < 0 || z < 0 || x >= regionX_ || z >= regionZ_) return nullptr;
    return &lists[static_cast<std::size_t>(z * regionX_ + x)];
}

// ---- queries -----------------------------------------------------------------------------

const Lane* RoadNetwork::GetLane(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < lanes_.size() ? &lanes_[static_cast<std::size_t>(id)] : nullptr;
}

int RoadNetwork::NearestLane(const Vec3& p, float maxDistance, const Vec3* heading) const {
    int best = -1;
    float bestD = maxDistance;
    for (int id : roadLanes_) {
        const Lane& l = lanes_[static_cast<std::size_t>(id)];
        float off;
        const float along = l.Project(p, &off);
        if (off >= bestD) continue;
        if (heading && glm::dot(FlatDir(*heading), l.DirectionAt(along)) < 0.3f) continue;
        bestD = off;
        best = id;
    }
    return best;
}

Signal RoadNetwork::SignalOf(int node, int approach) const {
    if (node < 0 || static_cast<std::size_t>(node) >= nodeInfo_.size()) return Signal::Green;
    const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(node)];
    if (!n.signals || approach < 0 || static_cast<std::size_t>(approach) >= n.approaches.size()) return Signal::Green;
    const float slot = greenTime + amberTime + allRedTime;
    const float cycle = n.phaseCount * slot;
    if (!(cycle > 0)) return Signal::Green;
    const float t = std::fmod(static_cast<float>(GetEngine().Time()) + n.offset, cycle);
    const float local = t - n.approaches[static_cast<std::size_t>(approach)].phase * slot;
    if (local >= 0 && local < greenTime) return Signal::Green;
    if (local >= greenTime && local < greenTime + amberTime) return Signal::Amber;
    return Signal::Red;
}

float RoadNetwork::SignalTimeLeft(int node, int approach) const {
    if (node < 0 || static_cast<std::size_t>(node) >= nodeInfo_.size()) return std::numeric_limits<float>::infinity();
    const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(node)];
    if (!n.signals || approach < 0 || static_cast<std::size_t>(approach) >= n.approaches.size())
        return std::numeric_limits<float>::infinity();
    const float slot = greenTime + amberTime + allRedTime;
    const float cycle = n.phaseCount * slot;
    const float t = std::fmod(static_cast<float>(GetEngine().Time()) + n.offset, cycle);
    const float start = n.approaches[static_cast<std::size_t>(approach)].phase * slot;
    const float local = t - start;
    if (local >= 0 && local < greenTime) return greenTime - local;
    if (local >= greenTime && local < greenTime + amberTime) return greenTime + amberTime - local;
    return std::fmod(start - t + cycle, cycle);
}

Signal RoadNetwork::SignalFor(int laneId) const {
    const Lane* l = GetLane(laneId);
    if (!l || l->connector) return Signal::Green;
    return SignalOf(l->toNode, l->approach);
}

bool RoadNetwork::Reserve(int connector, const engine::Referable* who) {
    const Lane* l = GetLane(connector);
    if (!l || !l->connector || reservations_.size() != lanes_.size()) return true;
    const double now = GetEngine().Time();
    auto& mine = reservations_[static_cast<std::size_t>(connector)];
    for (Reservation& r : mine)
        if (r.who == who) {
            r.since = now;
            return true;
        }
    // A reservation nobody renewed for a few seconds belongs to a car that is gone or stuck.
    constexpr double kStale = 3.0;
    for (int c : l->conflicts)
        for (const Reservation& r : reservations_[static_cast<std::size_t>(c)])
            if (r.who != who && now - r.since < kStale) return false;
    mine.push_back({who, now});
    return true;
}

void RoadNetwork::Release(int connector, const engine::Referable* who) {
    if (connector < 0 || static_cast<std::size_t>(connector) >= reservations_.size()) return;
    std::erase_if(reservations_[static_cast<std::size_t>(connector)], [who](const Reservation& r) { return r.who == who; });
}

void RoadNetwork::ReleaseAll(const engine::Referable* who) {
    for (auto& list : reservations_) std::erase_if(list, [who](const Reservation& r) { return r.who == who; });
}

bool RoadNetwork::IsReserved(int connector) const {
    if (connector < 0 || static_cast<std::size_t>(connector) >= reservations_.size()) return false;
    const double now = GetEngine().Time();
    for (const Reservation& r : reservations_[static_cast<std::size_t>(connector)])
        if (now - r.since < 3.0) return true;
    return false;
}

bool RoadNetwork::MayCross(int edgeId, float walkSpeed) const {
    if (edgeId < 0 || static_cast<std::size_t>(edgeId) >= walkEdges_.size()) return false;
    const WalkEdge& e = walkEdges_[static_cast<std::size_t>(edgeId)];
    if (!e.crossing) return true;
    const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(e.node)];
    int slot = -1;
    for (std::size_t k = 0; k < n.roads.size(); ++k)
        if (n.roads[k] == e.road) slot = static_cast<int>(k);
    if (n.signals && slot >= 0) {
        if (SignalOf(e.node, slot) != Signal::Red) return false;
        return SignalTimeLeft(e.node, slot) > e.length / std::max(walkSpeed, 0.3f) + 1.5f;
    }
    // No lights: wait for a gap in the traffic on this road near the crossing.
    const Vec3 mid = (walkPoints_[static_cast<std::size_t>(e.a)].position + walkPoints_[static_cast<std::size_t>(e.b)].position) * 0.5f;
    std::vector<const AgentState*> near;
    Near(mid, 22.f, near);
    for (const AgentState* a : near) {
        if (a->kind == AgentKind::Pedestrian) continue;
        const Vec3 to = Flat(mid - a->position);
        const float dist = glm::length(to);
        if (dist < 7.f) return false;
        if (a->speed > 1.f && glm::dot(to, a->heading) > 0 && dist < 7.f + a->speed * 2.5f) return false;
    }
    return true;
}

bool RoadNetwork::IsOnSidewalk(const Vec3& p, float m) const {
    // The pavement is what the walkways run along: a band of the sidewalk's width around
    // each of them (corners included).
    const std::vector<int>* near = CellList(walksIn_, p);
    if (!near) return false;
    for (int id : *near) {
        const WalkEdge& e = walkEdges_[static_cast<std::size_t>(id)];
        if (e.crossing) continue;
        float t;
        const float d = SegmentDistance(p, walkPoints_[static_cast<std::size_t>(e.a)].position,
                                        walkPoints_[static_cast<std::size_t>(e.b)].position, t);
        if (d <= e.width * 0.5f + m) return true;
    }
    return false;
}

bool RoadNetwork::IsOnCrossing(const Vec3& p, float m) const {
    const std::vector<int>* near = CellList(nodesIn_, p);
    if (!near) return false;
    for (int id : *near) {
        const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(id)];
        if (n.stopDistance <= n.radius + 0.6f) continue;
        for (std::size_t k = 0; k < n.roads.size(); ++k) {
            const Vec3 u = n.outward[k];
            const Vec3 np = Flat(p - n.position);
            const float t = glm::dot(np, u);
            const float lateral = std::abs(glm::dot(np, RightOf(u)));
            if (t >= n.radius - m && t <= n.radius + crosswalkWidth + m && lateral <= HalfWidth(n.roads[k]) + m) return true;
        }
    }
    return false;
}

bool RoadNetwork::IsOnRoad(const Vec3& p) const {
    const std::vector<int>* roadsNear = CellList(roadsIn_, p);
    const std::vector<int>* nodesNear = CellList(nodesIn_, p);
    if (!roadsNear || !nodesNear) return false;
    for (int id : *roadsNear) {
        const std::size_t ri = static_cast<std::size_t>(id);
        const Road& road = builtRoads_[ri];
        const Vec3 a = NodePos(road.from), b = NodePos(road.to);
        const Vec3 d = FlatDir(b - a);
        const Vec3 ap = Flat(p - a);
        const float t = glm::dot(ap, d);
        if (t < 0 || t > glm::length(Flat(b - a))) continue;
        if (std::abs(glm::dot(ap, RightOf(d))) <= HalfWidth(static_cast<int>(ri))) return true;
    }
    for (int id : *nodesNear) {
        const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(id)];
        const Vec3 np = Flat(p - n.position);
        if (std::abs(np.x) <= n.radius && std::abs(np.z) <= n.radius) return true;
    }
    return false;
}

// ---- agents ------------------------------------------------------------------------------

void RoadNetwork::Register(const engine::Referable* key, engine::Entity& object, AgentKind kind, float radius, float halfLength) {
    for (Registered& r : registered_)
        if (r.key == key) {
            r.object = &object, r.kind = kind, r.radius = radius, r.halfLength = halfLength;
            r.body.Reset();
            return;
        }
    registered_.push_back(Registered{key, &object, kind, radius, halfLength, {}});
    stamp_ = ~std::uint64_t(0);
}

void RoadNetwork::Unregister(const engine::Referable* key) {
    std::erase_if(registered_, [key](const Registered& r) { return r.key == key; });
    ReleaseAll(key);
    stamp_ = ~std::uint64_t(0);
}

std::size_t RoadNetwork::CarCount() const {
    std::size_t n = 0;
    for (const Registered& r : registered_) n += r.kind == AgentKind::Car && r.object ? 1 : 0;
    return n;
}

std::size_t RoadNetwork::PedestrianCount() const {
    std::size_t n = 0;
    for (const Registered& r : registered_) n += r.kind == AgentKind::Pedestrian && r.object ? 1 : 0;
    return n;
}

const std::vector<AgentState>& RoadNetwork::Agents() const {
    Refresh();
    return agents_;
}

void RoadNetwork::Refresh() const {
    const engine::Engine& e = GetEngine();
    // Asked before every query: the physics world (which stays once it is there) is
    // looked for until found, not every time.
    if (!physics_) physics_ = e.GetSubsystem<engine::PhysicsWorld>();
    const engine::PhysicsWorld* physics = physics_;
    const std::uint64_t stamp = physics ? physics->StepCount() : (e.FrameCount() | (std::uint64_t(1) << 63));
    if (stamp == stamp_) return;
    stamp_ = stamp;
    RefreshNow();
}

void RoadNetwork::RefreshNow() const {
    agents_.clear();
    auto add = [&](const engine::Referable* key, engine::Entity& o, AgentKind kind, float radius, float halfLength,
                   engine::Body* rb) {
        AgentState s;
        s.key = key;
        s.object = &o;
        s.self = &o;
        s.kind = kind;
        const engine::Transform& t = o.transform();
        s.position = t.position();
        s.heading = FlatDir(t.forward());
        if (rb) s.speed = glm::length(Flat(rb->velocity()));
        s.radius = radius;
        s.halfLength = halfLength;
        agents_.push_back(s);
    };
    for (const Registered& r : registered_) {
        engine::Entity* o = r.object.Get();
        if (o && o->IsLive()) add(r.key, *o, r.kind, r.radius, r.halfLength, r.body.Get(*o));
    }
    // The player and whatever else is tagged to be avoided.
    const engine::Engine& e = GetEngine();
    if (e.Time() - taggedAt_ > 1.0 || e.Time() < taggedAt_) {
        taggedAt_ = e.Time();
        tagged_.clear();
        // One walk over the scene for all the tags (a city holds thousands of objects),
        // keeping the order of one search per tag: tag by tag, each in scene order.
        std::vector<std::vector<engine::Entity*>> byTag(obstacleTags.size());
        if (!obstacleTags.empty())
            e.ForEachObject(
                [&](engine::Entity& o) {
                    for (std::size_t k = 0; k < obstacleTags.size(); ++k)
                        if (o.tag == obstacleTags[k]) byTag[k].push_back(&o);
                    return true;
                },
                false);
        for (const auto& found : byTag)
            for (engine::Entity* o : found) tagged_.push_back(o);
    }
    for (const auto& ref : tagged_) {
        engine::Entity* o = ref.Get();
        if (!o || !o->IsLive()) continue;
        bool known = false;
        for (const Registered& r : registered_) known = known || r.object.Get() == o;
        if (known) continue;
        float radius = 0.4f, half = 0;
        if (auto* box = o->Get<engine::BoxShape>(); box && box->enabled()) {
            const Vec3 s = glm::abs(box->size * o->transform().lossyScale());
            radius = std::max(s.x, 0.6f) * 0.5f;
            half = std::max(s.z * 0.5f - radius, 0.f);
        } else if (auto* cap = o->Get<engine::CapsuleShape>(); cap && cap->enabled()) {
            radius = std::max(cap->radius, 0.2f);
        }
        add(o, *o, AgentKind::Player, radius, half, o->Get<engine::Body>());
    }
    // Counting sort of the agents into the cells of the network's box.
    const Vec3 lo = boundsMin_ - Vec3(60, 0, 60), hi = boundsMax_ + Vec3(60, 0, 60);
    cellSize_ = 8.f;
    cellsX_ = std::clamp(static_cast<int>(std::ceil((hi.x - lo.x) / cellSize_)), 1, 1024);
    cellsZ_ = std::clamp(static_cast<int>(std::ceil((hi.z - lo.z) / cellSize_)), 1, 1024);
    gridOrigin_ = lo;
    const std::size_t cells = static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsZ_);
    cellStart_.assign(cells + 1, 0);
    std::vector<int> cellOf(agents_.size());
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        const Vec3 p = agents_[i].position - gridOrigin_;
        const int cx = std::clamp(static_cast<int>(p.x / cellSize_), 0, cellsX_ - 1);
        const int cz = std::clamp(static_cast<int>(p.z / cellSize_), 0, cellsZ_ - 1);
        cellOf[i] = cz * cellsX_ + cx;
        ++cellStart_[static_cast<std::size_t>(cellOf[i]) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    cellItems_.assign(agents_.size(), 0);
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < agents_.size(); ++i) cellItems_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[i])]++)] = static_cast<int>(i);
}

void RoadNetwork::Near(const Vec3& p, float range, std::vector<const AgentState*>& out) const {
    out.clear();
    Refresh();
    if (agents_.empty() || cellsX_ == 0) return;
    constexpr float kLargest = 3.5f;  // the longest agent reaches this far from its centre
    const float reach = range + kLargest;
    const Vec3 q = p - gridOrigin_;
    const int x0 = std::clamp(static_cast<int>((q.x - reach) / cellSize_), 0, cellsX_ - 1);
    const int x1 = std::clamp(static_cast<int>((q.x + reach) / cellSize_), 0, cellsX_ - 1);
    const int z0 = std::clamp(static_cast<int>((q.z - reach) / cellSize_), 0, cellsZ_ - 1);
    const int z1 = std::clamp(static_cast<int>((q.z + reach) / cellSize_), 0, cellsZ_ - 1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const std::size_t c = static_cast<std::size_t>(z * cellsX_ + x);
            for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const AgentState& a = agents_[static_cast<std::size_t>(cellItems_[static_cast<std::size_t>(k)])];
                float t;
                const Vec3 h = a.heading * a.halfLength;
                if (SegmentDistance(p, a.position - h, a.position + h, t) - a.radius <= range) out.push_back(&a);
            }
        }
}

// ---- scenery -----------------------------------------------------------------------------

void RoadNetwork::UpdateSignals() {
    for (SignalHead& h : heads_) {
        const Signal s = SignalOf(h.node, h.approach);
        const int lit = s == Signal::Red ? 0 : s == Signal::Amber ? 1 : 2;
        if (lit == h.shown) continue;
        h.shown = lit;
        const Color glow[3] = {{1.0f, 0.12f, 0.08f, 1}, {1.0f, 0.62f, 0.05f, 1}, {0.25f, 1.0f, 0.45f, 1}};
        for (int i = 0; i < 3; ++i)
            if (engine::MeshDrawer* mr = h.lamps[i].Get()) mr->emissive = i == lit ? glow[i] : Color{0, 0, 0, 1};
    }
}

void RoadNetwork::BuildScenery() {
    engine::Engine& e = GetEngine();
    engine::Entity* root = e.CreateObject("Streets", &entity());
    scenery_ = root;
    root->transform().SetPosition(Vec3(0));
    root->transform().SetRotation(engine::Quat(1, 0, 0, 0));

    // One ground collider under the whole city, its top at the streets' level: a flat
    // pair of triangles (ray casts against it are exact and cheap, which the wheels of
    // every car want every step).
    const float groundY = nodeInfo_.empty() ? transform().position().y : nodeInfo_[0].position.y;
    {
        engine::Entity* g = e.CreateObject("Ground", root);
        // Centred on its object (the mesh's own centre is where the collider puts it).
        const Vec3 half = (boundsMax_ - boundsMin_) * 0.5f;
        const Vec3 mid = (boundsMax_ + boundsMin_) * 0.5f;
        const Vec3 lo(-half.x, 0, -half.z), hi(half.x, 0, half.z);
        g->transform().SetPosition(Vec3(mid.x, groundY, mid.z));
        auto* mesh = g->Add<engine::MeshShape>();
        mesh->SetMesh({Vec3(lo.x, 0, lo.z), Vec3(hi.x, 0, lo.z), Vec3(hi.x, 0, hi.z), Vec3(lo.x, 0, hi.z)}, {0, 2, 1, 0, 3, 2});
        mesh->friction = 0.9f;
        engine::Entity* look = e.CreateObject("GroundSurface", g);
        look->transform().SetLocalPosition(Vec3(0, -0.5f, 0));
        auto* mr = look->Add<engine::MeshDrawer>();
        mr->mesh = "box";
        mr->size = Vec3(std::max(hi.x - lo.x, 1.f), 0.96f, std::max(hi.z - lo.z, 1.f));
        mr->color = kGround;
        mr->castShadows = false;
    }

    MeshBatch streets, marks;
    const float y = groundY;
    for (std::size_t ri = 0; ri < builtRoads_.size(); ++ri) {
        const Road& road = builtRoads_[ri];
        const NodeInfo& a = nodeInfo_[static_cast<std::size_t>(road.from)];
        const NodeInfo& b = nodeInfo_[static_cast<std::size_t>(road.to)];
        const Vec3 d = FlatDir(b.position - a.position), r = RightOf(d);
        const float length = glm::length(Flat(b.position - a.position));
        const float yaw = YawOf(d);
        const float hw = HalfWidth(static_cast<int>(ri));
        const Vec3 mid = (a.position + b.position) * 0.5f;
        streets.Box(Vec3(mid.x, y - 0.0f, mid.z), Vec3(hw * 2, 0.04f, length), yaw, kAsphalt);
        if (road.sidewalk > 0) {
            const float ta = a.roads.size() == 1 ? -road.sidewalk : a.radius - 1.f;
            const float tb = b.roads.size() == 1 ? -road.sidewalk : b.radius - 1.f;
            const float len = length - ta - tb;
            const Vec3 c = a.position + d * (ta + len * 0.5f);
            for (float side : {1.f, -1.f}) {
                streets.Box(c + r * (side * (hw + road.sidewalk * 0.5f)) + Vec3(0, 0.02f, 0), Vec3(road.sidewalk, 0.08f, len), yaw,
                            kSidewalk);
                streets.Box(c + r * (side * (hw + 0.09f)) + Vec3(0, 0.03f, 0), Vec3(0.18f, 0.1f, len), yaw, kCurb);
            }
        }
        // Markings between the stop lines.
        const float sa = a.stopDistance, sb = b.stopDistance;
        const float len = length - sa - sb;
        if (len <= 0.5f) continue;
        const Vec3 c = a.position + d * (sa + len * 0.5f) + Vec3(0, 0.025f, 0);
        for (float side : {1.f, -1.f}) marks.Box(c + r * (side * 0.12f), Vec3(0.1f, 0.01f, len), yaw, kYellow);
        for (int k = 1; k < road.lanes; ++k)
            for (float side : {1.f, -1.f})
                for (float t = 1.5f; t + 3.f < len; t += 9.f)
                    marks.Box(a.position + d * (sa + t + 1.5f) + r * (side * k * road.laneWidth) + Vec3(0, 0.025f, 0),
                              Vec3(0.12f, 0.01f, 3.f), yaw, kWhite);
        // Stop lines across the lanes arriving at each end.
        marks.Box(b.position - d * (sb - 0.2f) + r * (hw * 0.5f) + Vec3(0, 0.025f, 0), Vec3(hw, 0.01f, 0.4f), yaw, kWhite);
        marks.Box(a.position + d * (sa - 0.2f) - r * (hw * 0.5f) + Vec3(0, 0.025f, 0), Vec3(hw, 0.01f, 0.4f), yaw, kWhite);
    }
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        const NodeInfo& n = nodeInfo_[ni];
        if (n.roads.empty()) continue;
        const float box = std::max(n.radius - 1.f, 0.5f) * 2.f;
        streets.Box(n.position + Vec3(0, 0.002f, 0), Vec3(box, 0.04f, box), YawOf(n.outward[0]), kJunction);
        const bool crosswalks = n.stopDistance > n.radius + 0.6f;
        for (std::size_t k = 0; k < n.roads.size(); ++k) {
            const Vec3 u = n.outward[k], r = RightOf(u);
            const float hw = HalfWidth(n.roads[k]);
            if (crosswalks) {
                for (float l = -hw + 0.5f; l <= hw - 0.3f; l += 1.1f)
                    marks.Box(n.position + u * (n.radius + crosswalkWidth * 0.5f) + r * l + Vec3(0, 0.025f, 0),
                              Vec3(0.55f, 0.01f, crosswalkWidth), YawOf(u), kWhite);
            }
        }
    }
    // Pavement where walkways turn a corner (inside and outside of bends).
    for (const WalkEdge& w : walkEdges_) {
        if (w.crossing || w.node < 0 || w.width <= 0) continue;
        const Vec3 a = walkPoints_[static_cast<std::size_t>(w.a)].position;
        const Vec3 b = walkPoints_[static_cast<std::size_t>(w.b)].position;
        const Vec3 d = FlatDir(b - a);
        streets.Box((a + b) * 0.5f + Vec3(0, 0.02f, 0), Vec3(w.width, 0.08f, w.length + w.width), YawOf(d), kSidewalk);
    }
    if (!streets.Empty()) {
        auto* mr = e.CreateObject("Surface", root)->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(streets.Finish());
        mr->castShadows = false;
    }
    if (!marks.Empty()) {
        auto* mr = e.CreateObject("Markings", root)->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(marks.Finish());
        mr->castShadows = false;
    }

    // Traffic lights on the right of every approach, before the crossing.
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        const NodeInfo& n = nodeInfo_[ni];
        if (!n.signals) continue;
        for (std::size_t k = 0; k < n.approaches.size(); ++k) {
            const Vec3 u = n.outward[k];
            const float hw = HalfWidth(n.roads[k]);
            // Drivers come in along -u; their right is -RightOf(u).
            const Vec3 base = n.position + u * (n.stopDistance + 0.4f) - RightOf(u) * (hw + 0.6f);
            engine::Entity* pole = e.CreateObject("TrafficLight", root);
            pole->transform().SetPositionAndRotation(base, engine::QuatFromEuler({0, glm::degrees(YawOf(u)), 0}));
            auto* post = e.CreateObject("Pole", pole)->Add<engine::MeshDrawer>();
            post->mesh = "cylinder";
            post->size = Vec3(0.14f, 3.2f, 0.14f);
            post->color = {0.25f, 0.26f, 0.27f, 1};
            post->transform().SetLocalPosition({0, 1.6f, 0});
            auto* head = e.CreateObject("Head", pole)->Add<engine::MeshDrawer>();
            head->mesh = "roundedBox";
            head->size = Vec3(0.38f, 1.05f, 0.3f);
            head->rounding = 0.06f;
            head->color = {0.12f, 0.12f, 0.12f, 1};
            head->transform().SetLocalPosition({0, 3.55f, 0});
            SignalHead sh;
            sh.node = static_cast<int>(ni);
            sh.approach = static_cast<int>(k);
            const Color dark[3] = {{0.30f, 0.05f, 0.04f, 1}, {0.30f, 0.2f, 0.02f, 1}, {0.04f, 0.25f, 0.08f, 1}};
            for (int i = 0; i < 3; ++i) {
                auto* lamp = e.CreateObject("Lamp", pole)->Add<engine::MeshDrawer>();
                lamp->mesh = "sphere";
                lamp->size = Vec3(0.24f);
                lamp->color = dark[i];
                lamp->castShadows = false;
                // On the face towards the oncoming drivers (+u from the pole).
                lamp->transform().SetLocalPosition({0, 3.9f - 0.33f * i, 0.16f});
                sh.lamps[i] = lamp;
            }
            heads_.push_back(sh);
        }
    }
    UpdateSignals();
    if (buildBlocks && gridColumns > 0 && gridRows > 0 && nodes.empty()) BuildBlocks(root);
}

void RoadNetwork::BuildBlocks(engine::Entity* root) {
    engine::Engine& e = GetEngine();
    engine::Random rng(static_cast<std::uint64_t>(seed) * 2654435761u + 11);
    const Color palette[] = {{0.78f, 0.72f, 0.62f, 1}, {0.62f, 0.66f, 0.72f, 1}, {0.72f, 0.52f, 0.44f, 1},
                             {0.85f, 0.83f, 0.78f, 1}, {0.55f, 0.58f, 0.55f, 1}, {0.80f, 0.66f, 0.50f, 1},
                             {0.48f, 0.52f, 0.60f, 1}, {0.90f, 0.88f, 0.84f, 1}};
    const Vec3 origin = transform().position();
    const float hw = std::max(gridLanes, 1) * 3.5f;
    const float inset = hw + 3.f + 1.5f;  // road, sidewalk, a strip of ground
    for (int j = 0; j + 1 < gridRows; ++j)
        for (int i = 0; i + 1 < gridColumns; ++i) {
            const Vec3 lo = origin + Vec3(i * blockSize.x + inset, 0, j * blockSize.y + inset);
            const Vec3 hi = origin + Vec3((i + 1) * blockSize.x - inset, 0, (j + 1) * blockSize.y - inset);
            if (hi.x - lo.x < 6 || hi.z - lo.z < 6) continue;
            MeshBatch block;
            engine::Entity* blockObj = e.CreateObject("Block", root);
            // Buildings along the four sides, split into plots.
            const float depth = std::min({14.f, (hi.x - lo.x) * 0.45f, (hi.z - lo.z) * 0.45f});
            auto building = [&](Vec3 center, Vec3 size) {
                const Color c = palette[rng.Range(0, static_cast<int>(std::size(palette)))];
                block.Box(center + Vec3(0, size.y * 0.5f, 0), size, 0, c);
                block.Box(center + Vec3(0, size.y + 0.25f, 0), Vec3(size.x * 0.9f, 0.5f, size.z * 0.9f), 0,
                          Color{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1});
                // Window bands on the street faces.
                for (float fy = 3.f; fy < size.y - 1.5f; fy += 3.2f)
                    block.Box(center + Vec3(0, fy, 0), Vec3(size.x + 0.06f, 1.1f, size.z + 0.06f), 0,
                              Color{0.32f, 0.40f, 0.48f, 1});
                auto* col = e.CreateObject("Building", blockObj)->Add<engine::BoxShape>();
                col->transform().SetPosition(center + Vec3(0, size.y * 0.5f, 0));
                col->size = size;
            };
            auto row = [&](Vec3 start, Vec3 along, float length, Vec3 inward) {
                float t = 0;
                while (t < length - 4) {
                    const float w = std::min(rng.Range(9.f, 18.f), length - t);
                    const float h = rng.Range(7.f, 30.f);
                    const Vec3 c = start + along * (t + w * 0.5f) + inward * (depth * 0.5f);
                    const Vec3 size = glm::abs(along) * (w - 0.6f) + glm::abs(inward) * depth + Vec3(0, h, 0);
                    building(c, size);
                    t += w;
                }
            };
            const float w = hi.x - lo.x, dz = hi.z - lo.z;
            row(lo, Vec3(1, 0, 0), w, Vec3(0, 0, 1));
            row(Vec3(lo.x, 0, hi.z), Vec3(1, 0, 0), w, Vec3(0, 0, -1));
            if (dz - 2 * depth > 6) {
                row(Vec3(lo.x, 0, lo.z + depth), Vec3(0, 0, 1), dz - 2 * depth, Vec3(1, 0, 0));
                row(Vec3(hi.x, 0, lo.z + depth), Vec3(0, 0, 1), dz - 2 * depth, Vec3(-1, 0, 0));
            }
            // Trees along the sidewalks of the block.
            const float treeOff = hw + 3.f - 0.45f;
            const Vec3 n0 = origin + Vec3(i * blockSize.x, 0, j * blockSize.y);
            const Vec3 n1 = origin + Vec3((i + 1) * blockSize.x, 0, (j + 1) * blockSize.y);
            for (float x = n0.x + hw + 12; x < n1.x - hw - 8; x += 16)
                for (float zz : {n0.z + treeOff, n1.z - treeOff}) {
                    block.Cylinder(Vec3(x, 1.1f, zz), 0.28f, 2.2f, Color{0.36f, 0.26f, 0.18f, 1});
                    block.Sphere(Vec3(x, 3.2f, zz), Vec3(2.6f, 2.4f, 2.6f), Color{0.24f, 0.46f, 0.22f, 1});
                }
            for (float z = n0.z + hw + 12; z < n1.z - hw - 8; z += 16)
                for (float xx : {n0.x + treeOff, n1.x - treeOff}) {
                    block.Cylinder(Vec3(xx, 1.1f, z), 0.28f, 2.2f, Color{0.36f, 0.26f, 0.18f, 1});
                    block.Sphere(Vec3(xx, 3.2f, z), Vec3(2.6f, 2.4f, 2.6f), Color{0.26f, 0.48f, 0.22f, 1});
                }
            if (!block.Empty()) {
                auto* mr = blockObj->Add<engine::MeshDrawer>();
                mr->SetCustomMesh(block.Finish());
            }
        }
}

}  // namespace traffic
