#pragma once
// The traffic AI of a car. Every physics step it:
//   1. follows its route's centre line (steering towards a point ahead, farther when fast);
//   2. keeps to the lane's speed limit (its own share of it), slowing before turns;
//   3. keeps its distance to whatever is in its path: cars, the player, pedestrians on
//      the road, anything solid ahead (an intelligent-driver rule: a gap that grows
//      with speed, gentle braking where there is room, hard braking where there is not);
//   4. stops at red (and at amber when it can), stops and yields at intersections
//      without lights where its road is minor, and only enters an intersection when no
//      car holds a path that crosses its own and there is room beyond;
//   5. tells its car and the update callbacks the steering, brake and throttle;
//   6. sounds the horn when the player keeps it standing: after `hornDelay` seconds held
//      up, then again every `hornRepeat` seconds while it lasts.
#include "packages/traffic/AgentAI.h"

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "packages/traffic/RoadNetwork.h"

namespace traffic {

class TrafficCar;
class TrafficNavigation;

class TrafficAI : public AgentAI {
public:
    float speedFactor = 1;     // share of the speed limit this driver likes
    float maxSpeed = 0;        // m/s; 0: no limit of its own
    float minGap = 2.5f;       // metres left to a standing car ahead
    float timeGap = 1.2f;      // seconds kept to a moving car ahead
    float acceleration = 2.2f; // m/s² it likes to pull away with
    float comfortBraking = 3.0f;
    float maxBraking = 7.5f;
    float wheelBase = 2.7f;
    float halfLength = 2.2f;   // of the car, metres
    float halfWidth = 0.95f;
    int obstacleLayers = -1;   // layers of solid things it looks out for
    std::shared_ptr<engine::AudioClip> hornSound;
    float hornDelay = 1.5f;
    float hornRepeat = 5.f;
    int horns = 0;             // times it sounded the horn

    enum class Reason { None = 0, Signal = 1, Yield = 2, Car = 3, Pedestrian = 4, Player = 5, Obstacle = 6, Lost = 7 };
    // Why it is slowing down or standing, for tests and debugging.
    Reason reason() const { return reason_; }
    float obstacleGap() const { return obstacleGap_; }
    int heldConnector() const { return held_; }

    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;

private:
    struct Brake {
        float accel;
        Reason why;
    };
    bool DecideEntry(TrafficNavigation& nav, float v, float gapToLine);
    bool MajorTrafficComing(int node) const;
    bool RoomBeyond(int connector) const;

    Reason reason_ = Reason::None;
    float obstacleGap_ = -1;
    int held_ = -1;          // connector reserved (entering or in it)
    bool stoppedAtLine_ = false;
    int probeCountdown_ = 0;
    float probeGap_ = -1;
    float lostTimer_ = 0;
    float heldUpTimer_ = 0;
    void Honk(float dt, float v);
    std::vector<const AgentState*> scratch_;  // agents near the path, kept to spare allocations
    vehicle::SiblingCache<TrafficNavigation> nav_;
    vehicle::SiblingCache<TrafficCar> car_;
};

}  // namespace traffic
