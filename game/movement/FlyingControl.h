#pragma once
// Jetpack thrust: sits on the flying control set, so it steps only while the jetpack is on.
// Thrust climbs along the hero's up axis; release sinks slowly; descend drops fast.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class Animator;
}

namespace game {

class GameplayManager;
class HudMenuEventListener;

class FlyingControl : public engine::Component {
public:
    bool thrust = false;
    engine::Ref<HudMenuEventListener> HUD;
    float thrustSpeed = 2;  // units per second added per second of thrust
    bool up = false;        // not moving forward on the last physics step
    engine::Ref<engine::Animator> playerAnim;

    void Start() override;
    void FixedUpdate() override;

    void ThrustButtonDown();
    void ThrustButtonUp();
    void DeclineButtonDown();
    void DeclineButtonUp();

    // "Forward Input" rounded to the nearest whole number, halves to even.
    static float RoundHalfToEven(float v);

private:
    engine::Ref<engine::GameObject> player;
    engine::Ref<GameplayManager> manager;
};

}  // namespace game
