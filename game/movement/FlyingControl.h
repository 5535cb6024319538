#pragma once
// The jetpack's flight (switching the jetpack on and off is game/movement/Jetpack.h). This
// component sits on the flying control set, which the HUD puts up while the jetpack is on,
// so it steps only then: thrust climbs along the hero's up axis; release sinks slowly;
// descend drops fast. The burner roars at the hero while thrust is held.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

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
    std::shared_ptr<engine::AudioClip> thrustSound;
    float thrustVolume = 0.8f;
    bool burnerHeard() const { return burner_.Playing(); }

    void OnFirstRun() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnDormant() override;

    void ThrustButtonDown();
    void ThrustButtonUp();
    void DeclineButtonDown();
    void DeclineButtonUp();

    // "Forward Input" rounded to the nearest whole number, halves to even.
    static float RoundHalfToEven(float v);

    engine::Entity* Player() const { return player.Get(); }

private:
    // Takes the player (and its animator) from the mission controller while it has none.
    void FindPlayer();
    // The thrust key's presses and releases of this frame, read once per frame; applied
    // on the next physics step, so a frame without one loses no press or release.
    void ReadThrustKey();
    // The flying set itself switched off: the jetpack is off (hidden with the whole HUD
    // under a popup, the jetpack is still on).
    bool FlightOff() const { return !entity().liveSelf(); }
    // The character hidden in a car or on a bike (no collider, gravity off until it gets out).
    bool PlayerInVehicle() const;

    engine::Ref<engine::Entity> player;
    engine::Ref<GameplayManager> manager;
    std::vector<bool> pendingThrustKeys_;  // true: pressed, false: released, in order
    std::uint64_t keyFrameRead_ = ~std::uint64_t(0);
    bool thrustHeld_ = false;  // a thrust press (button or key) not yet let go
    engine::WorldSound burner_;
};

}  // namespace game
