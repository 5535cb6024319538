#include "game/vehicles/CarEventListener.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/ui/UiImage.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/shell/Constants.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/PlayerSensor.h"
#include "packages/traffic/AntiRollBar.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"
#include "packages/traffic/TrafficWheel.h"
#include "packages/vehicle/TyreEffects.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace game {

namespace {
constexpr const char* kCarPointTag = "CarPoint";
}  // namespace

QW_COMPONENT(CarEventListener) {
    type.Field("carType", &CarEventListener::carType)
        .Field("sensor", &CarEventListener::sensor)
        .Field("isPlayerDriving", &CarEventListener::isPlayerDriving)
        .Field("TrafficWheels", &CarEventListener::TrafficWheels)
        .Field("enterSound", &CarEventListener::enterSound)
        .Field("exitSound", &CarEventListener::exitSound)
        .Op("PlayerEnteredCar", &CarEventListener::PlayerEnteredCar)
        .Op("PlayerLeftCar", &CarEventListener::PlayerLeftCar)
        .Op("EnableTrafficControl", &CarEventListener::EnableTrafficControl);
}

void CarEventListener::OnLive() {
    PlayerSensor* s = sensor.Get();
    if (!s) return;
    s->thisVehicle = this;
    if (sensorOffForDelivery_) {
        sensorOffForDelivery_ = false;
        s->entity().SetLive(true);
    }
}

void CarEventListener::OnFirstRun() { gameplayManager = GetEngine().FindFirst<GameplayManager>(); }

void CarEventListener::OnDormant() {
    // Deactivated, the car's routines are gone and it hears no more exits.
    if (!entity().IsLive()) {
        parentPending_ = false;
        pointOverlaps_ = 0;
        fill_ = 0.f;
    }
}

GameplayManager* CarEventListener::Manager() const {
    if (GameplayManager* m = gameplayManager.Get()) return m;
    if (PlayerSensor* s = sensor.Get()) return s->manager.Get();
    return nullptr;
}

GameplayManager* CarEventListener::SensorManager() const {
    if (PlayerSensor* s = sensor.Get())
        if (GameplayManager* m = s->manager.Get()) return m;
    return gameplayManager.Get();
}

// ---- the two roles ------------------------------------------------------------------------

void CarEventListener::PlayerEnteredCar() {
    engine::WorldSound::PlayOnce(enterSound, transform().position());
    isPlayerDriving = true;
    EnableTrafficControl(false);
    EnableCarPhysics(true);
    reached = true;
}

void CarEventListener::PlayerLeftCar() {
    engine::WorldSound::PlayOnce(exitSound, transform().position());
    isPlayerDriving = false;
    EnableCarPhysics(false);
    EnableTrafficControl(true);
    reached = false;
}

void CarEventListener::EnableTrafficControl(bool status) {
    engine::Entity& car = entity();
    controller = car.Get<traffic::TrafficCar>();
    if (status == !takenFromTraffic_) return;  // already in that role
    takenFromTraffic_ = !status;

    auto* box = car.Get<engine::BoxShape>();
    auto* body = car.Get<engine::Body>();
    if (!status) {
        if (traffic::TrafficCar* tc = controller.Get()) {
            tc->playerControlled = true;
            originalEngineTorque = tc->engineTorque;
            originalMaxAcceleration = tc->maxAcceleration;
            tc->engineTorque = 0;
            tc->maxAcceleration = kTakenMaxAcceleration;
            tc->SetEnabled(false);
        }
        if (auto* nav = car.Get<traffic::TrafficNavigation>()) nav->SetEnabled(false);
        if (auto* ai = car.Get<traffic::TrafficAI>()) ai->SetEnabled(false);
        for (traffic::AntiRollBar* bar : car.GetAll<traffic::AntiRollBar>()) bar->SetEnabled(false);
        for (const engine::Ref<traffic::TrafficWheel>& ref : TrafficWheels) {
            traffic::TrafficWheel* wheel = ref.Get();
            if (!wheel) continue;
            wheel->SetEnabled(false);
            if (vehicle::SuspensionWheel* wc = wheel->Collider()) {
                wc->SetEnabled(true);
                // The wheel's own rotation plays no part in its axles; square it with the car.
                wc->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
            }
        }
        if (parentPending_) {
            // Taken again before it went back under its old parent: it is still detached
            // and the parent saved then is still the one to return to.
            StopRoutine(parentRoutine_);
            parentPending_ = false;
        } else {
            CarsParent = car.transform().Parent();
        }
        car.transform().SetParent(nullptr, true);
        if (box) box->center.y += kColliderLift;
        if (body) body->mass += kExtraMass;
    } else {
        if (traffic::TrafficCar* tc = controller.Get()) {
            tc->engineTorque = originalEngineTorque;
            tc->maxAcceleration = originalMaxAcceleration;
            tc->playerControlled = false;
        }
        if (body) body->mass -= kExtraMass;
        if (box) box->center.y -= kColliderLift;
        parentPending_ = true;
        parentRoutine_ = StartRoutine(SetCarParent());
        if (parentRoutine_ == 0) parentPending_ = false;
    }
}

