#pragma once
// Sits on every pedestrian: turns the traffic AI's walking decisions into animator
// parameters, and receives the player's weapon hits. The first hit stops the traffic AI
// from walking the pedestrian; its PedestrianBehaviour then chases, flees or just stands,
// until the target is lost and walking resumes.
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/physics/Body.h"
#include "packages/vehicle/CallbackList.h"
#include "game/characters/Locomotion.h"
#include "game/gameplay/GameplayManager.h"

namespace game {

class PedestrianBehaviour;

class PedestrianController : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Entity> target;      // the first player character that hit it
    engine::Ref<GameplayManager> manager;        // from that player's PlayerEventHandler
    bool allowWalk = true;                       // walking under traffic control
    engine::Ref<PedestrianBehaviour> pdbehaviour;
    float speed = 0;                             // last walking pace from the traffic AI, 0..1
    float direction = 0;                         // last steering value from the traffic AI
    engine::Ref<engine::Animator> anim;          // the same animator; the behaviour's calls go here
    std::unique_ptr<Locomotion> locomotion;      // made when the component starts
    engine::Ref<engine::Body> body;

    void OnFirstRun() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // A weapon hit by the character whose transform is `player` (may be null: a weapon
    // without an owner).
    void OnDamage(engine::Transform* player);
    // The traffic AI's callbacks.
    void OnAIUpdate(float steering, float brake, float throttle, bool isUpSideDown);
    void UpdateSpeed(float& carSpeed);

    // Back to a fresh passer-by (a dead pedestrian the spawner's pool hands out again).
    void ForgetTarget();

private:
    // Keeps the traffic AI's own walking in step with `allowWalk`: while it is false the
    // AI must not move the body, and it gets its walking back when `allowWalk` returns.
    void SyncTrafficWalking();

    vehicle::CallbackToken updateToken_ = 0;
    vehicle::CallbackToken speedToken_ = 0;
    engine::Ref<engine::Component> ai_;
    bool heldAI_ = false;  // we switched the AI's walking off
};

}  // namespace game
