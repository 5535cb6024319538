#pragma once
// Feeds the character's animator from its motion every frame: "Forward Input" and
// "Horizontal Input" (the velocity along and across the heading, in walks: 1 is a walk,
// 4 a run), "Speed" (ground speed in m/s), "Vertical Speed", "Yaw", and the bools
// "Grounded", "Moving" and "Aiming". The motion is the rigid body's velocity, or the
// transform's own movement when something moves the character by hand (whichever is
// larger), so a character walked by game code animates as well as one walked by physics.
// The animator's controller turns these into the locomotion, jump and fall states.
#include "engine/core/Component.h"

namespace engine {
class Animator;
class Body;
}  // namespace engine
#include "engine/core/Math.h"

namespace character {

class CharacterController;
class Inventory;

class AnimatorMonitor : public engine::Component {
public:
    float dampTime = 0.1f;     // damping of the float parameters
    float walkSpeed = 0;       // m/s that reads as 1; 0: the controller's moveSpeed
    float fallDelay = 0.2f;    // airborne this long before "Grounded" goes false

    // The values written last frame (tests read these).
    float forwardInput = 0;
    float horizontalInput = 0;
    float speed = 0;

    void OnLive() override;
    void OnFrame() override;

private:
    engine::Ref<engine::Animator> animator_;
    engine::Ref<CharacterController> controller_;
    engine::Ref<engine::Body> body_;
    engine::Ref<Inventory> inventory_;
    engine::Vec3 lastPosition_{0, 0, 0};
    bool havePosition_ = false;
};

}  // namespace character
