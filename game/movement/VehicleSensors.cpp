#include "game/movement/VehicleSensors.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/SetCarsinParking.h"
#include "game/shell/Show.h"
#include "packages/bike/BikeController.h"

namespace game {

QW_COMPONENT(BikeSensor) {
    type.Field("bike", &BikeSensor::bike).Field("gameplayManager", &BikeSensor::gameplayManager);
}

QW_COMPONENT(CarName) { type.Field("name", &CarName::name); }

namespace {

// A new bike links its mounting sensor to itself. The bike controller writes the "Assign
// player trigger to" line itself when it has no player trigger, so that case needs nothing
// here. Subscribed once for the whole process.
[[maybe_unused]] const bool kBikeHookInstalled = [] {
    bike::BikeController::Created().Add([](bike::BikeController& controller) {
        engine::GameObject* trigger = controller.playerTrigger.Get();
        if (!trigger) return;
        if (auto* sensor = trigger->GetComponent<BikeSensor>()) sensor->bike = &controller.gameObject();
    });
    return true;
}();


}  // namespace

void BikeSensor::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (o.CompareTag("Player")) {
        if (!gameplayManager)
            if (auto* handler = o.GetComponent<PlayerEventHandler>()) gameplayManager = handler->manager;
        GameplayManager* gm = gameplayManager.Get();
        if (!gm) return;
        if (HudMenuEventListener* hud = gm->hud.Get()) SetActive(hud->bikeEnterBtn, true);
        gm->playerBike = bike;
        return;
    }
    if (o.CompareTag("CarPoint")) {
        // Only a bike the player has come to (and so brought here) is delivered.
        GameplayManager* gm = gameplayManager.Get();
        if (!gm) return;
        engine::GameObject* b = bike.Get();
        gm->PutPlayerOutOfBike();
        if (b) gm->reachedAtPoint(b->tag);
        if (HudMenuEventListener* hud = gm->hud.Get()) {
            SetActive(hud->bikeControls, false);
            SetActive(hud->bikeExitBtn, false);
        }
        if (!b) return;
        if (auto* body = b->GetComponent<engine::Rigidbody>()) body->constraints = engine::RigidbodyConstraints::FreezeAll;
        // The mounting zone goes, so the delivered bike can no longer be taken.
        auto* controller = b->GetComponent<bike::BikeController>();
        if (controller && controller->playerTrigger)
            controller->playerTrigger->SetActive(false);
        else
            gameObject().SetActive(false);
    }
}

void BikeSensor::OnTriggerExit(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    GameplayManager* gm = gameplayManager.Get();
    if (!gm) return;
    if (HudMenuEventListener* hud = gm->hud.Get()) SetActive(hud->bikeEnterBtn, false);
}

void CarName::OnTriggerEnter(engine::Collider& other) {
    if (UserPrefs::selectedLevel != 6 || !trig) return;
    engine::GameObject& point = other.gameObject();
    if (!point.CompareTag("CarPoint")) return;
    engine::Log::Info("This is Car");
    trig = false;
    // The routine runs on this car, so it stops with the car rather than with the lot.
    if (auto* lot = point.GetComponent<SetCarsinParking>()) StartRoutine(lot->SpwanCars(&gameObject()));
}

}  // namespace game
