#pragma once
// The city's streets, built from a compact description: intersections (nodes) and the
// straight roads between them, each with a number of lanes in both directions and a
// sidewalk on both sides; or a whole grid of blocks from a few numbers. From it come:
//   - lanes: one per lane and direction along each road, ending at a stop line before the
//     next intersection, and short connector lanes through each intersection (straight on,
//     right turns from the outer lane, left turns from the inner one; U-turns only at dead
//     ends), right-hand traffic;
//   - intersection control: traffic lights (approaches from opposite sides share a phase:
//     green, amber, all red) or right of way (minor roads stop and yield to major ones;
//     where no road is major, every approach stops, first come first served), with
//     connectors reserved by the car that enters them so that crossing paths never share
//     the box;
//   - a sidewalk network: walkways along every block, corners, and zebra crossings over
//     every road at each intersection;
//   - optional scenery: asphalt, markings, sidewalks, traffic lights, and (for grids) the
//     buildings and trees of the blocks, with a ground collider under everything.
//
// It also keeps the traffic agents (cars, pedestrians, the player) in a grid refreshed
// once per physics step, which the AI asks for whatever is near a path.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/vehicle/SiblingCache.h"

namespace engine {
class Engine;
class Entity;
class MeshDrawer;
class PhysicsWorld;
class Body;
}  // namespace engine

namespace traffic {

// ---- the description -------------------------------------------------------------------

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
    static void Describe(engine::RecordBuilder<Road>& r) {
        r.Field("from", &Road::from)
            .Field("to", &Road::to)
            .Field("lanes", &Road::lanes)
            .Field("laneWidth", &Road::laneWidth)
            .Field("sidewalk", &Road::sidewalk)
            .Field("speedLimit", &Road::speedLimit)
            .Field("major", &Road::major);
    }
};

// ---- what is built ---------------------------------------------------------------------

enum class Signal { Green = 0, Amber = 1, Red = 2 };
enum class Turn { Straight = 0, Left = 1, Right = 2, UTurn = 3 };

struct Lane {
    int id = -1;
    bool connector = false;
    int road = -1;        // road lanes: the road; connectors: -1
    int node = -1;        // connectors: the intersection they cross
    int fromNode = -1, toNode = -1;
    int index = 0;        // lane number counted from the road's centre line
    int from = -1, to = -1;  // connectors: the lane before and after
    int approach = -1;    // road lanes: approach number at toNode
    Turn turn = Turn::Straight;
    float speedLimit = 13.9f;
    float width = 3.5f;
    std::vector<engine::Vec3> points;  // world positions
    std::vector<float> cumulative;     // distance along the lane at each point
    float length = 0;
    std::vector<int> next;       // lanes that may follow
    std::vector<int> conflicts;  // connectors: connectors of the same node crossing or merging

    engine::Vec3 PointAt(float distance) const;
    engine::Vec3 DirectionAt(float distance) const;
    // Distance along the lane of the point nearest `p` (in the ground plane), and how far
    // from the lane `p` is.
    float Project(const engine::Vec3& p, float* offset = nullptr) const;
};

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
    std::vector<int> roads;  // incident roads, clockwise seen from above
    std::vector<engine::Vec3> outward;  // direction of each incident road away from the node
    std::vector<Approach> approaches;
    int phaseCount = 1;
    float offset = 0;        // signal cycle offset, seconds
    bool anyMajor = false;
};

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

// Something the AI must not run into.
enum class AgentKind { Car = 0, Pedestrian = 1, Player = 2 };
struct AgentState {
    const engine::Referable* key = nullptr;  // the registering component (identity only)
    engine::Ref<engine::Entity> object;
    const engine::Entity* self = nullptr;  // the same object, for identity tests only (never followed)
    AgentKind kind = AgentKind::Car;
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 heading{0, 0, 1};
    float speed = 0;
    float radius = 0.4f;
    float halfLength = 0;  // along the heading, beyond the radius
};

class RoadNetwork : public engine::Component {
public:
    // The description.
    std::vector<RoadNode> nodes;
    std::vector<Road> roads;
    // A grid of `gridColumns` x `gridRows` intersections `blockSize` apart (x and z),
    // used when `nodes` is empty. Every `signalEvery`-th intersection (in a checkerboard
    // of that step) gets lights; rows and columns whose index is a multiple of
    // `majorEvery` are major roads (0: none).
    int gridColumns = 0, gridRows = 0;
    engine::Vec2 blockSize{90, 90};
    int gridLanes = 1;
    float gridSpeedLimit = 13.9f;
    int signalEvery = 2;
    int majorEvery = 0;
    // Signal timing, seconds.
    float greenTime = 12, amberTime = 3, allRedTime = 1.5f;
    float crosswalkWidth = 3;
    // Scenery.
    bool buildGeometry = true;
    bool buildBlocks = false;  // buildings and trees in grid blocks
    int seed = 7;              // for the block scenery
    // Objects with these tags count as obstacles for the AI (the player, the car the
    // player drives).
    std::vector<std::string> obstacleTags{"Player", "PlayerCar"};

    // The scene's network (the first live one).
    static RoadNetwork* Find(const engine::Engine& engine);
    // `cache` if it is set, else the scene's network, looked for at most once a second
    // (a scene without streets must not pay for a search every step).
    static RoadNetwork* Lookup(const engine::Engine& engine, engine::Ref<RoadNetwork>& cache, double& lastTry);

    void OnCreate() override;
    void OnDestroyed() override;
    void OnFrame() override;

    // Builds the graph (and the scenery) from the description now, replacing what was
    // built. Errors in the description (a road to a missing node, a road of zero length)
    // are logged with the object's path and that road is left out.
    void Rebuild();
    bool IsBuilt() const { return built_; }

