#include "game/gameplay/HudMenuEventListener.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/ads/AdsFacade.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/Level.h"
#include "game/shell/Constants.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/shell/Show.h"
#include "packages/vehicle/VehicleController.h"

namespace game {

namespace {


bool ActiveSelf(const engine::Ref<engine::Entity>& o) {
    engine::Entity* g = o.Get();
    return g && g->liveSelf();
}

void SetChildActive(const engine::Ref<engine::Entity>& parent, std::size_t index, bool on) {
    if (engine::Entity* p = parent.Get())
        if (engine::Entity* child = p->transform().Child(index)) child->SetLive(on);
}

// The label of a panel ("an image panel with one text child"), hidden or not.
void SetPanelText(const engine::Ref<engine::Entity>& panel, const std::string& text) {
    if (engine::Entity* p = panel.Get())
        if (auto* label = p->FindInChildren<engine::Text>(true)) label->text = text;
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------

void HudMenuEventListener::OnLive() {
    // The state machine hides this object behind popups and shows it again on resuming.
    if (GameManager* gm = GameManager::Instance()) {
        gm->hud = &entity();
        if (!manager) manager = gm->gameplaymanager;
    }
}

void HudMenuEventListener::OnFirstRun() {
    AdsObj = engine::FindFirst<AdsFacade>();
    fbads = engine::FindFirst<InterstitialAdTest>();

    // Without a level to play the first level's time serves.
    const int level = UserPrefs::SelectedLevel();
    time = Constants::timePerLevel[static_cast<std::size_t>(std::max(level, 1) - 1)];

    SetLive(carEnterBtn, false);
    SetLive(carExitBtn, false);
    ChangeControls(true, nullptr);

    if (tutorial && level == 1) CallLater("enableTutorials", 0.5f);
    else CallLater("enableMissionStatement", 0.5f);
}

void HudMenuEventListener::OnFrame() {
    // The mission statement and the hint hold the game frozen until they are closed. Pausing
    // over one and resuming (the popup sets time running as it closes), or opening and
    // closing the hint over the statement, would otherwise run the game and the countdown
    // behind a panel that is still up.
    if (GetEngine().TimeScale() != 0 && PanelUp()) {
        FreezeGame(GetEngine(), false);
        return;
    }

    // In a car without a controller the HUD drives nothing, and the countdown waits.
    if (isPlayerVehicle && !vehicleTarget.Get()) return;
    DriveHeldPedals();

    // The countdown only counts: once below zero it stops and nothing else happens.
    if (time < 0) return;
    time -= GetEngine().DeltaTime();
    if (engine::Text* label = timerLbl.Get()) label->text = FormatTime(time);
}

std::string HudMenuEventListener::FormatTime(float t) {
    // The last frame of a countdown lands just below zero; "-1 : 00" would stay on the
    // label for the rest of the level, so anything below zero reads as zero.
    if (!std::isfinite(t) || t < 0) t = 0;
    t = std::min(t, 1e9f);
    // The remainder alone would round up to "60" for its last half second (59.6 s read
    // "0 : 60"), so the whole count of seconds is rounded first and then split: 59.6 s
    // reads "1 : 00". Halves go away from zero; the seconds have at least two digits.
    const long whole = std::lround(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld : %02ld", whole / 60, whole % 60);
    return buf;
}

// ---- pedals and steering --------------------------------------------------------------

void HudMenuEventListener::DriveHeldPedals() {
    if (!isPlayerVehicle) return;
    vehicle::VehicleController* car = vehicleTarget.Get();
    if (!car) return;
    if (isForward) car->throttle = 1;
    else if (isBackward) car->throttle = -1;
    if (isLeft) car->steering = -1;
    else if (isRight) car->steering = 1;
    car->handbrake = isBrake ? 1.f : 0.f;
}

// A press reaches the car at once, as a release does. Left to this component's next frame
// update, it would arrive only after the physics steps of that frame and after the key
// reader had run again and let go: a key held for a single frame then drove the car for
// no physics step at all, and a run of such short taps, as small steering corrections
// are, steered nothing.
void HudMenuEventListener::OnPressAccel() {
    isForward = true;
    DriveHeldPedals();
}
void HudMenuEventListener::OnPressReverse() {
    isBackward = true;
    DriveHeldPedals();
}
void HudMenuEventListener::OnPressBrake() {
    isBrake = true;
    DriveHeldPedals();
}
void HudMenuEventListener::OnPressTurnLeft() {
    isLeft = true;
    DriveHeldPedals();
}
void HudMenuEventListener::OnPressTurnRight() {
    isRight = true;
    DriveHeldPedals();
}
void HudMenuEventListener::OnPressBoost() { isBoost = true; }

void HudMenuEventListener::OnReleaseAccel() {
    isForward = false;
    if (isPlayerVehicle && vehicleTarget) vehicleTarget->throttle = 0;
}

void HudMenuEventListener::OnReleaseReverse() {
    isBackward = false;
    if (isPlayerVehicle && vehicleTarget) vehicleTarget->throttle = 0;
}

void HudMenuEventListener::OnReleaseBrake() {
    isBrake = false;
    if (isPlayerVehicle && vehicleTarget) vehicleTarget->handbrake = 0;
}

void HudMenuEventListener::OnReleaseTurnLeft() {
    isLeft = false;
    if (isPlayerVehicle && vehicleTarget) vehicleTarget->steering = 0;
}

void HudMenuEventListener::OnReleaseTurnRight() {
    isRight = false;
    if (isPlayerVehicle && vehicleTarget) vehicleTarget->steering = 0;
}

void HudMenuEventListener::OnReleaseBoost() { isBoost = false; }

// ---- buttons --------------------------------------------------------------------------

void HudMenuEventListener::OnClickPause() {
    if (manager) manager->EnablePlayerInput(false);
    if (GameManager* gm = GameManager::Instance()) gm->ChangeState(GameManager::GameStates::PausePopup);
}

void HudMenuEventListener::OnClickLevelHint() {
    // Without a hint panel there would be nothing to close the frozen game with.
    if (!levelHintPanel) return;
    if (ActiveSelf(levelHintPanel)) {
        SetLive(levelHintPanel, false);
        // Over the mission statement, closing the hint leaves the statement's frozen,
        // control-less screen as it was; its OK brings the controls back.
        if (ActiveSelf(missionInfo)) return;
        SetCrosshair(true);
        RestoreModeControls();
        ThawGame(GetEngine(), false);
    } else {
        SetLive(levelHintPanel, true);
        if (Level* level = manager ? manager->missionStatement() : nullptr) SetPanelText(levelHintPanel, level->description);
        SetCrosshair(false);
        HideModeControls();
        FreezeGame(GetEngine(), false);
    }
}

// The vehicle and jetpack buttons beside the mission statement and the hint take no tap
// while the game stands frozen under them (their keys are blocked there too).
bool HudMenuEventListener::PanelUp() const { return ActiveSelf(missionInfo) || ActiveSelf(levelHintPanel); }

void HudMenuEventListener::OnClickStartJetPack() {
    if (PanelUp()) return;
    if (manager) manager->JetPackON();
}

void HudMenuEventListener::OnClickStopJetPack() {
    if (PanelUp()) return;
    if (manager) manager->JetPackOFF();
}

void HudMenuEventListener::OnClickCarEnter() {
    if (PanelUp()) return;
    if (manager) manager->PutPlayerInCar();
    SetCrosshair(false);
    SetLive(carExitBtn, true);
}

void HudMenuEventListener::OnClickCarExit() {
    if (PanelUp()) return;
    if (manager) manager->PutPlayerOutOfCar();
    SetCrosshair(true);
    SetLive(carExitBtn, false);
}

void HudMenuEventListener::LetOutOfCar() {
    SetLive(carExitBtn, false);
    if (!PanelUp()) {
        SetCrosshair(true);
        return;
    }
    // Under a panel the on-foot set stays out of sight until the panel closes, as the
    // panel would have hidden it.
    SetCrosshair(false);
    HideModeControls();
}

void HudMenuEventListener::OnClickBikeEnter() {
    if (PanelUp()) return;
    if (manager) manager->PutPlayerInBike();
    SetCrosshair(false);
    SetLive(bikeControls, true);
    SetLive(bikeEnterBtn, false);
    SetLive(bikeExitBtn, true);
}

void HudMenuEventListener::OnClickBikeExit() {
    if (PanelUp()) return;
    if (manager) manager->PutPlayerOutOfBike();
    SetCrosshair(true);
    SetLive(bikeControls, false);
    SetLive(bikeExitBtn, false);
}

void HudMenuEventListener::OnClickNextTutorial() {
    // The tutorial has three pages. An advance that arrives after it closed (a touch
    // notification scheduled while the last page was up) would open the mission statement
    // a second time, so it is dropped.
    if (tuts > 2) return;
    ++tuts;
    SetChildActive(tutorialPanel, static_cast<std::size_t>(tuts - 1), false);
    if (tuts > 2) {
        SetLive(tutorialPanel, false);
        CallLater("enableMissionStatement", 0.5f);
    } else {
        SetChildActive(tutorialPanel, static_cast<std::size_t>(tuts), true);
    }
}

void HudMenuEventListener::OnClickOk() {
    SetLive(missionInfo, false);
    if (manager) manager->UIStartOk();
    SetCrosshair(true);
    RestoreModeControls();
    ThawGame(GetEngine(), false);
}

void HudMenuEventListener::OnResume(engine::Entity* popup) {
    if (popup) popup->SetLive(false);
    entity().SetLive(true);
    ThawGame(GetEngine(), false);
}

void HudMenuEventListener::OnResumeNamed(const std::string& popup) {
    OnResume(popup.empty() ? nullptr : GetEngine().Find(popup));
}

// ---- called by the mission controller and the movement operations ---------------------

void HudMenuEventListener::ChangeControls(bool isPlayer, vehicle::VehicleController* controller) {
    SetLive(mobileControls, isPlayer);
    SetLive(carControls, !isPlayer);
    SetLive(carExitBtn, !isPlayer);
    isPlayerVehicle = !isPlayer;
    vehicleTarget = isPlayer ? nullptr : controller;
}

void HudMenuEventListener::FlyingSwitchControls(bool flying) {
    SetLive(jetPackOn, !flying);
    SetLive(jetPackOff, flying);
    SetLive(flyingControls, flying);
    SetChildActive(mobileControls, 2, !flying);
    SetChildActive(mobileControls, 3, !flying);
}

void HudMenuEventListener::EnableCarEnterButton(bool status) { SetLive(carEnterBtn, status); }

void HudMenuEventListener::enableTutorials() { SetLive(tutorialPanel, true); }

void HudMenuEventListener::enableMissionStatement() {
    // Without the panel (and its OK button) the frozen game could never be resumed.
    if (!missionInfo) return;
    SetCrosshair(false);
    HideModeControls();
    SetLive(missionInfo, true);
    FreezeGame(GetEngine(), false);
    if (Level* level = manager ? manager->missionStatement() : nullptr) SetPanelText(missionInfo, level->description);
}

void HudMenuEventListener::SetMobileControlImages(bool on) {
    engine::Entity* set = mobileControls.Get();
    if (!set) return;
    for (engine::Entity* child : set->transform().Children()) {
        for (engine::UiImage* image : child->GetAll<engine::UiImage>()) image->SetEnabled(on);
        // Without this the captions and faces of the hidden buttons float on screen.
        if (on) continue;
        for (engine::Entity* part : child->transform().Children())
            for (engine::UiGraphic* g : part->FindAllInChildren<engine::UiGraphic>(true))
                if (g->enabled()) {
                    g->SetEnabled(false);
                    hiddenControlParts_.emplace_back(g);
                }
    }
    if (!on) return;
    for (const engine::Ref<engine::UiGraphic>& g : hiddenControlParts_)
        if (engine::UiGraphic* live = g.Get()) live->SetEnabled(true);
    hiddenControlParts_.clear();
}

void HudMenuEventListener::SetCrosshair(bool on) {
    if (engine::UiImage* image = crosshair.Get()) image->SetEnabled(on);
}

void HudMenuEventListener::HideModeControls() {
    switch (GameplayManager::mode) {
        case 0: SetMobileControlImages(false); break;
        case 1: SetLive(bikeControls, false); break;
        case 2: SetLive(carControls, false); break;
        default: break;
    }
}

void HudMenuEventListener::RestoreModeControls() {
    switch (GameplayManager::mode) {
        case 0: SetMobileControlImages(true); break;
        case 1: SetLive(bikeControls, true); break;
        case 2: SetLive(carControls, true); break;
        default: break;
    }
}

// ---- registration ---------------------------------------------------------------------

void HudMenuEventListener::DescribeState(engine::TypeBuilder<HudMenuEventListener>& type) {
    type.Field("isForward", &HudMenuEventListener::isForward)
        .Field("isBackward", &HudMenuEventListener::isBackward)
        .Field("isBrake", &HudMenuEventListener::isBrake)
        .Field("isLeft", &HudMenuEventListener::isLeft)
        .Field("isRight", &HudMenuEventListener::isRight)
        .Field("isBoost", &HudMenuEventListener::isBoost)
        .Field("tuts", &HudMenuEventListener::tuts)
        .Field("time", &HudMenuEventListener::time)
        .Field("isPlayerVehicle", &HudMenuEventListener::isPlayerVehicle);
}

QW_COMPONENT(HudMenuEventListener) {
    using H = HudMenuEventListener;
    type.Field("AdsObj", &H::AdsObj)
        .Field("fbads", &H::fbads)
        .Field("timerLbl", &H::timerLbl)
        .Field("carEnterBtn", &H::carEnterBtn)
        .Field("carExitBtn", &H::carExitBtn)
        .Field("bikeEnterBtn", &H::bikeEnterBtn)
        .Field("bikeExitBtn", &H::bikeExitBtn)
        .Field("jetPackOn", &H::jetPackOn)
        .Field("jetPackOff", &H::jetPackOff)
        .Field("missionInfo", &H::missionInfo)
        .Field("levelHintPanel", &H::levelHintPanel)
        .Field("crosshair", &H::crosshair)
        .Field("tutorialPanel", &H::tutorialPanel)
        .Field("moneyText", &H::moneyText)
        .Field("tutorial", &H::tutorial)
        .Field("mobileControls", &H::mobileControls)
        .Field("flyingControls", &H::flyingControls)
        .Field("bikeControls", &H::bikeControls)
        .Field("carControls", &H::carControls)
        .Field("manager", &H::manager)
        .Field("vehicleTarget", &H::vehicleTarget);
    H::DescribeState(type);
    type.Op("OnPressAccel", &H::OnPressAccel)
        .Op("OnPressReverse", &H::OnPressReverse)
        .Op("OnPressBrake", &H::OnPressBrake)
        .Op("OnPressTurnLeft", &H::OnPressTurnLeft)
        .Op("OnPressTurnRight", &H::OnPressTurnRight)
        .Op("OnPressBoost", &H::OnPressBoost)
        .Op("OnReleaseAccel", &H::OnReleaseAccel)
        .Op("OnReleaseReverse", &H::OnReleaseReverse)
        .Op("OnReleaseBrake", &H::OnReleaseBrake)
        .Op("OnReleaseTurnLeft", &H::OnReleaseTurnLeft)
        .Op("OnReleaseTurnRight", &H::OnReleaseTurnRight)
        .Op("OnReleaseBoost", &H::OnReleaseBoost)
        .Op("OnClickCamera", &H::OnClickCamera)
        .Op("OnClickRespawn", &H::OnClickRespawn)
        .Op("OnClickPause", &H::OnClickPause)
        .Op("OnClickLevelHint", &H::OnClickLevelHint)
        .Op("OnClickStartJetPack", &H::OnClickStartJetPack)
        .Op("OnClickStopJetPack", &H::OnClickStopJetPack)
        .Op("OnClickCarEnter", &H::OnClickCarEnter)
        .Op("OnClickCarExit", &H::OnClickCarExit)
        .Op("OnClickBikeEnter", &H::OnClickBikeEnter)
        .Op("OnClickBikeExit", &H::OnClickBikeExit)
        .Op("OnClickNextTutorial", &H::OnClickNextTutorial)
        .Op("OnClickOk", &H::OnClickOk)
        .Op("OnResume", &H::OnResumeNamed)
        .Op("FlyingSwitchControls", &H::FlyingSwitchControls)
        .Op("EnableCarEnterButton", &H::EnableCarEnterButton)
        .Op("enableTutorials", &H::enableTutorials)
        .Op("enableMissionStatement", &H::enableMissionStatement)
        .Op("SetMobileControlImages", &H::SetMobileControlImages);
}

}  // namespace game
