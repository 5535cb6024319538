/*
 * Turns nodes and roads, given one by one or laid out as a grid, into lanes, turning curves,
 * walkways and lookup cells, and answers questions about them. Rebuild runs the stages in order,
 * each reading what the earlier ones filled in. Everything refers to everything else by index into
 * these lists, so ids hold until the next Rebuild. Questions about a point read one cell of the
 * region index and then test exactly. Agents register here, reserve the curves through an
 * intersection, and find their neighbours in a grid that is refreshed on demand.
 */
#include "packages/traffic/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/GridIndex.h"

namespace traffic {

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
        .Field("obstacleTags", &RoadNetwork::obstacleTags)
        .Field("geometryLayer", &RoadNetwork::geometryLayer)
        .Field("sceneryCell", &RoadNetwork::sceneryCell)
        .Op("Rebuild", &RoadNetwork::Rebuild);
}

namespace {

// Solves p1 + t r = q1 + u s on the ground plane. Both t and u must lie inside 0..1: a segment
// from (0,0) to (10,0) and one from (5,-5) to (5,5) meet at t = u = 0.5 and cross, while one that
// starts on the other has u = 0 and does not.
bool SegmentsCross(const Vec3& p1, const Vec3& p2, const Vec3& q1, const Vec3& q2) {
    const Vec3 r = p2 - p1, s = q2 - q1;
    const float den = Cross2(r, s);
    // Parallel segments have no single meeting point, so they count as not crossing, even when
    // they overlap.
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

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------------

RoadNetwork* RoadNetwork::Find(const engine::Engine& engine) { return engine.FindFirst<RoadNetwork>(); }

// A found network is returned from the cache at once. While there is none, the search runs at most
// once a second for each caller's `lastTry`. The second half of the test covers a clock that was
// set back: with `lastTry` 120 and the time at 3 it searches straight away instead of waiting for
// 121.
RoadNetwork* RoadNetwork::Lookup(const engine::Engine& engine, engine::Ref<RoadNetwork>& cache, double& lastTry) {
    if (RoadNetwork* n = cache.Get()) return n;
    const double now = engine.Time();
    if (now - lastTry < 1.0 && now >= lastTry) return nullptr;
    lastTry = now;
    cache = Find(engine);
    return cache.Get();
}

// With neither nodes nor a grid size there is nothing to lay out, and building is left to a later
// call of Rebuild.
void RoadNetwork::OnCreate() {
    if (!nodes.empty() || (gridColumns > 0 && gridRows > 0)) Rebuild();
}

void RoadNetwork::OnDestroyed() { agents_.Clear(); }

void RoadNetwork::OnFrame() { scenery_.UpdateSignals(*this); }

// `road` is an index into `builtRoads_` and is not checked here.
float RoadNetwork::HalfWidth(int road) const { return builtRoads_[static_cast<std::size_t>(road)].HalfWidth(); }

// Appends the grid in the form of ordinary nodes and roads, so the building stages need not know
// where they came from. Positions are relative, starting at the network's object, and
// `blockSize.y` runs along Z.
void RoadNetwork::ExpandGrid(std::vector<RoadNode>& n, std::vector<Road>& r) const {
    const int cols = std::max(gridColumns, 1), rows = std::max(gridRows, 1);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            RoadNode node;
            node.position = Vec3(i * blockSize.x, 0, j * blockSize.y);
            // Lights fall on diagonals: a `signalEvery` of 2 gives a chequerboard, 1 gives them to
            // each node, and 0 to none.
            node.signals = signalEvery > 0 && (i + j) % signalEvery == 0;
            n.push_back(node);
        }
    // Matches the order the nodes were appended in, row after row: with 4 columns, (1, 2) is node
    // 9.
    auto at = [cols](int i, int j) { return j * cols + i; };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            Road road;
            road.lanes = std::max(gridLanes, 1);
            road.speedLimit = gridSpeedLimit;
            // Each node adds just the roads towards +X and +Z, so no street is laid twice. A grid
            // of 3 by 2 gets 4 roads along X and 3 along Z.
            if (i + 1 < cols) {
                road.from = at(i, j), road.to = at(i + 1, j);
                // Chosen by row here and by column below, so a street keeps its right of way along
                // its whole length: with `majorEvery` 3, rows 0, 3, 6 and so on.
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

// Works on copies of `nodes` and `roads`, so an expanded grid is not written back into the fields
// and a later Rebuild can lay out a changed one. The order of the stages matters: lanes need the
// stop distances from the graph, connectors need the lanes, and the region index needs the
// finished walkways.
void RoadNetwork::Rebuild() {
    std::vector<RoadNode> n = nodes;
    std::vector<Road> r = roads;
    if (n.empty() && gridColumns > 0 && gridRows > 0) ExpandGrid(n, r);
    // The lists hold indices into one another, so they are emptied together; one left over would
    // point at the wrong items.
    lanes_.clear();
    roadLanes_.clear();
    nodeInfo_.clear();
    roadLanesOf_.clear();
    walkPoints_.clear();
    walkEdges_.clear();
    reservations_.Clear();
    builtRoads_.clear();
    scenery_.Clear();
    BuildGraph(n, r);
    BuildLanes();
    BuildConnectors();
    SidewalkBuilder(nodeInfo_, builtRoads_, crosswalkWidth).Build(walkPoints_, walkEdges_);
    BuildRegionIndex();
    // Sized after BuildConnectors because connectors are entries of `lanes_` as well.
    reservations_.Reset(lanes_.size());
    built_ = true;
    if (buildGeometry) scenery_.Build(GetEngine(), *this, sceneryCell);
    agents_.Invalidate();
}

// Works out each intersection's box, stop lines, approaches and signal phases. Nodes keep their
// index from the input, but roads left out close the gap: if road 1 of 0, 1, 2 is refused, the
// former road 2 becomes 1. From here on a road index means a place in `builtRoads_`, not in
// `roads`.
void RoadNetwork::BuildGraph(const std::vector<RoadNode>& n, const std::vector<Road>& r) {
    // Only the object's position is applied; its rotation does not turn the streets.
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
        // The index checks come first because the length check reads both nodes. The lane width is
        // tested in a negated form so that NaN is refused too.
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
        // Sorted before `outward` and `approaches` are filled, so slot k means the same road in
        // all three lists. The lanes' `approach` and the signal queries depend on that.
        std::sort(info.roads.begin(), info.roads.end(), [&](int a, int b) { return YawOf(outward(a)) < YawOf(outward(b)); });
        float hwMax = 0, swMax = 0;
        for (int ri : info.roads) {
            info.outward.push_back(outward(ri));
            hwMax = std::max(hwMax, HalfWidth(ri));
            swMax = std::max(swMax, builtRoads_[static_cast<std::size_t>(ri)].sidewalk);
            info.anyMajor = info.anyMajor || builtRoads_[static_cast<std::size_t>(ri)].major;
        }
        // Two roads within about 18 degrees of a straight line are a mere joint in one street: it
        // gets a tiny box and no zebra crossings.
        const bool straightThrough = info.roads.size() == 2 && glm::dot(info.outward[0], info.outward[1]) < -0.95f;
        // The widest road sets the box: two lanes of 3.5 m each way give 7 + 1 = 8 m. With a
        // sidewalk and a crosswalk width of 3 the stop lines then lie at 11.6 m.
        info.radius = straightThrough ? 0.5f : hwMax + 1.f;
        const bool crosswalks = swMax > 0 && !straightThrough;
        info.stopDistance = info.radius + (crosswalks ? crosswalkWidth + 0.6f : 0.5f);
        info.crosswalks = crosswalks && crosswalkWidth > 0;
        info.signals = info.signals && info.roads.size() >= 3;
        for (std::size_t k = 0; k < info.roads.size(); ++k) {
            Approach a;
            a.road = info.roads[k];
            a.inbound = -info.outward[k];
            a.major = builtRoads_[static_cast<std::size_t>(a.road)].major;
            // Marks the approach as not yet given a phase; the pairing loop below relies on it.
            a.phase = -1;
            info.approaches.push_back(a);
        }
        // Approaches from opposite sides share a phase.
        int phase = 0;
        // Each approach without a phase opens one and shares it with the first free approach
        // within about 37 degrees of head-on. At a crossroads slots 0 and 2 get phase 0, and 1 and
        // 3 get phase 1. At a T the side street is left alone with its own phase.
        for (std::size_t k = 0; k < info.approaches.size(); ++k) {
            if (info.approaches[k].phase >= 0) continue;
            info.approaches[k].phase = phase;
            for (std::size_t m = k + 1; m < info.approaches.size(); ++m)
                if (info.approaches[m].phase < 0 && glm::dot(info.approaches[k].inbound, info.approaches[m].inbound) < -0.8f) {
                    info.approaches[m].phase = phase;
                    // Stops after one partner, so at most two approaches share a phase.
                    break;
                }
            ++phase;
        }
        info.phaseCount = std::max(phase, 1);
        const float cycle = info.phaseCount * (greenTime + amberTime + allRedTime);
        // Spreads the cycles so that neighbouring lights do not change together. With a cycle of
        // 28 s, node 5 gets 36.5 mod 28 = 8.5 s. A cycle of zero is kept away from fmod, which
        // would return NaN.
        info.offset = cycle > 0 ? std::fmod(static_cast<float>(ni) * 7.3f, cycle) : 0.f;
    }
    // Without nodes the bounds would still hold the extreme start values of the search.
    if (nodeInfo_.empty()) boundsMin_ = boundsMax_ = origin;
    // Room for the sidewalks and a margin of ground around the streets.
    boundsMin_ -= Vec3(30, 0, 30);
    boundsMax_ += Vec3(30, 0, 30);
    roadLanesOf_.assign(builtRoads_.size(), {});
}

// Lays the lanes of both directions between the stop lines, then lists at each approach the lanes
// that end there. Ids are handed out in order of creation, so a lane's id is its place in
// `lanes_`.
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
            // Shares out what is left so that the lanes keep a positive length: a 20 m road with
            // 11.6 m at both ends gets a factor of 18 / 23.2, which makes 9 m each and leaves a
            // lane of 2 m.
            const float k = std::max(length - 2.f, 0.5f) / (sa + sb);
            sa *= k, sb *= k;
        }
        // The second pass runs the road backwards with its right side mirrored, so both directions
        // drive on the right of the centre line.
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
                // Index 0 lies next to the centre line and the highest next to the curb: with
                // lanes of 3.5 m the offsets are 1.75 and 5.25. The turning rules in
                // BuildConnectors build on this order.
                const Vec3 off = rr * ((k + 0.5f) * road.laneWidth);
                lane.points = {p0 + dd * s0 + off, p1 - dd * s1 + off};
                lane.Measure();
                const NodeInfo& end = nodeInfo_[static_cast<std::size_t>(toNode)];
                // The slot of this road in the end node's list, which SignalFor hands on as the
                // approach.
                for (std::size_t slot = 0; slot < end.roads.size(); ++slot)
                    if (end.roads[slot] == static_cast<int>(ri)) lane.approach = static_cast<int>(slot);
                roadLanesOf_[ri].push_back(lane.id);
                roadLanes_.push_back(lane.id);
                lanes_.push_back(std::move(lane));
            }
        }
    }
    // Runs after all road lanes exist, because a node's incoming lanes come from several roads.
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni)
        for (Approach& ap : nodeInfo_[ni].approaches)
            for (int id : roadLanesOf_[static_cast<std::size_t>(ap.road)])
                if (lanes_[static_cast<std::size_t>(id)].toNode == static_cast<int>(ni)) ap.lanes.push_back(id);
}

