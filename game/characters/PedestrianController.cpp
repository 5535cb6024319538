/*
 * Carries the traffic AI's decisions to the animator and lets a player's hit interrupt them. The
 * AI's callbacks just store speed and direction; OnFrame passes them to Locomotion while allowWalk
 * holds. OnDamage and ForgetTarget flip allowWalk, and SyncTrafficWalking mirrors it into the AI.
 */
#include "game/characters/PedestrianController.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/characters/PedestrianBehaviour.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "packages/traffic/AgentAI.h"
#include "packages/traffic/PedestrianAI.h"

namespace game {

QW_COMPONENT(PedestrianController) {
    type.Field("animator", &PedestrianController::animator)
        .Field("target", &PedestrianController::target)
        .Field("manager", &PedestrianController::manager)
        .Field("allowWalk", &PedestrianController::allowWalk)
        .Field("pdbehaviour", &PedestrianController::pdbehaviour)
        .Field("speed", &PedestrianController::speed)
        .Field("direction", &PedestrianController::direction)
        .Field("anim", &PedestrianController::anim)
        .Field("body", &PedestrianController::body);
}

namespace {
constexpr engine::AxisLocks kUpright = engine::AxisLocks::Rotate;
}  // namespace

void PedestrianController::OnFirstRun() {
    body = Get<engine::Body>();
    animator = Get<engine::Animator>();
    anim = animator;
    locomotion = std::make_unique<Locomotion>(animator.Get());
    if (auto* ai = Get<traffic::AgentAI>()) {
        ai_ = ai;
        updateToken_ = ai->AddUpdateCallback(
            [this](float steering, float brake, float throttle, bool upsideDown) {
                OnAIUpdate(steering, brake, throttle, upsideDown);
            },
            this);
        speedToken_ = ai->AddSpeedCallback([this](float& v) { UpdateSpeed(v); }, this);
    }
    pdbehaviour = Get<PedestrianBehaviour>();
}

void PedestrianController::OnDestroyed() {
    // The callbacks skip a destroyed owner by themselves; removing them keeps the AI's
    // list short when a pedestrian goes while its AI stays.
    if (auto* ai = dynamic_cast<traffic::AgentAI*>(ai_.Get())) {
        ai->RemoveCallback(updateToken_);
        ai->RemoveCallback(speedToken_);
    }
    updateToken_ = speedToken_ = 0;
}

void PedestrianController::OnAIUpdate(float steering, float brake, float throttle, bool /*isUpSideDown*/) {
    // Braking harder than the throttle gives 0, not a backward pace: throttle 0.8 with brake 0.3
    // gives 0.5, and 0.2 with 0.6 gives 0.
    speed = std::clamp(throttle - brake, 0.f, 1.f);
    direction = steering;
}

void PedestrianController::UpdateSpeed(float& carSpeed) {
    // Without a body the AI's own value stays as it was passed in.
    if (const engine::Body* rb = body.Get()) carSpeed = rb->velocity().z;
}

void PedestrianController::SyncTrafficWalking() {
    // ai_ holds a general component, so an AI that is not a PedestrianAI yields null here and has
    // no walking flag to keep in step.
    auto* ai = dynamic_cast<traffic::PedestrianAI*>(ai_.Get());
    if (!ai) return;
    if (!allowWalk) {
        if (ai->walking) ai->walking = false;
        heldAI_ = true;
    } else if (heldAI_) {
        // Given back once after a hold; otherwise the AI's flag is left alone.
        ai->walking = true;
        heldAI_ = false;
    }
}

void PedestrianController::OnFrame() {
    SyncTrafficWalking();
    if (!locomotion) return;
    if (animator && allowWalk) {
        if (engine::Body* rb = body.Get(); rb && rb->locks != kUpright) rb->locks = kUpright;
        // Steering 0.5 becomes 22.5.
        locomotion->Do(speed, direction * 45.f);
    } else {
        // speed and direction still hold the AI's last values, so the halt needs explicit zeros.
        locomotion->Do(0, 0);
    }
}

void PedestrianController::OnDamage(engine::Transform* player) {
    // Only the player's character makes the pedestrian turn on it, stop walking and count
    // as a target: a stray shot of an enemy (no PlayerEventHandler) just hurts it.
    PlayerEventHandler* handler = player ? player->GetObject().FindInParents<PlayerEventHandler>() : nullptr;
    if (handler) {
        // Filled before gotHit, so a behaviour that reads them there finds the attacker. Later
        // hits by others do not replace them.
        if (!target) target = &player->GetObject();
        if (!manager) manager = handler->manager;
    }
    // gotHit may end in this component's destruction, so no member is touched afterwards until
    // self is checked.
    engine::Ref<PedestrianController> self(this);
    if (PedestrianBehaviour* b = pdbehaviour.Get()) b->gotHit(1);
    if (!self) return;
    if (handler) {
        allowWalk = false;
        SyncTrafficWalking();
    }
}

// Emptying target matters for reuse, since OnDamage fills it only when it is empty.
void PedestrianController::ForgetTarget() {
    target = nullptr;
    manager = nullptr;
    allowWalk = true;
    SyncTrafficWalking();
}

}  // namespace game
