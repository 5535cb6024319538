#pragma once
// A car the player can take: switches it between being driven by traffic and by the player,
// and runs its delivery at a delivery point.
//
// Taken by the player, the car's traffic components are switched off, its traffic engine
// values are saved and zeroed, it is detached from its parent (the spawner's pool), made
// heavier and its collider raised a little, and the car-physics components take over under
// the tag "PlayerCar". Given back, the values are restored and the car returns to its
// parent 3 s later, parked: the traffic components stay off.
//
// While its body stands inside a trigger volume tagged "CarPoint" any car fills the mission
// controller's `fill_img` from empty (a full image takes 3 s of stay); only the car the
// player took completes the delivery, which then ends the ride and hides the car.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Routine.h"

namespace traffic {
class TrafficCar;
class TrafficWheel;
}  // namespace traffic

namespace game {

class GameplayManager;
class PlayerSensor;

class CarEventListener : public engine::Component {
public:
    enum class CarType : int { BlueSedan = 0, YellowHatchback = 1, SUV = 2, GreyHatchBack = 3 };

    CarType carType = CarType::BlueSedan;
    engine::Ref<PlayerSensor> sensor;
    bool isPlayerDriving = false;
    std::vector<engine::Ref<traffic::TrafficWheel>> TrafficWheels;
    // The door as the player gets in and out.
    std::shared_ptr<engine::AudioClip> enterSound;
    std::shared_ptr<engine::AudioClip> exitSound;

    // Per step of the delivery fill: a full image takes 3 s of continuous stay.
    static constexpr float kFillPerSecond = 0.33333334f;
    static constexpr float kExtraMass = 600.f;
    static constexpr float kColliderLift = 0.3f;
    static constexpr float kTakenMaxAcceleration = -5.f;  // hard braking: no traffic drive

    void OnLive() override;
    void OnFirstRun() override;
    void OnDormant() override;
    void OnZoneEnter(engine::Collider& other) override;
    void OnZoneStay(engine::Collider& other) override;
    void OnZoneExit(engine::Collider& other) override;

    void PlayerEnteredCar();
    void PlayerLeftCar();
    // false takes the car from traffic, true gives it back (see above).
    void EnableTrafficControl(bool status);

    // For tests and the script driver.
    bool isReached() const { return reached; }
    float savedEngineTorque() const { return originalEngineTorque; }
    float savedMaxAcceleration() const { return originalMaxAcceleration; }
    bool isTakenFromTraffic() const { return takenFromTraffic_; }
    GameplayManager* foundManager() const;

private:
    void EnableCarPhysics(bool status);
    engine::Routine HideCar(engine::Ref<engine::Entity> car);
    engine::Routine SetCarParent();
    // The mission controller found at start, else the one the sensor took from the player.
    GameplayManager* Manager() const;
    // The one the sensor took from the player, else the one found at start.
    GameplayManager* SensorManager() const;
    void ResetFill();
    // Whether the trigger report in progress comes from the car's body, not its sensor.
    static bool ReportedByBody();

    float originalEngineTorque = 0;
    float originalMaxAcceleration = 0;
    engine::Ref<traffic::TrafficCar> controller;
    engine::Ref<engine::Entity> CarsParent;
    bool reached = false;
    engine::Ref<GameplayManager> gameplayManager;

    // A take and a give-back come in pairs: a second one in a row changes nothing, so the
    // saved engine values, the mass and the collider never drift.
    bool takenFromTraffic_ = false;
    engine::RoutineId parentRoutine_{};
    bool parentPending_ = false;
    // A delivered car can no longer be taken: its entry sensor is off from the delivery
    // until the car is next switched on (a pooled traffic car comes back takeable).
    bool sensorOffForDelivery_ = false;
    // The body's colliders each report a delivery point: the fill advances once per
    // physics step, and the image resets when the last of them has left.
    std::uint64_t lastFillStep_ = 0;
    bool filledOnce_ = false;
    int pointOverlaps_ = 0;
    float fill_ = 0.f;  // this car's own progress on the point, 0..1
};

}  // namespace game
