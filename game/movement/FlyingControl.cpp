#include "game/movement/FlyingControl.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Body.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerManager.h"

namespace game {

namespace {

// Drag while hovering after a release (a slow sink) and after letting go of descend.
constexpr float kHoverDrag = 26.f;

engine::Body* BodyOf(engine::Entity* player) {
    return player ? player->Get<engine::Body>() : nullptr;
}

}  // namespace

float FlyingControl::RoundHalfToEven(float v) {
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return v;
    const float below = std::floor(v);
    const float rest = v - below;
    if (rest < 0.5f) return below;
    if (rest > 0.5f) return below + 1;
    // Exactly half way: the even neighbour.
    return std::fmod(below, 2.f) == 0 ? below : below + 1;
}

void FlyingControl::FindPlayer() {
    if (!manager && HUD) manager = HUD->manager.Get();
    if (!player && manager) {
        player = manager->player.Get();
        playerAnim = nullptr;
    }
    if (player && !playerAnim) playerAnim = player->Get<engine::Animator>();
}

void FlyingControl::OnFirstRun() {
    manager = HUD ? HUD->manager.Get() : nullptr;
    player = manager ? manager->player.Get() : nullptr;
    playerAnim = player ? player->Get<engine::Animator>() : nullptr;
}

void FlyingControl::OnPhysicsStep() {
    // The set may be shown before the level has spawned its player; take it once there.
    if (!player) FindPlayer();
    // `up` while the hero does not move forward; a character without an animator reads as
    // standing still, like a missing parameter does.
    const float forward = playerAnim ? playerAnim->GetFloat("Forward Input") : 0.f;
    up = RoundHalfToEven(forward) <= 0;
    // Thrust climbs along the hero's up axis.
    if (thrust)
        if (engine::Body* rb = BodyOf(player.Get()))
            rb->SetVelocity(rb->velocity() + player->transform().up() * thrustSpeed * GetEngine().FixedDeltaTime());
    // The thrust key, and the thrust button presses and releases since the last step.
    ReadThrustKey();
    std::vector<bool> keys;
    keys.swap(pendingThrustKeys_);
    for (bool pressed : keys) pressed ? ThrustButtonDown() : ThrustButtonUp();
    if (thrust && player && thrustSound)
        burner_.Hold(thrustSound, player->transform().position() + engine::Vec3(0, 1.2f, 0), thrustVolume);
    else
        burner_.Stop();
}

void FlyingControl::OnFrame() {
    // A frame without a physics step keeps its presses for the next step.
    ReadThrustKey();
}

void FlyingControl::OnDormant() {
    burner_.Stop();
    // Presses made while the set was shown do not fire when it is shown again.
    pendingThrustKeys_.clear();
    if (!thrustHeld_) return;
    // A thrust held while the set goes away would never see its release here (the U key is
    // read only while the set steps), leaving the hero thrusting or hovering.
    if (!FlightOff()) {
        // Hidden with the HUD under a popup: let go, as the on-screen button is let go.
        ThrustButtonUp();
        return;
    }
    // The jetpack went off with thrust held: the thrust ends with it and gravity comes back,
    // but the jetpack-off drag stays. A character hidden in a vehicle keeps gravity off (it
    // has no collider; getting out gives gravity back).
    thrust = false;
    thrustHeld_ = false;
    if (!PlayerInVehicle())
        if (engine::Body* rb = BodyOf(player.Get())) rb->useGravity = true;
}

bool FlyingControl::PlayerInVehicle() const {
    const PlayerManager* players = manager ? manager->playerManager.Get() : nullptr;
    return players && players->isPlayerInCar;
}

void FlyingControl::ReadThrustKey() {
    const std::uint64_t frame = GetEngine().FrameCount();
    if (frame == keyFrameRead_) return;
    keyFrameRead_ = frame;
    const engine::Input* input = engine::Input::Get();
    if (!input) return;
    const bool pressed = input->GetKeyDown(SDLK_u);
    const bool released = input->GetKeyUp(SDLK_u);
    // Both in one frame is a release followed by a new press (the input splits a press
    // and its release over two frames).
    if (released) pendingThrustKeys_.push_back(false);
    if (pressed) pendingThrustKeys_.push_back(true);
}

void FlyingControl::ThrustButtonDown() {
    if (FlightOff()) return;
    thrustHeld_ = true;
    if (up) thrust = true;
    if (engine::Body* rb = BodyOf(player.Get())) {
        rb->useGravity = false;
        rb->drag = 0;
    }
}

void FlyingControl::ThrustButtonUp() {
    thrust = false;
    thrustHeld_ = false;
    // A release the UI delivers after the jetpack went off: flight already let go, and the
    // hero on foot (or hidden in a car) keeps the jetpack-off drag and its gravity.
    if (FlightOff()) return;
    if (engine::Body* rb = BodyOf(player.Get())) {
        rb->useGravity = true;
        // Letting go of thrust always sinks slowly, descend held or not: the drop needs a
        // fresh press of descend.
        rb->drag = kHoverDrag;
    }
}

void FlyingControl::DeclineButtonDown() {
    if (FlightOff()) return;
    if (engine::Body* rb = BodyOf(player.Get())) rb->drag = 0;
}

void FlyingControl::DeclineButtonUp() {
    if (FlightOff()) return;  // as for the thrust: no flight drag on the hero on foot
    if (engine::Body* rb = BodyOf(player.Get())) rb->drag = kHoverDrag;
}

QW_COMPONENT(FlyingControl) {
    type.Field("thrust", &FlyingControl::thrust)
        .Field("HUD", &FlyingControl::HUD)
        .Field("thrustSpeed", &FlyingControl::thrustSpeed)
        .Field("up", &FlyingControl::up)
        .Field("playerAnim", &FlyingControl::playerAnim)
        .Field("thrustSound", &FlyingControl::thrustSound)
        .Field("thrustVolume", &FlyingControl::thrustVolume)
        .Op("ThrustButtonDown", &FlyingControl::ThrustButtonDown)
        .Op("ThrustButtonUp", &FlyingControl::ThrustButtonUp)
        .Op("DeclineButtonDown", &FlyingControl::DeclineButtonDown)
        .Op("DeclineButtonUp", &FlyingControl::DeclineButtonUp);
}

}  // namespace game
