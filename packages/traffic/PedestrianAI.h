#pragma once
// The traffic AI of a pedestrian: walks the sidewalk network from point to point, keeps
// a little to one side of the walkway's centre (each pedestrian its own way), turns at
// corners, now and then crosses a road at a zebra crossing — at lights only while the
// crossed road has red long enough, elsewhere when no car is close — and slows behind
// someone walking just ahead.
//
// Every step it reports steering (-1..1, the turn it wants), brake (1 while waiting),
// throttle (its walking pace, 0..1) and whether it lies upside down to the update
// callbacks, and moves its body itself at `walkSpeed` × throttle (through the rigid body's
// velocity, or the transform when it has none) unless `moveBody` is off. With `walking`
// cleared it stands still and reports a full brake.
#include <vector>

#include "packages/traffic/AgentAI.h"

#include "engine/core/Math.h"

namespace traffic {

struct AgentState;

class PedestrianAI : public AgentAI {
public:
    float walkSpeed = 1.3f;      // m/s at full throttle
    float turnSpeed = 300;       // degrees per second
    float crossChance = 0.35f;   // share of choices at a corner that cross the road
    float sideOffset = 0.3f;     // metres to the right of the walkway's centre
    float radius = 0.35f;
    bool walking = true;
    bool moveBody = true;

    // Puts the pedestrian on edge `edge` of the sidewalk network, `t` (0..1) of the way
    // from its a end to its b end, walking towards b (or a); moves the object there.
    // False for a bad edge.
    bool Place(int edge, float t, bool towardsB);
    int CurrentEdge() const { return edge_; }
    int TargetPoint() const { return toPoint_; }
    bool IsWaiting() const { return waiting_; }
    bool IsCrossing() const;

    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;

private:
    bool AttachNearest();
    void ChooseNext();
    engine::Vec3 TargetPosition() const;

    int edge_ = -1;
    int toPoint_ = -1;
    int pendingEdge_ = -1;  // chosen at the last point, waiting to be walked
    bool waiting_ = false;
    std::vector<const AgentState*> scratch_;  // walkers just ahead, kept to spare allocations
};

}  // namespace traffic
