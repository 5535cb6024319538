#pragma once
// Swings a walker's legs and arms with its walking speed: a cheap walk cycle for the
// traffic package's simple passers-by (the body's horizontal speed sets the pace). Far
// from the cameras and outside their view the limbs rest where they are until seen.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "packages/vehicle/SiblingCache.h"

namespace engine {
class Entity;
class Body;
}

namespace traffic {

class WalkCycle : public engine::Component {
public:
    engine::Ref<engine::Entity> leftLeg, rightLeg, leftArm, rightArm;
    float stride = 30;        // degrees of leg swing at walking pace
    float armSwing = 22;      // degrees
    float stepLength = 0.7f;  // metres per step
    float walkPace = 1.3f;    // m/s at which the swing is full

    float phase() const { return phase_; }
    void OnAfterFrame() override;

private:
    float phase_ = 0;
    vehicle::SiblingCache<engine::Body> body_;
};

}  // namespace traffic
