#pragma once
// A car's route through the road network: the lane it is on, how far along, and the
// lanes it will take next (picked at random where the road forks, from the engine's
// seeded random source, so runs repeat). The AI follows the route's centre line.
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace traffic {

class RoadNetwork;
struct Lane;

class TrafficNavigation : public engine::Component {
public:
    engine::Ref<RoadNetwork> network;  // empty: the scene's network
    int plannedLanes = 4;              // lanes kept planned ahead
    // Forced turns for the coming intersections, in order (0 straight, 1 left, 2 right);
    // used before picking at random. For tests and scripted scenes.
    std::vector<int> turns;

    // Puts the car on `lane` at `distance` along it (the car itself is not moved).
    bool Place(int lane, float distance);
    // Finds the lane under the car (heading the car's way); false when none is near.
    bool Attach();
    // Moves the progress to the car's position (called by the AI every step).
    void Advance(const engine::Vec3& position);

    bool HasRoute() const { return !route_.empty(); }
    int CurrentLane() const { return route_.empty() ? -1 : route_.front(); }
    float Distance() const { return along_; }
    float Offset() const { return offset_; }  // how far the car is from its lane's centre line
    const std::deque<int>& Route() const { return route_; }
    // The route's centre line `ahead` metres beyond the car's progress.
    engine::Vec3 PointAhead(float ahead) const;
    engine::Vec3 DirectionAhead(float ahead) const;
    // `count` points of the route's centre line, `step` metres apart from the car's
    // progress on (one walk along the lanes instead of one per point).
    void SamplePath(float step, int count, engine::Vec3* out) const;
    // Route lane `index` (0 = current) and the distance from the car's progress to its
    // start; false past the planned route.
    bool LaneAhead(std::size_t index, int& lane, float& startsIn) const;
    RoadNetwork* Network();

    void OnLive() override;

private:
    void Extend();
    const Lane* At(std::size_t i) const;

    std::deque<int> route_;
    float along_ = 0;
    float offset_ = 0;
    std::size_t turnsUsed_ = 0;
    double lastLookup_ = -1e9;
};

}  // namespace traffic
