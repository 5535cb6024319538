// Pedestrians under the traffic package's AI.
#include <gtest/gtest.h>

#include "TrafficFixture.h"

namespace traffictest {
namespace {

// Puts walkers on a small grid of streets and steps the engine, checking where they go and what
// their AI reports. Both tests start from Grid() for the network and Walker() for a placed
// pedestrian, in that order, because a walker is placed by an index into the network's walk edges.
// The first watches a crowd for 90 simulated seconds; the second follows one walker through its
// callbacks, then makes it stand.
class trafficPedestrians : public TrafficTest {
protected:
    RoadNetwork* Grid() {
        engine::Entity* o = E().CreateObject("Grid");
        auto* n = o->Add<RoadNetwork>();
        n->gridColumns = 3;
        n->gridRows = 3;
        n->signalEvery = 2;  // lights at the corners and the middle, right of way elsewhere
        n->blockSize = {60, 60};
        n->greenTime = 8;
        // Comes after the settings above, so that the walk edges the tests read next are built
        // from them.
        n->Rebuild();
        return n;
    }
    // The edge must index WalkEdges() of a network already built; look is the number that ends the
    // template's name.
    engine::Entity* Walker(int edge, float t, bool towardsB, int look = 1) {
        engine::Entity* tmpl = E().LoadTemplate("Traffic/Walker" + std::to_string(look));
        EXPECT_NE(tmpl, nullptr);
        engine::Entity* w = E().Copy(tmpl, Vec3(0), engine::Quat(1, 0, 0, 0));
        auto* ai = w->Get<traffic::PedestrianAI>();
        ai->crossChance = 0.6f;
        EXPECT_TRUE(ai->Place(edge, t, towardsB));
        return w;
    }
};

TEST_F(trafficPedestrians, WalkersStayOnSidewalksExceptAtCrossingsAndCrossOnlyWhenAllowed) {
    RoadNetwork* n = Grid();
    std::vector<engine::Entity*> walkers;
    std::vector<int> walkable;
    for (std::size_t i = 0; i < n->WalkEdges().size(); ++i)
        if (!n->WalkEdges()[i].crossing && n->WalkEdges()[i].length > 10) walkable.push_back(static_cast<int>(i));
    // Spreads the crowd over edges, directions and looks without random numbers: walker 13 takes
    // entry 91 modulo the list's size, t = 0.36, towardsB false and look 2.
    for (int i = 0; i < 24; ++i)
        walkers.push_back(Walker(walkable[static_cast<std::size_t>(i * 7) % walkable.size()], 0.3f + 0.02f * (i % 10), i % 2 == 0,
                                 1 + i % 4));
    std::vector<int> lastEdge(walkers.size(), -1);
    int crossingsStarted = 0, litCrossings = 0, offPath = 0;
    float walked = 0;
    std::vector<Vec3> last(walkers.size());
    for (std::size_t i = 0; i < walkers.size(); ++i) last[i] = walkers[i]->transform().position();
    for (int f = 0; f < 60 * 90; ++f) {
        E().Step(1.0 / 60.0);
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            const Vec3 p = walkers[i]->transform().position();
            // Summed step by step, so turning back does not cancel distance already walked.
            walked += glm::length(Flat(p - last[i]));
            last[i] = p;
            if (!n->IsOnSidewalk(p) && !n->IsOnCrossing(p)) {
                // Only the first four strays print a message; the rest are still counted for the
                // check at the end.
                if (++offPath < 5) ADD_FAILURE() << "walker " << i << " left the sidewalk at (" << p.x << ", " << p.z << ") t=" << E().Time();
            }
            auto* ai = walkers[i]->Get<traffic::PedestrianAI>();
            const int edge = ai->CurrentEdge();
            // True only on the step that enters a crossing, so a light that changes while the
            // walker is halfway over is not held against it.
            if (edge != lastEdge[i] && ai->IsCrossing()) {
                ++crossingsStarted;
                const traffic::WalkEdge& e = n->WalkEdges()[static_cast<std::size_t>(edge)];
                const traffic::NodeInfo& node = n->Nodes()[static_cast<std::size_t>(e.node)];
                if (node.signals) {
                    ++litCrossings;
                    // SignalOf takes the road's position in the node's list, not its index in the
                    // network, so look that up first.
                    int slot = -1;
                    for (std::size_t k = 0; k < node.roads.size(); ++k)
                        if (node.roads[k] == e.road) slot = static_cast<int>(k);
                    EXPECT_EQ(n->SignalOf(e.node, slot), traffic::Signal::Red) << "walked into a road with green at t=" << E().Time();
                }
            }
            lastEdge[i] = edge;
            ASSERT_GT(walkers[i]->transform().up().y, 0.99f);
        }
    }
    EXPECT_EQ(offPath, 0);
    // Without enough crossings, lit ones among them, the signal check above would pass having
    // tested little.
    EXPECT_GT(crossingsStarted, 10);
    EXPECT_GE(litCrossings, 2);
    // They really walk: about their pace for most of the time (waiting at lights aside).
    EXPECT_GT(walked / walkers.size(), 90 * 0.6f);
}

TEST_F(trafficPedestrians, ReportsItsDecisionsAndStandsWhenNotWalking) {
    RoadNetwork* n = Grid();
    int edge = -1;
    for (std::size_t i = 0; i < n->WalkEdges().size() && edge < 0; ++i)
        if (!n->WalkEdges()[i].crossing && n->WalkEdges()[i].length > 30) edge = static_cast<int>(i);
    engine::Entity* w = Walker(edge, 0.2f, true);
    auto* ai = w->Get<traffic::PedestrianAI>();
    // Starting values the checks below would reject, so a callback that never runs cannot pass.
    float steering = 9, brake = 9, throttle = 9;
    bool upside = true;
    int calls = 0;
    ai->AddUpdateCallback([&](float s, float b, float t, bool u) {
        steering = s, brake = b, throttle = t, upside = u;
        ++calls;
    });
    float reported = 0;
    // The callback writes through its reference, and CurrentSpeed() must then give that 1.1.
    ai->AddSpeedCallback([&](float& v) { reported = v = 1.1f; });
    Run(2);
    // 100 calls in 2 s is one every 0.02 s.
    EXPECT_EQ(calls, 100);
    EXPECT_NEAR(throttle, 1, 1e-6f);
    EXPECT_EQ(brake, 0);
    EXPECT_LT(std::abs(steering), 0.2f);  // straight along the walkway
    EXPECT_FALSE(upside);
    EXPECT_FLOAT_EQ(ai->CurrentSpeed(), 1.1f);
    EXPECT_FLOAT_EQ(reported, 1.1f);
    // Moves at its pace along its walkway.
    const Vec3 before = w->transform().position();
    Run(2);
    EXPECT_NEAR(glm::length(Flat(w->transform().position() - before)), 2 * ai->walkSpeed, 0.3f);
    // Told to stop walking: stands, brake on.
    ai->walking = false;
    // Time to come to a halt before the standing place is noted.
    Run(0.5f);
    const Vec3 stood = w->transform().position();
    Run(2);
    EXPECT_LT(glm::length(Flat(w->transform().position() - stood)), 0.05f);
    // Brake was 0 while walking, so a 1 here also shows that reports go on while it stands.
    EXPECT_EQ(brake, 1);
    EXPECT_EQ(throttle, 0);
}

}  // namespace
}  // namespace traffictest