// Joins incoming and outgoing lanes at each node by curved lanes, called connectors, that are
// appended to `lanes_` too. Four single-lane roads that cross get 12 of them: 4 lanes in times 3
// ways out. Fallbacks for unconnected lanes follow, and last the conflicts between curves, which
// need the complete set in `made`.
void RoadNetwork::BuildConnectors() {
    for (std::size_t ni = 0; ni < nodeInfo_.size(); ++ni) {
        NodeInfo& node = nodeInfo_[ni];
        const std::size_t degree = node.roads.size();
        std::vector<int> made;
        // Anything within about 45 degrees of the driving direction counts as straight on; the
        // rest is split by the side it lies on.
        auto turnOf = [&](const Vec3& din, std::size_t i, std::size_t j) {
            if (j == i) return Turn::UTurn;
            if (glm::dot(din, node.outward[j]) > 0.7f) return Turn::Straight;
            return glm::dot(node.outward[j], RightOf(din)) > 0 ? Turn::Right : Turn::Left;
        };
        // The lane with this index that leaves the node along road slot j, or -1 when there is
        // none.
        auto outLane = [&](std::size_t j, int index) {
            for (int id : roadLanesOf_[static_cast<std::size_t>(node.roads[j])]) {
                const Lane& l = lanes_[static_cast<std::size_t>(id)];
                if (l.fromNode == static_cast<int>(ni) && l.index == index) return id;
            }
            return -1;
        };
        // Appending at the end may move the storage of `lanes_`, so a reference to a lane taken
        // before a call must not be used after it. For that reason the loops below fetch lanes by
        // id again in each round.
        auto connect = [&](int inId, int outId, Turn turn) {
            const Lane& in = lanes_[static_cast<std::size_t>(inId)];
            const Lane& out = lanes_[static_cast<std::size_t>(outId)];
            const Vec3 din = in.DirectionAt(in.length);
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
            // Distance of the curve's two inner control points from its ends. A U-turn starts and
            // ends close together, so it needs a longer reach to swing out at all.
            const float h = glm::length(Flat(p3 - p0)) * (turn == Turn::UTurn ? 0.9f : 0.45f);
            // One control point lies ahead along the lane in, the other back along the lane out,
            // so the curve leaves and joins them without a kink.
            const Vec3 p1 = p0 + din * h, p2 = p3 - out.DirectionAt(0) * h;
            constexpr int kSteps = 8;
            for (int s = 0; s <= kSteps; ++s) {
                const float t = float(s) / kSteps, u = 1 - t;
                // A cubic Bezier curve; at t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8. At
                // t = 0 and t = 1 it hits the lane ends exactly.
                c.points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
            }
            c.Measure();
            const float limit = std::min(in.speedLimit, out.speedLimit);
            // Turns are capped below the slower road's limit: with 13.9 m/s on both roads a left
            // turn gets 6.5, a right turn 5 and a U-turn 3.
            c.speedLimit = turn == Turn::Straight ? limit
                         : turn == Turn::Left    ? std::min(limit, 6.5f)
                         : turn == Turn::Right   ? std::min(limit, 5.0f)
                                                 : std::min(limit, 3.0f);
            lanes_[static_cast<std::size_t>(inId)].next.push_back(c.id);
            c.next.push_back(outId);
            made.push_back(c.id);
            lanes_.push_back(std::move(c));
        };
        for (std::size_t i = 0; i < degree; ++i) {
            for (int inId : node.approaches[i].lanes) {
                for (std::size_t j = 0; j < degree; ++j) {
                    // Turning back into the same road is left to dead ends, where it is the one
                    // way on.
                    if (j == i && degree > 1) continue;
                    const Lane& in = lanes_[static_cast<std::size_t>(inId)];
                    const Vec3 din = in.DirectionAt(in.length);
                    const Turn turn = turnOf(din, i, j);
                    if (turn == Turn::UTurn && glm::dot(din, node.outward[j]) > -0.5f) continue;
                    const Road& rin = builtRoads_[static_cast<std::size_t>(node.roads[i])];
                    const Road& rout = builtRoads_[static_cast<std::size_t>(node.roads[j])];
                    const int nIn = std::max(rin.lanes, 1), nOut = std::max(rout.lanes, 1);
                    int outIndex = -1;
                    // A right turn leads from the curb lane to the curb lane, a left turn from the
                    // innermost to the innermost, so turning cars need not cut across their own
                    // side. Straight on keeps the index but caps it: three lanes into two give 0,
                    // 1 and 1.
                    switch (turn) {
                        case Turn::Right: outIndex = in.index == nIn - 1 ? nOut - 1 : -1; break;
                        case Turn::Left:
                        case Turn::UTurn: outIndex = in.index == 0 ? 0 : -1; break;
                        case Turn::Straight: outIndex = std::min(in.index, nOut - 1); break;
                    }
                    if (outIndex < 0) continue;
                    const int outId = outLane(j, outIndex);
                    if (outId >= 0) connect(inId, outId, turn);
                    // A single lane turning into a wider road may take any of its lanes, so
                    // each of them can be reached from the narrow road.
                    if (nIn == 1 && nOut > 1 && turn != Turn::Straight && turn != Turn::UTurn)
                        for (int k = 0; k < nOut; ++k)
                            if (k != outIndex)
                                if (const int other = outLane(j, k); other >= 0) connect(inId, other, turn);
                }
            }
        }
        // Where lane counts change (a narrow street into a wide one), a lane in without a way
        // on gets one into the road most nearly ahead, and a lane out that no turn feeds is
        // fed from the lane nearest it on the road most nearly behind: no car is ever
        // stranded, and every lane can be reached.
        if (degree > 1) {
            for (std::size_t i = 0; i < degree; ++i)
                for (int inId : node.approaches[i].lanes) {
                    if (!lanes_[static_cast<std::size_t>(inId)].next.empty()) continue;
                    const Lane& in = lanes_[static_cast<std::size_t>(inId)];
                    const Vec3 din = in.DirectionAt(in.length);
                    // Equal to i as long as no other road was looked at; the first one is then
                    // taken whatever its direction.
                    std::size_t best = i;
                    for (std::size_t j = 0; j < degree; ++j)
                        if (j != i && (best == i || glm::dot(din, node.outward[j]) > glm::dot(din, node.outward[best]))) best = j;
                    const int nOut = std::max(builtRoads_[static_cast<std::size_t>(node.roads[best])].lanes, 1);
                    const int outId = outLane(best, std::min(in.index, nOut - 1));
                    if (outId >= 0) connect(inId, outId, turnOf(din, i, best));
                }
            for (std::size_t j = 0; j < degree; ++j)
                for (int outId : roadLanesOf_[static_cast<std::size_t>(node.roads[j])]) {
                    const Lane& out = lanes_[static_cast<std::size_t>(outId)];
                    if (out.fromNode != static_cast<int>(ni)) continue;
                    bool fed = false;
                    // `made` also holds the connectors just added by the loop above, so a lane
                    // they feed is not fed twice.
                    for (int c : made) fed = fed || lanes_[static_cast<std::size_t>(c)].to == outId;
                    if (fed) continue;
                    std::size_t best = j;
                    for (std::size_t i = 0; i < degree; ++i)
                        if (i != j && !node.approaches[i].lanes.empty() &&
                            (best == j || glm::dot(node.outward[i], node.outward[j]) < glm::dot(node.outward[best], node.outward[j])))
                            best = i;
                    // No other road has a lane coming in, so there is nothing to feed this one
                    // from.
                    if (best == j) continue;
                    // Set for certain by the loop below, since a road with no incoming lanes
                    // cannot become `best`.
                    int inId = -1;
                    for (int id : node.approaches[best].lanes)
                        if (inId < 0 || std::abs(lanes_[static_cast<std::size_t>(id)].index - out.index) <
                                            std::abs(lanes_[static_cast<std::size_t>(inId)].index - out.index))
                            inId = id;
                    const Lane& in = lanes_[static_cast<std::size_t>(inId)];
                    connect(inId, outId, turnOf(in.DirectionAt(in.length), best, j));
                }
        }
        // Connectors whose paths cross or end in the same lane may not be used together.
        for (std::size_t x = 0; x < made.size(); ++x)
            for (std::size_t y = x + 1; y < made.size(); ++y) {
                Lane& a = lanes_[static_cast<std::size_t>(made[x])];
                Lane& b = lanes_[static_cast<std::size_t>(made[y])];
                // Curves from one lane may cross without a conflict, as cars on it follow one
                // another. Otherwise a left turn conflicts with oncoming traffic going straight,
                // while two opposite straight curves do not.
                const bool conflict = a.to == b.to || (a.from != b.from && PolylinesCross(a.points, b.points));
                if (!conflict) continue;
                // Entered on both sides, so either curve's list alone tells what excludes it.
                a.conflicts.push_back(b.id);
                b.conflicts.push_back(a.id);
            }
    }
}

