/*
 * Switches flight by writing fixed values to the player's body, his speed change and the HUD. No
 * separate flag is kept: whether the jetpack is on is read back from its object being live. Off
 * writes its own constants instead of restoring saved ones, so a change to the normal mass or
 * speed values must be repeated there.
 */
#include "game/movement/Jetpack.h"

#include "engine/core/Entity.h"
#include "engine/physics/Body.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/Show.h"
#include "packages/character/CharacterController.h"
#include "packages/character/SpeedChange.h"

namespace game {

void SwitchJetpackOn(GameplayManager& gm) {
    engine::Entity* player = gm.player.Get();
    if (!player) return;
    PlayerEventHandler* events = gm.PlayerEvents();
    if (auto* body = player->Get<engine::Body>()) body->mass = 0.1f;
    if (HudMenuEventListener* hud = gm.hud.Get()) hud->FlyingSwitchControls(true);
    if (events && events->speedChange) {
        events->speedChange->speedChangeMultiplier = 7;
        events->speedChange->maxSpeedChangeValue = 7;
    }
    // The vertical part is zero; climbing comes from FlyingControl's thrust.
    if (auto* controller = player->Get<character::CharacterController>())
        controller->airSpeed = engine::Vec3(0.25f, 0, 0.25f);
    if (events) SetLive(events->jetpack, true);
}

// Without an event handler or a jetpack object the answer is false.
bool JetpackSwitchedOn(const GameplayManager& gm) {
    PlayerEventHandler* events = gm.PlayerEvents();
    return events && events->jetpack && events->jetpack->liveSelf();
}

void SwitchJetpackOff(GameplayManager& gm) {
    engine::Entity* player = gm.player.Get();
    if (!player) return;
    PlayerEventHandler* events = gm.PlayerEvents();
    if (auto* body = player->Get<engine::Body>()) {
        body->mass = 1;
        // Clears the hover drag FlyingControl sets on release, which would otherwise keep slowing
        // the hero on foot.
        body->drag = 0;
    }
    if (HudMenuEventListener* hud = gm.hud.Get()) hud->FlyingSwitchControls(false);
    if (events && events->speedChange) {
        events->speedChange->speedChangeMultiplier = 4;
        events->speedChange->maxSpeedChangeValue = 4;
    }
    if (events) SetLive(events->jetpack, false);
}

}  // namespace game
