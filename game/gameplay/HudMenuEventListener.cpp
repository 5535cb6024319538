// Placeholder definitions, replaced by the implementation.
#include "game/gameplay/HudMenuEventListener.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void HudMenuEventListener::OnEnable() {  }
void HudMenuEventListener::Start() {  }
void HudMenuEventListener::Update() {  }
void HudMenuEventListener::OnPressAccel() {  }
void HudMenuEventListener::OnPressReverse() {  }
void HudMenuEventListener::OnPressBrake() {  }
void HudMenuEventListener::OnPressTurnLeft() {  }
void HudMenuEventListener::OnPressTurnRight() {  }
void HudMenuEventListener::OnPressBoost() {  }
void HudMenuEventListener::OnReleaseAccel() {  }
void HudMenuEventListener::OnReleaseReverse() {  }
void HudMenuEventListener::OnReleaseBrake() {  }
void HudMenuEventListener::OnReleaseTurnLeft() {  }
void HudMenuEventListener::OnReleaseTurnRight() {  }
void HudMenuEventListener::OnReleaseBoost() {  }
void HudMenuEventListener::OnClickPause() {  }
void HudMenuEventListener::OnClickLevelHint() {  }
void HudMenuEventListener::OnClickStartJetPack() {  }
void HudMenuEventListener::OnClickStopJetPack() {  }
void HudMenuEventListener::OnClickCarEnter() {  }
void HudMenuEventListener::OnClickCarExit() {  }
void HudMenuEventListener::OnClickBikeEnter() {  }
void HudMenuEventListener::OnClickBikeExit() {  }
void HudMenuEventListener::OnClickNextTutorial() {  }
void HudMenuEventListener::OnClickOk() {  }
void HudMenuEventListener::OnResume(engine::GameObject*) {  }
void HudMenuEventListener::ChangeControls(bool, vehicle::VehicleController*) {  }
void HudMenuEventListener::FlyingSwitchControls(bool) {  }
void HudMenuEventListener::EnableCarEnterButton(bool) {  }
void HudMenuEventListener::enableTutorials() {  }
void HudMenuEventListener::enableMissionStatement() {  }
void HudMenuEventListener::SetMobileControlImages(bool) {  }
std::string HudMenuEventListener::FormatTime(float) { return {}; }
void HudMenuEventListener::SetCrosshair(bool) {  }
void HudMenuEventListener::HideModeControls() {  }
void HudMenuEventListener::RestoreModeControls() {  }
void HudMenuButtonHandler::Update() {  }
void HudMenuButtonHandler::OnPointerDown() {  }
void HudMenuButtonHandler::OnPointerUp() {  }
void MobileControlListener::detectedJoystick() {  }
void MobileControlListener::detectButton() {  }

}  // namespace game