// Divides the bounds into square cells and lists in each the roads, nodes and walkways that come
// near it. It needs the final bounds and `walkEdges_`, and has to be rebuilt whenever either
// changes.
void RoadNetwork::BuildRegionIndex() {
    const Vec3 size = boundsMax_ - boundsMin_;
    regionX_ = GridIndex(std::ceil(size.x / regionCell_), 1, 2048);
    regionZ_ = GridIndex(std::ceil(size.z / regionCell_), 1, 2048);
    const std::size_t cells = static_cast<std::size_t>(regionX_) * static_cast<std::size_t>(regionZ_);
    roadsIn_.assign(cells, {});
    nodesIn_.assign(cells, {});
    walksIn_.assign(cells, {});
    // Enters an item in each cell its box touches, so a lookup needs to read just the point's own
    // cell. A slanting road is also listed in cells it misses, which is harmless because the
    // queries measure exactly.
    auto mark = [&](std::vector<std::vector<int>>& lists, Vec3 lo, Vec3 hi, int item) {
        const int x0 = GridIndex((lo.x - boundsMin_.x) / regionCell_, 0, regionX_ - 1);
        const int x1 = GridIndex((hi.x - boundsMin_.x) / regionCell_, 0, regionX_ - 1);
        const int z0 = GridIndex((lo.z - boundsMin_.z) / regionCell_, 0, regionZ_ - 1);
        const int z1 = GridIndex((hi.z - boundsMin_.z) / regionCell_, 0, regionZ_ - 1);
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
        // The extra metre covers the margin given to IsOnSidewalk: up to 1 m, a point within the
        // margin is sure to lie in a cell that lists the walkway.
        const float reach = walkEdges_[ei].width * 0.5f + 1.f;
        mark(walksIn_, glm::min(a, b) - Vec3(reach), glm::max(a, b) + Vec3(reach), static_cast<int>(ei));
    }
}