    // ---- lanes ----
    const std::vector<Lane>& Lanes() const { return lanes_; }
    const Lane* GetLane(int id) const;
    const std::vector<NodeInfo>& Nodes() const { return nodeInfo_; }
    // The lane nearest `p` (road lanes only), optionally heading roughly along `heading`;
    // -1 when none is within `maxDistance`.
    int NearestLane(const engine::Vec3& p, float maxDistance, const engine::Vec3* heading = nullptr) const;
    // Road lanes (not connectors), for spawning.
    const std::vector<int>& RoadLanes() const { return roadLanes_; }

    // ---- control ----
    Signal SignalOf(int node, int approach) const;
    // Seconds until the approach's signal changes next.
    float SignalTimeLeft(int node, int approach) const;
    // The signal facing a road lane at its end (green where no lights run).
    Signal SignalFor(int laneId) const;
    // A car asks to enter connector `connector`; true (and reserved for it) when no car
    // holds a crossing or merging connector of the same node. Asking again while holding
    // is fine.
    bool Reserve(int connector, const engine::Referable* who);
    void Release(int connector, const engine::Referable* who);
    void ReleaseAll(const engine::Referable* who);
    bool IsReserved(int connector) const;

    // ---- sidewalks ----
    const std::vector<WalkPoint>& WalkPoints() const { return walkPoints_; }
    const std::vector<WalkEdge>& WalkEdges() const { return walkEdges_; }
    // May a pedestrian start over this crossing now? At lights: while the crossed road's
    // cars have red long enough to get over; elsewhere: while no car is close.
    bool MayCross(int edge, float walkSpeed) const;
    // Regions, in the ground plane.
    bool IsOnSidewalk(const engine::Vec3& p, float margin = 0.3f) const;
    bool IsOnCrossing(const engine::Vec3& p, float margin = 0.3f) const;
    bool IsOnRoad(const engine::Vec3& p) const;  // the carriageway, crossings included

    // ---- agents ----
    // Cars and pedestrians register while live; the spatial grid is refreshed once per
    // physics step from the registered objects' current placement.
    void Register(const engine::Referable* key, engine::Entity& object, AgentKind kind, float radius, float halfLength);
    void Unregister(const engine::Referable* key);
    // Agents near a point (radius `range`), from this step's snapshot.
    void Near(const engine::Vec3& p, float range, std::vector<const AgentState*>& out) const;
    const std::vector<AgentState>& Agents() const;
    std::size_t CarCount() const;
    std::size_t PedestrianCount() const;
    // Refreshes the snapshot if a physics step happened since the last one.
    void Refresh() const;

    // The bounding box of everything built (ground plane), for spawning and the grid.
    engine::Vec3 BoundsMin() const { return boundsMin_; }
    engine::Vec3 BoundsMax() const { return boundsMax_; }

private:
    struct Registered {
        const engine::Referable* key;
        engine::Ref<engine::Entity> object;
        AgentKind kind;
        float radius, halfLength;
        mutable vehicle::SiblingCache<engine::Body> body{};  // the object's, for its speed
    };
    struct SignalHead {
        int node, approach;
        engine::Ref<engine::MeshDrawer> lamps[3];  // red, amber, green
        int shown = -1;
    };
    struct Reservation {
        const engine::Referable* who;
        double since;
    };

    void ExpandGrid(std::vector<RoadNode>& n, std::vector<Road>& r) const;
    void BuildGraph(const std::vector<RoadNode>& n, const std::vector<Road>& r);
    void BuildLanes();
    void BuildConnectors();
    void BuildSidewalks();
    void BuildScenery();
    void BuildBlocks(engine::Entity* root);
    void UpdateSignals();
    void RefreshNow() const;
    // Which roads, intersections and walkways lie near each cell of a coarse grid, so the
    // region tests look at a handful instead of the whole city.
    void BuildRegionIndex();
    const std::vector<int>* CellList(const std::vector<std::vector<int>>& lists, const engine::Vec3& p) const;
    engine::Vec3 NodePos(int node) const { return nodeInfo_[static_cast<std::size_t>(node)].position; }
    float HalfWidth(int road) const;

    bool built_ = false;
    std::vector<Road> builtRoads_;
    std::vector<Lane> lanes_;
    std::vector<int> roadLanes_;
    std::vector<NodeInfo> nodeInfo_;
    std::vector<std::vector<int>> roadLanesOf_;  // per road: its lanes (both directions)
    std::vector<WalkPoint> walkPoints_;
    std::vector<WalkEdge> walkEdges_;
    std::vector<std::vector<Reservation>> reservations_;  // per lane (connectors only)
    std::vector<SignalHead> heads_;
    engine::Ref<engine::Entity> scenery_;
    engine::Vec3 boundsMin_{0, 0, 0}, boundsMax_{0, 0, 0};
    float regionCell_ = 20;
    int regionX_ = 0, regionZ_ = 0;
    std::vector<std::vector<int>> roadsIn_, nodesIn_, walksIn_;

    // Agents and their grid.
    std::vector<Registered> registered_;
    mutable std::vector<AgentState> agents_;
    mutable std::vector<int> cellStart_, cellItems_;
    mutable int cellsX_ = 0, cellsZ_ = 0;
    mutable float cellSize_ = 8;
    mutable engine::Vec3 gridOrigin_{0, 0, 0};
    mutable std::uint64_t stamp_ = ~std::uint64_t(0);
    mutable std::vector<engine::Ref<engine::Entity>> tagged_;
    mutable const engine::PhysicsWorld* physics_ = nullptr;  // the engine's, once there is one
    mutable double taggedAt_ = -1e9;
};

}  // namespace traffic