void CarEventListener::EnableCarPhysics(bool status) {
    engine::Entity& car = entity();
    car.tag = status ? "PlayerCar" : "TrafficCar";
    if (auto* c = car.Get<vehicle::VehicleController>()) c->SetEnabled(status);
    if (auto* a = car.Get<vehicle::VehicleAudio>()) a->SetEnabled(status);
    if (auto* t = car.Get<vehicle::TyreEffects>()) t->SetEnabled(status);
}

engine::Routine CarEventListener::SetCarParent() {
    co_await engine::Wait(3.f);
    parentPending_ = false;
    entity().transform().SetParent(CarsParent.Get(), true);
}

// ---- delivery -----------------------------------------------------------------------------

// The car's body is what must stand on a delivery point: the entry sensor, a sphere well
// beyond the body, reports the point too, and would take a car stopped short of the pad.
GameplayManager* CarEventListener::foundManager() const { return gameplayManager.Get(); }

bool CarEventListener::ReportedByBody() {
    const engine::PhysicsWorld* world = engine::PhysicsWorld::Get();
    const engine::Collider* own = world ? world->NotifiedCollider() : nullptr;
    return !own || !own->isTrigger;
}

void CarEventListener::OnZoneEnter(engine::Collider& other) {
    if (!other.entity().HasTag(kCarPointTag) || !ReportedByBody()) return;
    // Each car fills the bar from empty, whatever another car left in the shared image.
    if (pointOverlaps_++ == 0) fill_ = 0.f;
}

void CarEventListener::OnZoneStay(engine::Collider& other) {
    engine::Entity& point = other.entity();
    if (!point.HasTag(kCarPointTag) || !ReportedByBody()) return;
    // One fill per step, however many of the body's colliders are inside.
    const engine::PhysicsWorld* world = engine::PhysicsWorld::Get();
    const std::uint64_t step = world ? world->StepCount() : 0;
    if (world && filledOnce_ && step == lastFillStep_) return;
    filledOnce_ = true;
    lastFillStep_ = step;

    GameplayManager* gm = Manager();
    engine::UiImage* img = gm ? gm->fill_img.Get() : nullptr;
    if (!img) return;
    // The shared image shows this car's own fill; a car already full leaves it to the
    // others (a delivered car still on the point must not fill the next one's bar).
    if (fill_ != 1.f) {
        img->entity().SetLive(true);
        fill_ = std::min(1.f, fill_ + kFillPerSecond * GetEngine().FixedDeltaTime());
        img->fill = fill_;
    }
    if (fill_ != 1.f || !reached) return;

    reached = false;
    engine::Log::Info("PASSED");
    const std::string pointTag = point.tag;
    if (UserPrefs::SelectedLevel() != Constants::parkingLevel) point.SetLive(false);
    img->entity().SetLive(false);
    engine::Ref<CarEventListener> self(this);
    engine::Ref<engine::Entity> car(&entity());
    if (PlayerSensor* s = sensor.Get()) {
        if (CarEventListener* v = s->thisVehicle.Get()) car = &v->entity();
        // Taken again while it waits to be hidden, the car would count a second delivery and
        // vanish under the hero; with its sensor off the enter button goes as the player is
        // let out beside it.
        if (&s->entity() != &entity()) {
            sensorOffForDelivery_ = true;
            s->entity().SetLive(false);
        }
    }
    if (GameplayManager* m = SensorManager()) m->reachedAtPoint(pointTag);
    if (self && entity().IsLive()) StartRoutine(HideCar(car));
}

void CarEventListener::OnZoneExit(engine::Collider& other) {
    if (!other.entity().HasTag(kCarPointTag) || !ReportedByBody()) return;
    if (pointOverlaps_ > 0) --pointOverlaps_;
    if (pointOverlaps_ > 0) return;  // another of the car's colliders is still inside
    ResetFill();
}

void CarEventListener::ResetFill() {
    fill_ = 0.f;
    GameplayManager* gm = Manager();
    engine::UiImage* img = gm ? gm->fill_img.Get() : nullptr;
    if (!img) return;
    img->entity().SetLive(false);
    img->fill = 0.f;
}

engine::Routine CarEventListener::HideCar(engine::Ref<engine::Entity> car) {
    co_await engine::Wait(1.f);
    // The hero is let out whatever is on screen: a panel that opened in this very frame
    // must not leave the hero in a car that is about to vanish.
    if (GameplayManager* m = SensorManager()) {
        m->PutPlayerOutOfCar();
        if (HudMenuEventListener* hud = m->hud.Get()) hud->LetOutOfCar();
    }
    if (engine::Entity* c = car.Get())
        if (auto* rb = c->Get<engine::Body>()) rb->locks = engine::AxisLocks::All;
    co_await engine::Wait(8.f);
    if (engine::Entity* c = car.Get()) c->SetLive(false);
    if (GameplayManager* m = Manager())
        if (engine::UiImage* img = m->fill_img.Get()) img->fill = 0.f;
}

}  // namespace game
