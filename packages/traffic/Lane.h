#pragma once
// One lane of the street network: a polyline drivers follow, either along a road (ending
// at the stop line before the next intersection) or through an intersection (a connector
// from one road lane to another).
#include <vector>

#include "engine/core/Math.h"

namespace traffic {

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

    // Fills `cumulative` and `length` from `points`.
    void Measure();
    engine::Vec3 PointAt(float distance) const;
    engine::Vec3 DirectionAt(float distance) const;
    // Distance along the lane of the point nearest `p` (in the ground plane), and how far
    // from the lane `p` is.
    float Project(const engine::Vec3& p, float* offset = nullptr) const;
};

}  // namespace traffic
