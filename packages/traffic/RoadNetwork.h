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
//   - optional scenery: asphalt, markings, sidewalks and traffic lights, with a ground
//     collider under everything.
//
// It also keeps the traffic agents (cars, pedestrians, the player) in a grid refreshed
// once per physics step, which the AI asks for whatever is near a path.
//
// The lane graph and the region queries are this component's own; the other concerns
// have their own classes: SidewalkBuilder, SignalPlan, ConnectorReservations,
// StreetScenery and AgentGrid.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/traffic/AgentGrid.h"
#include "packages/traffic/ConnectorReservations.h"
#include "packages/traffic/Lane.h"
#include "packages/traffic/NodeInfo.h"
#include "packages/traffic/Road.h"
#include "packages/traffic/SidewalkBuilder.h"
#include "packages/traffic/SignalPlan.h"
#include "packages/traffic/StreetScenery.h"

namespace engine {
class Engine;
class Entity;
}  // namespace engine

namespace traffic {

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
    int geometryLayer = 0;     // layer of the ground collider it builds
    // The streets' look is built in pieces of this ground cell (x, z, metres), for a city
    // too big to draw whole from anywhere; zero: one piece.
    engine::Vec2 sceneryCell{0, 0};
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
    // The population density (0..1) of the road nearest `p` within `maxDistance`; 1 where
    // no road is near.
    float DensityAt(const engine::Vec3& p, float maxDistance = 150) const;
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
    // The roads as built (those the description got right), and their half widths.
    const std::vector<Road>& BuiltRoads() const { return builtRoads_; }
    float HalfWidth(int road) const;
    // The pieces of the streets' look (see StreetScenery).
    const std::vector<SceneryPiece>& SceneryPieces() const { return scenery_.Pieces(); }

private:
    void ExpandGrid(std::vector<RoadNode>& n, std::vector<Road>& r) const;
    void BuildGraph(const std::vector<RoadNode>& n, const std::vector<Road>& r);
    void BuildLanes();
    void BuildConnectors();
    // Which roads, intersections and walkways lie near each cell of a coarse grid, so the
    // region tests look at a handful instead of the whole city.
    void BuildRegionIndex();
    const std::vector<int>* CellList(const std::vector<std::vector<int>>& lists, const engine::Vec3& p) const;
    engine::Vec3 NodePos(int node) const { return nodeInfo_[static_cast<std::size_t>(node)].position; }
    SignalPlan Plan() const { return {greenTime, amberTime, allRedTime}; }

    bool built_ = false;
    std::vector<Road> builtRoads_;
    std::vector<Lane> lanes_;
    std::vector<int> roadLanes_;
    std::vector<NodeInfo> nodeInfo_;
    std::vector<std::vector<int>> roadLanesOf_;  // per road: its lanes (both directions)
    std::vector<WalkPoint> walkPoints_;
    std::vector<WalkEdge> walkEdges_;
    ConnectorReservations reservations_;
    StreetScenery scenery_;
    engine::Vec3 boundsMin_{0, 0, 0}, boundsMax_{0, 0, 0};
    float regionCell_ = 20;
    int regionX_ = 0, regionZ_ = 0;
    std::vector<std::vector<int>> roadsIn_, nodesIn_, walksIn_;

    AgentGrid agents_;
};

}  // namespace traffic
