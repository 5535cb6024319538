#pragma once
// The gameplay scene's mission controller: starts the chosen level, counts its objectives,
// declares it complete, and is the hub through which the other gameplay components reach
// the player, the HUD, the main camera and the player's car or bike. Its movement
// operations (cars, bikes, jetpack) are registered here and run the steps of the movement
// folder (VehicleEntry, Jetpack, CameraSwitch); the guidance arrows are its own.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Routine.h"
#include "engine/ui/UiImage.h"

namespace game {

class AdsFacade;
class HudMenuEventListener;
class InterstitialAdTest;
class Level;
class PlayerEventHandler;
class PlayerManager;

class GameplayManager : public engine::Component {
public:
    engine::Ref<AdsFacade> AdsObj;
    engine::Ref<InterstitialAdTest> fbads;
    engine::Ref<engine::Entity> playerPrefab;   // template
    engine::Ref<engine::Entity> player;
    engine::Ref<engine::Entity> playerVehicle;  // the car stood at or driven
    engine::Ref<engine::Entity> playerBike;     // the bike stood at or ridden
    engine::Ref<engine::Entity> destinationTrigger;  // template
    std::vector<engine::Ref<Level>> levels;         // level n is entry n - 1
    engine::Ref<HudMenuEventListener> hud;
    engine::Ref<engine::Entity> mainCam;
    engine::Ref<engine::Entity> ARROW;          // template of the guidance arrow
    // The movement mode: 0 on foot, 1 on a motorbike, 2 in a car. Process-wide, so it
    // carries over between loads of the gameplay scene until written again.
    static inline int mode = 0;
    engine::Ref<engine::UiImage> fill_img;          // delivery progress
    engine::Ref<PlayerManager> playerManager;

    // Registers with the game-wide manager, so the pause popup and the HUD can reach it.
    void OnCreate() override;
    void OnFirstRun() override;
    void OnFrame() override;

    // Mission flow.
    void StartLevel();
    void targetKilled(engine::Entity* target);
    void gotItem(const std::string& target);
    void reachedAtPoint(const std::string& target);
    void UpdateScore(int score);
    Level* missionStatement();
    void showTutorial();
    void EnablePlayerInput(bool status);
    void UIStartOk();
    void UIHome() {}
    void UIRestart() {}

    // Guidance arrows over the player's vehicle.
    void enableArrow();
    void disableArrow();

    // Cars and bikes.
    void EnableCarEnterButton(bool status, engine::Entity* vehicle);
    void PutPlayerInCar();
    void PutPlayerOutOfCar();
    void PutPlayerInBike();
    void PutPlayerOutOfBike();

    // Jetpack.
    void JetPackON();
    void JetPackOFF();

    // Switches the traffic spawners by the current level's flags.
    void InitializeTraffic();

    // The player's event handler (on the spawned player), or none.
    PlayerEventHandler* PlayerEvents() const;
    // The current level record (entry selectedLevel - 1), or none when out of range.
    Level* CurrentLevel() const;
    int amountLeft() const { return amount; }
    bool levelCompleteRaised() const { return levelComplete; }
    engine::Entity* lastIndicator() const { return indicator.Get(); }

private:
    void MountArrow(engine::Entity* vehicle, engine::Entity* goal);
    bool CountTarget(const std::string& name);  // marks a reported target done; true when amount is 0
    void CompleteByObjectives(bool hudFirst);

    // Level-complete ad routines, one wait then one request.
    engine::Routine Add1();
    engine::Routine Add2();
    engine::Routine Add3();
    engine::Routine Add4();
    engine::Routine Add5();

    engine::Ref<engine::Entity> indicator;
    bool levelComplete = false;
    int amount = 0;
};

}  // namespace game