// Returns null for a point outside the cells, which callers take as nothing there. The test is
// negated as a whole so that NaN fails it too.
const std::vector<int>* RoadNetwork::CellList(const std::vector<std::vector<int>>& lists, const Vec3& p) const {
    if (lists.empty()) return nullptr;
    // Compared as floats: a point far outside the box must not be converted to an int.
    const float fx = std::floor((p.x - boundsMin_.x) / regionCell_);
    const float fz = std::floor((p.z - boundsMin_.z) / regionCell_);
    if (!(fx >= 0.f && fz >= 0.f && fx < static_cast<float>(regionX_) && fz < static_cast<float>(regionZ_))) return nullptr;
    const int x = static_cast<int>(fx), z = static_cast<int>(fz);
    return &lists[static_cast<std::size_t>(z * regionX_ + x)];
}

// ---- queries -----------------------------------------------------------------------------

const Lane* RoadNetwork::GetLane(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < lanes_.size() ? &lanes_[static_cast<std::size_t>(id)] : nullptr;
}

// Places with no lane within `maxDistance` count as full density, so the limits set on roads
// affect just their surroundings.
float RoadNetwork::DensityAt(const Vec3& p, float maxDistance) const {
    const Lane* lane = GetLane(NearestLane(p, maxDistance));
    if (!lane || lane->road < 0 || static_cast<std::size_t>(lane->road) >= builtRoads_.size()) return 1;
    return std::clamp(builtRoads_[static_cast<std::size_t>(lane->road)].density, 0.f, 1.f);
}

