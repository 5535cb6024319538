/*
 * Hands one camera entity over between the on-foot rig and a vehicle camera by enabling and
 * disabling components on it.
 */
#include "game/movement/CameraSwitch.h"

#include "engine/core/Entity.h"
#include "game/movement/VehicleCamera.h"
#include "packages/bike/BikeCamera.h"
#include "packages/character/CameraController.h"
#include "packages/character/CameraHandler.h"
#include "packages/character/CameraMonitor.h"

namespace game {
namespace {

template <class T>
void EnableIfAny(T* c, bool on) {
    if (c) c->SetEnabled(on);
}

}  // namespace

void ChangeCameraStatus(engine::Entity* cam, engine::Transform* target, bool isPlayer, bool isBike) {
    if (!cam) return;
    auto* handler = cam->Get<character::CameraHandler>();
    auto* controller = cam->Get<character::CameraController>();
    auto* monitor = cam->Get<character::CameraMonitor>();
    auto* bikeCam = cam->Get<bike::BikeCamera>();
    auto* carCam = cam->Get<VehicleCamera>();
    if (isPlayer) {
        // Only the vehicle camera named by isBike is switched off, so getting out must pass the
        // same isBike as getting in; otherwise that camera stays enabled beside the rig.
        if (isBike) EnableIfAny(bikeCam, false);
        else EnableIfAny(carCam, false);
        EnableIfAny(handler, true);
        EnableIfAny(controller, true);
        EnableIfAny(monitor, true);
    } else {
        EnableIfAny(handler, false);
        EnableIfAny(controller, false);
        EnableIfAny(monitor, false);
        if (isBike) {
            EnableIfAny(bikeCam, true);
        } else if (carCam) {
            // Aimed before it is enabled, so it does not start on an earlier car; a null target
            // clears the aim.
            carCam->target = target ? &target->GetObject() : nullptr;
            carCam->SetEnabled(true);
        }
    }
}

}  // namespace game
