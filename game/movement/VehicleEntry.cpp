#include "game/movement/VehicleEntry.h"

#include "engine/core/Entity.h"
#include "engine/physics/Physics.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerManager.h"
#include "game/movement/CameraSwitch.h"
#include "game/movement/Jetpack.h"
#include "game/shell/Show.h"
#include "game/vehicles/CarEventListener.h"
#include "packages/bike/BikeCamera.h"
#include "packages/bike/BikeController.h"
#include "packages/vehicle/VehicleController.h"

namespace game {
namespace {

// The character is put down this far along world x from the vehicle it leaves (another
// side when that one is walled off).
constexpr float kCarExitOffset = 4.f;
constexpr float kBikeExitOffset = 2.f;
// A wall closer than this beyond the exit spot keeps the hero from it (his half-width).
constexpr float kExitClearance = 0.5f;
// The height the way out is looked along: above curbs and kerbs, below a car's roof.
constexpr float kExitLookHeight = 1.f;
// Bike camera follow distances while riding and after dismounting.
constexpr float kBikeCamRideDistance = 4.1f;
constexpr float kBikeCamRestDistance = 6.8f;

bool PartOf(const engine::Entity* o, const engine::Entity& vehicle) {
    for (; o; o = o->transform().Parent())
        if (o == &vehicle) return true;
    return false;
}

// Whether something solid other than the vehicle stands between it and `offset` along
// `side` (buildings are hollow shells, so an overlap test at the spot could miss being
// inside one; the way there crosses its wall).
bool ExitBlocked(const engine::Entity& vehicle, const engine::Vec3& side, float offset) {
    const engine::Vec3 from = vehicle.transform().position() + engine::Vec3(0, kExitLookHeight, 0);
    for (const engine::RayHit& hit : engine::Physics::CastRayAll(from, side, offset + kExitClearance))
        if (!PartOf(hit.entity(), vehicle)) return true;
    return false;
}

// Where the hero is put down beside a vehicle: `offset` along world x, unless that way is
// walled off (a car parked against a building would put him inside it); then the first
// free one of -x, +z and -z; with none free, +x all the same.
engine::Vec3 ExitSpot(const engine::Entity& vehicle, float offset) {
    const engine::Vec3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    const engine::Vec3 at = vehicle.transform().position();
    for (const engine::Vec3& side : sides)
        if (!ExitBlocked(vehicle, side, offset)) return at + side * offset;
    return at + sides[0] * offset;
}

}  // namespace

void GetIntoCar(GameplayManager& gm) {
    if (!gm.playerVehicle) return;
    GameplayManager::mode = 2;
    gm.EnablePlayerInput(false);
    if (auto* car = gm.playerVehicle->Get<CarEventListener>()) car->PlayerEnteredCar();
    gm.enableArrow();
    gm.gotItem("Vehicle");
    if (gm.playerManager) gm.playerManager->PutPlayerInCar();
    engine::Entity* car = gm.playerVehicle.Get();  // read again: the steps above may drop it
    ChangeCameraStatus(gm.mainCam.Get(), car ? &car->transform() : nullptr, false, false);
    if (HudMenuEventListener* hud = gm.hud.Get()) {
        hud->ChangeControls(false, car ? car->Get<vehicle::VehicleController>() : nullptr);
        hud->OnClickStopJetPack();
        SetLive(hud->jetPackOn, false);
        SetLive(hud->jetPackOff, false);
    }
}

void GetOutOfCar(GameplayManager& gm) {
    GameplayManager::mode = 0;
    if (gm.playerVehicle)
        if (auto* car = gm.playerVehicle->Get<CarEventListener>()) car->PlayerLeftCar();
    gm.disableArrow();
    ChangeCameraStatus(gm.mainCam.Get(), gm.player ? &gm.player->transform() : nullptr, true, false);
    if (HudMenuEventListener* hud = gm.hud.Get()) {
        SetLive(hud->carEnterBtn, false);
        hud->ChangeControls(true, nullptr);
    }
    if (engine::Entity* car = gm.playerVehicle.Get()) {
        const engine::Vec3 pos = ExitSpot(*car, kCarExitOffset);
        const engine::Quat rot = car->transform().rotation();
        if (gm.playerManager) gm.playerManager->PutPlayerOutOfCar(pos, rot);
        gm.playerVehicle = nullptr;
    }
    gm.EnablePlayerInput(true);
    if (HudMenuEventListener* hud = gm.hud.Get()) SetLive(hud->jetPackOn, true);
}

void MountBike(GameplayManager& gm) {
    if (!gm.playerBike) return;
    GameplayManager::mode = 1;
    gm.EnablePlayerInput(false);
    if (gm.mainCam)
        if (auto* bikeCam = gm.mainCam->Get<bike::BikeCamera>()) {
            bikeCam->SetEnabled(true);
            bikeCam->followDistance = kBikeCamRideDistance;
            bikeCam->target = gm.playerBike;
        }
    ChangeCameraStatus(gm.mainCam.Get(), &gm.playerBike->transform(), false, true);
    if (HudMenuEventListener* hud = gm.hud.Get()) {
        // Mounting in flight lands the jetpack first, as getting into a car does: left on,
        // its thrust would lift the hidden hero away from the bike, and the flying set
        // would stay up beside the bike's.
        if (JetpackSwitchedOn(gm)) hud->OnClickStopJetPack();
        hud->SetMobileControlImages(false);
        SetLive(hud->jetPackOn, false);
    }
    gm.enableArrow();
    if (gm.playerBike)
        if (auto* ride = gm.playerBike->Get<bike::BikeController>()) {
            ride->SetEnabled(true);
            ride->SetRidden(true);
            ride->activeControl = true;
        }
    if (gm.playerManager) gm.playerManager->PutPlayerInCar();
}

void DismountBike(GameplayManager& gm) {
    GameplayManager::mode = 0;
    gm.disableArrow();
    if (gm.mainCam)
        if (auto* bikeCam = gm.mainCam->Get<bike::BikeCamera>()) {
            bikeCam->SetEnabled(false);
            bikeCam->followDistance = kBikeCamRestDistance;
            bikeCam->target = nullptr;
        }
    if (engine::Entity* b = gm.playerBike.Get()) {
        const engine::Vec3 pos = ExitSpot(*b, kBikeExitOffset);
        const engine::Quat rot = b->transform().rotation();
        if (gm.playerManager) gm.playerManager->PutPlayerOutOfCar(pos, rot);
    }
    gm.EnablePlayerInput(true);
    ChangeCameraStatus(gm.mainCam.Get(), gm.player ? &gm.player->transform() : nullptr, true, true);
    if (HudMenuEventListener* hud = gm.hud.Get()) {
        hud->SetMobileControlImages(true);
        SetLive(hud->jetPackOn, true);
    }
    if (gm.playerBike)
        if (auto* ride = gm.playerBike->Get<bike::BikeController>()) {
            ride->SetRidden(false);
            ride->SetEnabled(false);
            ride->activeControl = false;
        }
    gm.playerVehicle = nullptr;
    gm.playerBike = nullptr;
}

}  // namespace game
