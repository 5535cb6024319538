#include "game/vehicles/BikeSensor.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Body.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/Show.h"
#include "packages/bike/BikeController.h"

namespace game {

QW_COMPONENT(BikeSensor) {
    type.Field("bike", &BikeSensor::bike).Field("gameplayManager", &BikeSensor::gameplayManager);
}

namespace {

// A new bike links its mounting sensor to itself. The bike controller writes the "Assign
// player trigger to" line itself when it has no player trigger, so that case needs nothing
// here. Subscribed once for the whole process.
[[maybe_unused]] const bool kBikeHookInstalled = [] {
    bike::BikeController::Created().Add([](bike::BikeController& controller) {
        engine::Entity* trigger = controller.playerTrigger.Get();
        if (!trigger) return;
        if (auto* sensor = trigger->Get<BikeSensor>()) sensor->bike = &controller.entity();
    });
    return true;
}();

}  // namespace

void BikeSensor::OnZoneEnter(engine::Collider& other) {
    engine::Entity& o = other.entity();
    if (o.HasTag("Player")) {
        if (!gameplayManager)
            if (auto* handler = o.Get<PlayerEventHandler>()) gameplayManager = handler->manager;
        GameplayManager* gm = gameplayManager.Get();
        if (!gm) return;
        if (HudMenuEventListener* hud = gm->hud.Get()) SetLive(hud->bikeEnterBtn, true);
        gm->playerBike = bike;
        return;
    }
    if (o.HasTag("CarPoint")) {
        // Only a bike the player has come to (and so brought here) is delivered.
        GameplayManager* gm = gameplayManager.Get();
        if (!gm) return;
        engine::Entity* b = bike.Get();
        gm->PutPlayerOutOfBike();
        if (b) gm->reachedAtPoint(b->tag);
        if (HudMenuEventListener* hud = gm->hud.Get()) {
            SetLive(hud->bikeControls, false);
            SetLive(hud->bikeExitBtn, false);
        }
        if (!b) return;
        if (auto* body = b->Get<engine::Body>()) body->locks = engine::AxisLocks::All;
        // The mounting zone goes, so the delivered bike can no longer be taken.
        auto* controller = b->Get<bike::BikeController>();
        if (controller && controller->playerTrigger)
            controller->playerTrigger->SetLive(false);
        else
            entity().SetLive(false);
    }
}

void BikeSensor::OnZoneExit(engine::Collider& other) {
    if (!other.entity().HasTag("Player")) return;
    GameplayManager* gm = gameplayManager.Get();
    if (!gm) return;
    if (HudMenuEventListener* hud = gm->hud.Get()) SetLive(hud->bikeEnterBtn, false);
}

}  // namespace game