// Looks through the road lanes alone, never the connectors, and returns -1 when none fits. With
// `heading`, lanes pointing more than about 72 degrees away from it are passed over, which keeps a
// car off the oncoming side. On a tie the earlier lane wins.
int RoadNetwork::NearestLane(const Vec3& p, float maxDistance, const Vec3* heading) const {
    int best = -1;
    float bestD = std::numeric_limits<float>::max();
    for (int id : roadLanes_) {
        const Lane& l = lanes_[static_cast<std::size_t>(id)];
        float off;
        const float along = l.Project(p, &off);
        if (off >= maxDistance) continue;
        // Where a road passes over another, the one at the point's own height is the
        // nearer: a lane more than a storey above or below counts as that much farther.
        const float d = off + std::max(std::abs(l.PointAt(along).y - p.y) - AgentGrid::kStorey, 0.f);
        if (d >= bestD) continue;
        if (heading && glm::dot(FlatDir(*heading), l.DirectionAt(along)) < 0.3f) continue;
        bestD = d;
        best = id;
    }
    return best;
}

// Worked out from the node's data and the engine time at each call. An unknown node shows green,
// and SignalTimeLeft answers it with infinity, so the two agree on a light that does not change.
Signal RoadNetwork::SignalOf(int node, int approach) const {
    if (node < 0 || static_cast<std::size_t>(node) >= nodeInfo_.size()) return Signal::Green;
    return Plan().Of(nodeInfo_[static_cast<std::size_t>(node)], approach, GetEngine().Time());
}

