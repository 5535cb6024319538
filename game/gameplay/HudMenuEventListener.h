#pragma once
// The gameplay HUD: counts the level's time down, opens the level with the tutorial and the
// mission statement, offers pause, hint, vehicle and jetpack buttons, and shows the control
// set (on foot, car, bike, flying) that fits how the player moves. While the player drives,
// it turns the held pedal and steering buttons into the car's inputs every frame.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace vehicle {
class VehicleController;
}

namespace game {

class AdsFacade;
class GameplayManager;
class InterstitialAdTest;

class HudMenuEventListener : public engine::Component {
public:
    engine::Ref<AdsFacade> AdsObj;
    engine::Ref<InterstitialAdTest> fbads;
    engine::Ref<engine::Text> timerLbl;
    engine::Ref<engine::Entity> carEnterBtn, carExitBtn;
    engine::Ref<engine::Entity> bikeEnterBtn, bikeExitBtn;
    engine::Ref<engine::Entity> jetPackOn, jetPackOff;
    engine::Ref<engine::Entity> missionInfo;     // panel with one text child
    engine::Ref<engine::Entity> levelHintPanel;  // panel with one text child
    engine::Ref<engine::UiImage> crosshair;          // only its image is switched
    engine::Ref<engine::Entity> tutorialPanel;   // children: the pages, in order
    engine::Ref<engine::Text> moneyText;
    bool tutorial = true;
    engine::Ref<engine::Entity> mobileControls;
    engine::Ref<engine::Entity> flyingControls;
    engine::Ref<engine::Entity> bikeControls;
    engine::Ref<engine::Entity> carControls;
    engine::Ref<GameplayManager> manager;
    engine::Ref<vehicle::VehicleController> vehicleTarget;

    void OnLive() override;
    void OnFirstRun() override;
    void OnFrame() override;

    // Buttons.
    void OnPressAccel();
    void OnPressReverse();
    void OnPressBrake();
    void OnPressTurnLeft();
    void OnPressTurnRight();
    void OnPressBoost();
    void OnReleaseAccel();
    void OnReleaseReverse();
    void OnReleaseBrake();
    void OnReleaseTurnLeft();
    void OnReleaseTurnRight();
    void OnReleaseBoost();
    void OnClickCamera() {}
    void OnClickRespawn() {}
    void OnClickPause();
    void OnClickLevelHint();
    void OnClickStartJetPack();
    void OnClickStopJetPack();
    void OnClickCarEnter();
    void OnClickCarExit();
    // After the mission controller let the hero out of a car without the exit button (a
    // delivery): the exit button goes, and the crosshair comes back unless a panel is up.
    void LetOutOfCar();
    void OnClickBikeEnter();
    void OnClickBikeExit();
    void OnClickNextTutorial();
    void OnClickOk();
    void OnResume(engine::Entity* popup);
    // The layout's form of OnResume: the popup by name or path ("" for none).
    void OnResumeNamed(const std::string& popup);

    // Called by the mission controller and the movement operations.
    void ChangeControls(bool isPlayer, vehicle::VehicleController* controller);
    void FlyingSwitchControls(bool flying);
    void EnableCarEnterButton(bool status);
    void enableTutorials();
    void enableMissionStatement();

    // Switches the image of every direct child of the on-foot set; the set stays active.
    // What those controls draw over their own image (a button's face and caption, the
    // joystick's knob) is hidden with them, and exactly that comes back on restoring, so a
    // part that was off before stays off.
    void SetMobileControlImages(bool on);
    // The countdown's label for t seconds left ("2 : 20").
    static std::string FormatTime(float t);

    float timeLeft() const { return time; }
    bool isDriving() const { return isPlayerVehicle; }
    int tutorialPagesDone() const { return tuts; }
    bool forwardHeld() const { return isForward; }

    // Registers the private state (held flags, countdown, tutorial pages) so the script
    // driver can read it.
    static void DescribeState(engine::TypeBuilder<HudMenuEventListener>& type);

private:
    friend class HudMenuButtonHandler;
    void SetCrosshair(bool on);
    bool PanelUp() const;        // the mission statement or the hint is up
    void HideModeControls();     // panels opening: hide what the movement mode shows
    void RestoreModeControls();  // panels closing: show it again
    void DriveHeldPedals();      // the held pedals and steering onto the player's car

    bool isForward = false, isBackward = false, isBrake = false;
    bool isLeft = false, isRight = false, isBoost = false;
    int tuts = 0;
    float time = 0;
    bool isPlayerVehicle = false;
    std::vector<engine::Ref<engine::UiGraphic>> hiddenControlParts_;  // see SetMobileControlImages
};

}  // namespace game
