// The road network built from a city description: lanes, connectors, control, sidewalks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TrafficFixture.h"
#include "engine/render/MeshDrawer.h"
#include "packages/traffic/Ground.h"

namespace traffictest {
namespace {

using traffic::Lane;
using traffic::Turn;

class trafficRoads : public TrafficTest {
protected:
    RoadNetwork* Grid(int cols, int rows, int lanes = 1, int signalEvery = 0) {
        engine::Entity* o = E().CreateObject("Grid");
        auto* n = o->Add<RoadNetwork>();
        n->gridColumns = cols;
        n->gridRows = rows;
        n->gridLanes = lanes;
        n->signalEvery = signalEvery;
        n->blockSize = {80, 80};
        n->Rebuild();
        return n;
    }
    static int Connectors(const RoadNetwork& n, int node) {
        int c = 0;
        for (const Lane& l : n.Lanes()) c += l.connector && l.node == node;
        return c;
    }
};

TEST_F(trafficRoads, GridHasLanesBothWaysAndTurnsAtEveryCrossing) {
    RoadNetwork* n = Grid(3, 3);
    EXPECT_EQ(n->Nodes().size(), 9u);
    EXPECT_EQ(n->RoadLanes().size(), 24u);  // 12 roads, one lane each way
    // Node 4 is the middle (4 roads), 1 an edge (3 roads), 0 a corner (2 roads).
    struct Case {
        int node;
        int connectors;  // every approach: straight on (if there is one), left, right
    };
    // With n roads at a node, each approach can leave by the n - 1 others: 4 x 3 = 12 in the
    // middle, 3 x 2 = 6 at an edge and 2 x 1 = 2 in a corner.
    for (const Case c : {Case{4, 12}, Case{1, 6}, Case{0, 2}}) EXPECT_EQ(Connectors(*n, c.node), c.connectors) << c.node;
    for (const Lane& l : n->Lanes()) {
        EXPECT_FALSE(l.next.empty()) << "lane " << l.id << " leads nowhere";
        // All nodes of the grid have at least two roads, so there is another way out and turning
        // round is not needed.
        EXPECT_NE(l.turn, Turn::UTurn);
        if (l.connector) continue;
        // Right-hand traffic: the lane lies right of the centre line of its road.
        const Vec3 a = n->Nodes()[static_cast<std::size_t>(l.fromNode)].position;
        const Vec3 b = n->Nodes()[static_cast<std::size_t>(l.toNode)].position;
        const Vec3 d = glm::normalize(b - a);
        // Heading along +Z, d is (0, 0, 1) and this gives (1, 0, 0), the driver's right. The lane
        // the other way has the opposite d, so both directions expect the same positive offset.
        const Vec3 right(d.z, 0, -d.x);
        EXPECT_NEAR(glm::dot(l.PointAt(l.length * 0.5f) - a, right), 1.75f, 1e-3f);
    }
}

TEST_F(trafficRoads, TurnsUseTheRightLanesOnMultiLaneRoads) {
    RoadNetwork* n = Grid(3, 3, 2);
    int rights = 0, lefts = 0, straights = 0;
    for (const Lane& c : n->Lanes()) {
        // No lane ends without a way on, not even the inner one at a corner of the grid.
        EXPECT_FALSE(c.next.empty()) << "lane " << c.id << " leads nowhere";
        if (!c.connector) continue;
        // At a corner both lanes must turn the one way there is; the lane rules hold where
        // three or more roads meet.
        if (n->Nodes()[static_cast<std::size_t>(c.node)].roads.size() < 3) continue;
        const Lane& in = *n->GetLane(c.from);
        const Lane& out = *n->GetLane(c.to);
        switch (c.turn) {
            case Turn::Right:
                ++rights;
                EXPECT_EQ(in.index, 1);
                EXPECT_EQ(out.index, 1);
                break;
            case Turn::Left:
                ++lefts;
                EXPECT_EQ(in.index, 0);
                EXPECT_EQ(out.index, 0);
                break;
            case Turn::Straight:
                ++straights;
                EXPECT_EQ(in.index, out.index);
                break;
            case Turn::UTurn: ADD_FAILURE() << "U-turn in a grid"; break;
        }
    }
    EXPECT_GT(rights, 0);
    EXPECT_EQ(rights, lefts);
    EXPECT_GT(straights, rights);
}

TEST_F(trafficRoads, DeadEndsTurnRoundAndCrossingPathsConflict) {
    RoadNetwork* n = MainStreet();
    // Node 0 is a dead end: the only way on is back.
    ASSERT_EQ(Connectors(*n, 0), 1);
    for (const Lane& l : n->Lanes()) {
        if (l.connector && l.node == 0) {
            EXPECT_EQ(l.turn, Turn::UTurn);
        }
    }
    // At node 1: straight on from south and from west cross; south and north straights do not.
    auto connector = [&](int fromNode, int toNode) {
        for (const Lane& l : n->Lanes())
            if (l.connector && l.node == 1 && n->GetLane(l.from)->fromNode == fromNode && n->GetLane(l.to)->toNode == toNode)
                return l.id;
        return -1;
    };
    const int southNorth = connector(0, 2), northSouth = connector(2, 0), westEast = connector(4, 5);
    const int southRight = connector(0, 5), northRight = connector(2, 4);
    ASSERT_TRUE(southNorth >= 0 && northSouth >= 0 && westEast >= 0 && southRight >= 0 && northRight >= 0);
    auto conflicts = [&](int a, int b) {
        const auto& c = n->GetLane(a)->conflicts;
        return std::find(c.begin(), c.end(), b) != c.end();
    };
    EXPECT_TRUE(conflicts(southNorth, westEast));
    EXPECT_FALSE(conflicts(southNorth, northSouth));
    EXPECT_FALSE(conflicts(southRight, northRight));
    EXPECT_TRUE(conflicts(southRight, connector(4, 5)) || conflicts(southRight, westEast));  // merging into the same lane
    // Reservations follow the conflicts, renew, and lapse when not renewed.
    int a = 1, b = 2;
    const engine::Referable* ka = reinterpret_cast<const engine::Referable*>(&a);
    const engine::Referable* kb = reinterpret_cast<const engine::Referable*>(&b);
    EXPECT_TRUE(n->Reserve(southNorth, ka));
    EXPECT_TRUE(n->Reserve(northSouth, kb));
    EXPECT_FALSE(n->Reserve(westEast, kb));
    EXPECT_TRUE(n->Reserve(southNorth, ka));  // renewing is fine
    n->Release(southNorth, ka);
    EXPECT_TRUE(n->Reserve(westEast, kb));
    Run(3.5f);  // nobody renews
    EXPECT_FALSE(n->IsReserved(westEast));
    EXPECT_TRUE(n->Reserve(southNorth, ka));
}

TEST_F(trafficRoads, SidewalksRunAlongEveryRoadWithCrossingsAtEachIntersection) {
    RoadNetwork* n = Grid(3, 3);
    int crossings = 0, walkways = 0;
    for (const traffic::WalkEdge& e : n->WalkEdges()) {
        const Vec3 a = n->WalkPoints()[static_cast<std::size_t>(e.a)].position;
        const Vec3 b = n->WalkPoints()[static_cast<std::size_t>(e.b)].position;
        if (e.crossing) {
            ++crossings;
            // From the sidewalk over the zebra to the sidewalk.
            for (float t = 0; t <= 1.001f; t += 0.1f) {
                const Vec3 p = glm::mix(a, b, t);
                EXPECT_TRUE(n->IsOnCrossing(p, 0.f) || n->IsOnSidewalk(p, 0.f)) << e.a << "-" << e.b << " at " << t;
            }
            EXPECT_TRUE(n->IsOnCrossing((a + b) * 0.5f, 0.f));
            EXPECT_TRUE(n->IsOnRoad((a + b) * 0.5f));
        } else {
            // Edges that are neither crossings nor free of a node are the pieces at the
            // intersections. They have to lie on the sidewalk too but do not count as walkways.
            if (e.node < 0) ++walkways;
            for (float t = 0; t <= 1.001f; t += 0.1f) {
                const Vec3 p = glm::mix(a, b, t);
                EXPECT_TRUE(n->IsOnSidewalk(p, 0.f)) << "walkway " << e.a << "-" << e.b << " at " << t;
                EXPECT_FALSE(n->IsOnRoad(p));
            }
        }
    }
    // One crossing over every road end at every intersection, two walkways per road.
    EXPECT_EQ(crossings, 2 * 12);
    // The 3 by 3 grid has 12 roads: two in each of three rows and three columns. A walkway on both
    // sides makes 24.
    EXPECT_EQ(walkways, 2 * 12);
    // Every point of the network can reach every other: one connected sidewalk network.
    std::vector<int> seen(n->WalkPoints().size(), 0), todo{0};
    seen[0] = 1;
    while (!todo.empty()) {
        const int p = todo.back();
        todo.pop_back();
        for (int e : n->WalkPoints()[static_cast<std::size_t>(p)].edges) {
            const int q = n->WalkEdges()[static_cast<std::size_t>(e)].Other(p);
            if (!seen[static_cast<std::size_t>(q)]) seen[static_cast<std::size_t>(q)] = 1, todo.push_back(q);
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
}

TEST_F(trafficRoads, BadRoadsAreReportedWithTheirPlaceAndLeftOut) {
    // Only nodes 0 to 2 exist, so road 1 with its node 7 is bad, and road 2 joins node 2 to
    // itself. Roads 0 and 3 remain, with two lanes each.
    RoadNetwork* n = Network({{0, 0, 0}, {0, 0, 100}, {50, 0, 100}}, {{0, 1}, {1, 7}, {2, 2}, {1, 2}});
    EXPECT_EQ(n->RoadLanes().size(), 4u);  // roads 0 and 3
    EXPECT_TRUE(engine::Log::Contains("road network 'City': roads.1 names a node that does not exist"));
    EXPECT_TRUE(engine::Log::Contains("roads.2 starts and ends at the same node"));
    // Exactly one error per bad road, so the good ones and any follow-up steps must stay silent.
    EXPECT_EQ(engine::Log::ErrorCount(), 2u);
}

TEST_F(trafficRoads, TrafficLightLampsShowTheSignal) {
    RoadNetwork* n = MainStreet({1});
    int heads = 0;
    for (int i = 0; i < 60 * 30; i += 30) {
        E().RunFrames(30);
        heads = 0;
        engine::Entity* streets = n->entity().transform().Find("Streets");
        ASSERT_NE(streets, nullptr);
        int approach = 0;
        for (engine::Entity* c : streets->transform().Children()) {
            if (c->name != "TrafficLight") continue;
            ++heads;
            int lit = -1;
            int k = 0;
            for (engine::Entity* part : c->transform().Children())
                if (part->name == "Lamp") {
                    const engine::Color e = part->Get<engine::MeshDrawer>()->emissive;
                    if (e.r + e.g + e.b > 0.5f) lit = k;
                    ++k;
                }
            const traffic::Signal s = n->SignalOf(1, approach++);
            EXPECT_EQ(lit, s == traffic::Signal::Red ? 0 : s == traffic::Signal::Amber ? 1 : 2);
        }
    }
    EXPECT_EQ(heads, 4);
}

// A road on a deck over another (A along x on the ground, B along z 6 m up, crossing over
// A's middle): they share no intersection, so no lane leads from one to the other, and
// the lane and the agents near a point are the ones at its own height.
TEST_F(trafficRoads, RoadsCrossingAtDifferentHeightsStayApart) {
    RoadNetwork* n = Network({{-60, 0, 0}, {60, 0, 0}, {0, 6, -60}, {0, 6, 60}}, {{0, 1}, {2, 3}});
    auto roadOf = [&](int lane) { return lane < 0 ? -1 : n->GetLane(lane)->road; };
    for (const Lane& l : n->Lanes())
        for (int next : l.next)
            EXPECT_EQ(n->GetLane(next)->fromNode < 2, l.toNode < 2) << "lane " << l.id << " leads onto the other road";
    struct Case {
        Vec3 at;
        int road;  // of the nearest lane
    };
    // Straight over B's lane, but at A's height: A's lane, less than a metre away.
    for (const Case& c : {Case{{1.75f, 0.5f, -1.f}, 0}, Case{{1.75f, 6.5f, -1.f}, 1}, Case{{20, 0.5f, -1.f}, 0},
                          Case{{1.75f, 6.5f, 20}, 1}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
        EXPECT_EQ(roadOf(n->NearestLane(c.at, 10)), c.road);
    }
    // A walker on A under the deck, and one on the deck right above.
    engine::Entity* under = E().CreateObject("Under");
    engine::Entity* over = E().CreateObject("Over");
    under->transform().SetPosition({0, 0.9f, 0});
    over->transform().SetPosition({0, 6.9f, 0});
    n->Register(under, *under, traffic::AgentKind::Pedestrian, 0.3f, 0.f);
    n->Register(over, *over, traffic::AgentKind::Pedestrian, 0.3f, 0.f);
    E().RunFrames(2);
    std::vector<const traffic::AgentState*> near;
    for (const auto& [y, who] : {std::pair{0.5f, under}, std::pair{6.5f, over}}) {
        n->Near(Vec3(0, y, 1), 3.f, near);
        ASSERT_EQ(near.size(), 1u) << "at height " << y;
        EXPECT_EQ(near[0]->self, who);
    }
}

// The agents' grid answers "what is within this range of a point" with every agent whose
// body (a segment along its heading, widened by its radius) comes that close and no other,
// however the agents fall over the cells: long cars across cell borders, agents packed in
// one cell, lone ones far apart, one a storey above another.
TEST_F(trafficRoads, NearFindsEveryAgentWithinRangeAndNoOther) {
    RoadNetwork* n = Grid(2, 2);
    struct Placed {
        Vec3 at;
        float yaw, radius, halfLength;
    };
    const Placed placed[] = {{{1, 6, 1.5f}, 0, 0.4f, 0},     {{1, 0, 1}, 0, 0.4f, 0},       {{2.5f, 0, 1.5f}, 90, 0.9f, 1.6f}, {{7.9f, 0, 8.1f}, 45, 0.9f, 1.6f},
                             {{8.2f, 0, 7.7f}, 0, 0.3f, 0}, {{8.1f, 0, 8.3f}, 0, 0.3f, 0},     {{8.4f, 0, 8.2f}, 180, 0.3f, 0},
                             {{40, 0, 3}, 30, 0.9f, 2.f},   {{79, 0, 80}, 0, 0.4f, 0},         {{-20, 0, 60}, 270, 0.9f, 1.6f},
                             {{15.9f, 0, 0.2f}, 0, 0.9f, 1.6f}};
    std::vector<engine::Entity*> objects;
    for (const Placed& a : placed) {
        engine::Entity* o = E().CreateObject("Agent" + std::to_string(objects.size()));
        o->transform().SetPositionAndRotation(a.at, engine::QuatFromEuler({0, a.yaw, 0}));
        n->Register(o, *o, a.halfLength > 0 ? traffic::AgentKind::Car : traffic::AgentKind::Pedestrian, a.radius, a.halfLength);
        objects.push_back(o);
    }
    E().RunFrames(2);
    struct Query {
        Vec3 p;
        float range;
    };
    const Query queries[] = {{{0, 0, 0}, 2.f},  {{8, 0, 8}, 0.5f}, {{8, 0, 8}, 3.f},  {{5, 0, 5}, 6.f},  {{40, 0, 6}, 1.f},
                             {{78, 0, 80}, 0.5f}, {{-20, 0, 57}, 0.2f}, {{16, 0, 4}, 1.5f}, {{30, 0, 30}, 60.f}, {{200, 0, 200}, 4.f}};
    std::vector<const traffic::AgentState*> near;
    for (const Query& q : queries) {
        SCOPED_TRACE(testing::Message() << "near " << q.p.x << " " << q.p.z << " within " << q.range);
        n->Near(q.p, q.range, near);
        std::vector<const engine::Entity*> found, expected;
        for (const traffic::AgentState* a : near) found.push_back(a->self);
        for (const traffic::AgentState& a : n->Agents()) {
            if (std::abs(a.position.y - q.p.y) > traffic::AgentGrid::kStorey) continue;
            float t;
            const Vec3 h = a.heading * a.halfLength;
            if (traffic::SegmentDistance(q.p, a.position - h, a.position + h, t) - a.radius <= q.range) expected.push_back(a.self);
        }
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
        for (const traffic::AgentState* a : near) {
            ASSERT_NE(a->object.Get(), nullptr);
            EXPECT_EQ(a->position, a->object->transform().position()) << "an answer holds another agent's state";
        }
    }
}

// A big network's look comes in cells: together the pieces hold exactly the triangles of
// the look built whole (nothing lost, nothing doubled: no seam and no new overlap), each
// piece keeps to its cell and its bounds hold what it draws, its stand-in is flat pavement
// facing up and starts off, and every traffic light goes with one piece.
TEST_F(trafficRoads, SceneryInCellsHoldsTheWholeLookOnceAndEachPieceKeepsToItsCell) {
    using Tri = std::array<long, 9>;  // corners in millimetres, in a fixed order
    auto addTriangles = [](const engine::MeshDrawer* d, std::vector<Tri>& out) {
        ASSERT_TRUE(d && d->CustomMesh());
        const engine::Mesh& m = *d->CustomMesh();
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            std::array<std::array<long, 3>, 3> c;
            for (std::size_t k = 0; k < 3; ++k) {
                const Vec3 p = m.vertices[m.indices[i + k]].position;
                c[k] = {std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)};
            }
            // The same triangle whichever corner it starts from.
            std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
            out.push_back({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
        }
    };
    RoadNetwork* n = Grid(4, 3, 2, 1);
    ASSERT_EQ(n->SceneryPieces().size(), 1u);
    EXPECT_FALSE(n->SceneryPieces()[0].far.Get()) << "a network built whole has no stand-in";
    std::vector<Tri> whole;
    for (const auto& d : n->SceneryPieces()[0].near) addTriangles(d.Get(), whole);

    // Cells that cut through blocks and are not square, so a box put in the wrong cell or
    // with its axes swapped shows.
    const engine::Vec2 cell{100, 170};
    n->sceneryCell = cell;
    n->Rebuild();
    const float reach = 45;  // half the longest box (a road between crossings 80 m apart)
    std::vector<Tri> pieces;
    std::size_t lights = 0;
    std::set<std::pair<int, int>> cells;
    ASSERT_GT(n->SceneryPieces().size(), 2u);
    for (const traffic::SceneryPiece& p : n->SceneryPieces()) {
        SCOPED_TRACE(testing::Message() << "cell " << p.cellX << ", " << p.cellZ);
        EXPECT_TRUE(cells.insert({p.cellX, p.cellZ}).second) << "two pieces for one cell";
        const Vec3 lo(p.cellX * cell.x - reach, -1, p.cellZ * cell.y - reach);
        const Vec3 hi((p.cellX + 1) * cell.x + reach, 1, (p.cellZ + 1) * cell.y + reach);
        ASSERT_EQ(p.near.size(), 1u);
        addTriangles(p.near[0].Get(), pieces);
        for (const engine::MeshVertex& v : p.near[0]->CustomMesh()->vertices) {
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(v.position, lo)) && glm::all(glm::lessThanEqual(v.position, hi)))
                << v.position.x << " " << v.position.z << " lies outside its cell";
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(v.position, p.boundsMin - Vec3(1e-3f))) &&
                        glm::all(glm::lessThanEqual(v.position, p.boundsMax + Vec3(1e-3f))))
                << v.position.x << " " << v.position.z << " lies outside the piece's bounds";
        }
        EXPECT_TRUE(p.near[0]->enabled());
        ASSERT_TRUE(p.far.Get());
        EXPECT_FALSE(p.far->enabled()) << "the stand-in starts off";
        EXPECT_TRUE(p.far->keepWhole);
        ASSERT_TRUE(p.far->CustomMesh());
        for (const engine::MeshVertex& v : p.far->CustomMesh()->vertices) {
            EXPECT_GT(v.normal.y, 0.99f);
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(v.position, p.boundsMin - Vec3(1e-3f))) &&
                        glm::all(glm::lessThanEqual(v.position, p.boundsMax + Vec3(1e-3f))));
        }
        for (const traffic::SceneryLight& l : p.lights) {
            ++lights;
            EXPECT_EQ(l.drawers.size(), 5u);  // pole, head, three lamps
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(l.position, lo)) && glm::all(glm::lessThanEqual(l.position, hi)));
        }
    }
    std::sort(whole.begin(), whole.end());
    std::sort(pieces.begin(), pieces.end());
    EXPECT_EQ(pieces.size(), whole.size());
    EXPECT_TRUE(pieces == whole) << "the pieces' triangles differ from the whole look's";
    std::size_t poles = 0;
    for (engine::Entity* c : n->entity().transform().Find("Streets")->transform().Children()) poles += c->name == "TrafficLight";
    EXPECT_GT(lights, 0u);
    EXPECT_EQ(lights, poles);
}