float RoadNetwork::SignalTimeLeft(int node, int approach) const {
    if (node < 0 || static_cast<std::size_t>(node) >= nodeInfo_.size()) return std::numeric_limits<float>::infinity();
    return Plan().TimeLeft(nodeInfo_[static_cast<std::size_t>(node)], approach, GetEngine().Time());
}


Signal RoadNetwork::SignalFor(int laneId) const {
    const Lane* l = GetLane(laneId);
    // Connectors count as green: a car already inside the intersection is not held there by a
    // light.
    if (!l || l->connector) return Signal::Green;
    return SignalOf(l->toNode, l->approach);
}

bool RoadNetwork::Reserve(int connector, const engine::Referable* who) {
    return reservations_.Reserve(lanes_, connector, who, GetEngine().Time());
}

void RoadNetwork::Release(int connector, const engine::Referable* who) { reservations_.Release(connector, who); }

void RoadNetwork::ReleaseAll(const engine::Referable* who) { reservations_.ReleaseAll(who); }

bool RoadNetwork::IsReserved(int connector) const { return reservations_.IsReserved(connector, GetEngine().Time()); }


// Answers for the moment of the call, so a waiting pedestrian has to ask again at each step.
// Ordinary walkways are always open, and an unknown edge never is.
bool RoadNetwork::MayCross(int edgeId, float walkSpeed) const {
    if (edgeId < 0 || static_cast<std::size_t>(edgeId) >= walkEdges_.size()) return false;
    const WalkEdge& e = walkEdges_[static_cast<std::size_t>(edgeId)];
    if (!e.crossing) return true;
    const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(e.node)];
    // The road's place around the node, which is also its approach number for the signals.
    int slot = -1;
    for (std::size_t k = 0; k < n.roads.size(); ++k)
        if (n.roads[k] == e.road) slot = static_cast<int>(k);
    if (n.signals && slot >= 0) {
        if (SignalOf(e.node, slot) != Signal::Red) return false;
        // The red must outlast the walk plus 1.5 s: 7 m at 1.3 m/s takes 5.4 s, so at least 6.9 s
        // have to be left. The lower limit on the speed keeps a walker of speed zero from dividing
        // by zero.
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
        // Within 7 m even a standing car blocks the way.
        if (dist < 7.f) return false;
        // An approaching car needs 2.5 s more of distance: at 4 m/s it blocks within 17 m. From 6
        // m/s on that reaches the 22 m searched, so any approaching car in the list blocks.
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

// Measures the point along each road outward from the node and sideways from its centre line. With
// a box of 8 m and a crosswalk width of 3 the zebra band lies from 8 to 11 m out, as wide as the
// carriageway, and `m` widens it on all sides.
bool RoadNetwork::IsOnCrossing(const Vec3& p, float m) const {
    const std::vector<int>* near = CellList(nodesIn_, p);
    if (!near) return false;
    for (int id : *near) {
        const NodeInfo& n = nodeInfo_[static_cast<std::size_t>(id)];
        if (!n.crosswalks) continue;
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

// True on a carriageway or in an intersection box; sidewalks do not count, since HalfWidth ends at
// the curb. The strips run from node centre to node centre.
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
        // The box lies along the world axes, whatever the directions of the roads that meet in it.
        if (std::abs(np.x) <= n.radius && std::abs(np.z) <= n.radius) return true;
    }
    return false;
}

// ---- agents ------------------------------------------------------------------------------

void RoadNetwork::Register(const engine::Referable* key, engine::Entity& object, AgentKind kind, float radius, float halfLength) {
    agents_.Register(key, object, kind, radius, halfLength);
}

// Its reservations go as well, so a car that disappears in an intersection does not keep the
// others waiting.
void RoadNetwork::Unregister(const engine::Referable* key) {
    agents_.Unregister(key);
    ReleaseAll(key);
}

std::size_t RoadNetwork::CarCount() const { return agents_.CarCount(); }

std::size_t RoadNetwork::PedestrianCount() const { return agents_.PedestrianCount(); }

// Refreshed first, so callers need no update call of their own.
const std::vector<AgentState>& RoadNetwork::Agents() const {
    Refresh();
    return agents_.Agents();
}

void RoadNetwork::Refresh() const { agents_.Refresh(GetEngine(), obstacleTags, boundsMin_, boundsMax_); }

// `out` is emptied but keeps its storage, so a caller asking at each step can pass the same vector
// again. The asking agent may be among the results and has to be sorted out by the caller.
void RoadNetwork::Near(const Vec3& p, float range, std::vector<const AgentState*>& out) const {
    out.clear();
    Refresh();
    agents_.Near(p, range, out);
}

}  // namespace traffic