// Where a road just goes on through a node (a bend of a curved road without sidewalks,
// or a street running straight on) nothing is painted for stopping: no stop line, and
// the centre line runs on through the node; a real crossing keeps its stop lines.
TEST_F(trafficRoads, ARoadGoingOnThroughANodeHasNoStopLinesThere) {
    struct Case {
        const char* name;
        Vec3 bendTo;  // where the road goes on to from the node at the origin
        bool sidewalks;
    };
    auto near = [](const engine::Mesh& m, Vec3 at, float range, const engine::Color& c) {
        int count = 0;
        for (const engine::MeshVertex& v : m.vertices)
            count += glm::length(traffic::Flat(v.position - at)) < range && std::abs(v.color.r - c.r) < 0.01f &&
                     std::abs(v.color.g - c.g) < 0.01f && std::abs(v.color.b - c.b) < 0.01f;
        return count;
    };
    const engine::Color white{0.92f, 0.92f, 0.90f, 1}, yellow{0.95f, 0.78f, 0.15f, 1};
    for (const Case& c : {Case{"a bend of a road without sidewalks", {60, 0, 25}, false},
                          Case{"a street running straight on", {60, 0, 2}, true}}) {
        SCOPED_TRACE(c.name);
        // Node 1 is where the road goes on; node 2 a T crossing further along.
        RoadNetwork* n = Network({{-60, 0, 0}, {0, 0, 0}, c.bendTo, c.bendTo + Vec3(0, 0, 60), c.bendTo + Vec3(60, 0, 0)},
                                 {{0, 1}, {1, 2}, {2, 3}, {2, 4}});
        if (!c.sidewalks) {
            for (traffic::Road& r : n->roads) r.sidewalk = 0;
            n->Rebuild();
        }
        ASSERT_EQ(n->SceneryPieces().size(), 1u);
        int whiteAtBend = 0, yellowAtBend = 0, whiteAtCrossing = 0;
        for (const auto& d : n->SceneryPieces()[0].near) {
            ASSERT_TRUE(d.Get() && d->CustomMesh());
            whiteAtBend += near(*d->CustomMesh(), {0, 0, 0}, 8.f, white);
            yellowAtBend += near(*d->CustomMesh(), {0, 0, 0}, 1.f, yellow);
            whiteAtCrossing += near(*d->CustomMesh(), c.bendTo, 12.f, white);
        }
        EXPECT_EQ(whiteAtBend, 0) << "a stop line where the road goes on";
        EXPECT_GT(yellowAtBend, 0) << "the centre line stops short of the node";
        EXPECT_GT(whiteAtCrossing, 0) << "the crossing lost its stop lines";
    }
}

// A character thrown far off the map (or a NaN from a broken body) asks the grids about a
// point whose cell does not fit in an int: the answer is "nothing there", never an
// overflowed conversion (UBSan reports one).
TEST_F(trafficRoads, PointsFarOutsideTheNetworkFindNothing) {
    RoadNetwork* n = Grid(2, 2);
    engine::Entity* far = E().CreateObject("Far");
    n->Register(far, *far, traffic::AgentKind::Pedestrian, 0.3f, 0.f);
    const float huge = 3e38f, nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<const traffic::AgentState*> near;
    for (const Vec3 p : {Vec3(huge, 0, 0), Vec3(-huge, 0, -huge), Vec3(0, 0, inf), Vec3(nan, 0, nan), Vec3(1e12f, 0, -1e12f)}) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.z);
        EXPECT_FALSE(n->IsOnRoad(p));
        EXPECT_FALSE(n->IsOnSidewalk(p));
        EXPECT_FALSE(n->IsOnCrossing(p));
        far->transform().SetPosition(p);
        E().RunFrames(2);
        n->Near(Vec3(0, 0, 0), 5.f, near);
        n->Near(p, 5.f, near);
    }
}

}  // namespace
}  // namespace traffictest
