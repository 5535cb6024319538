/*
 * Each frame a snapshot of the game, HUD, hero and camera is reduced to one yes or no, which
 * either releases a held pointer or lets a new click take it. The rule reads nothing but the
 * snapshot passed to it, so the gathering can change without touching it. The stored look settings
 * are copied to the camera handler once, on the first run, and going dormant gives the pointer
 * back.
 */
#include "game/gameplay/MouseLook.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Stores.h"
#include "engine/ui/UiSystem.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/movement/VehicleCamera.h"
#include "game/shell/GameManager.h"
#include "packages/adnet/AdNetworks.h"
#include "packages/character/CameraHandler.h"
#include "packages/character/CharacterController.h"

namespace game {

namespace {

bool PanelShown(const engine::Ref<engine::Entity>& o) {
    const engine::Entity* g = o.Get();
    return g && g->IsLive();
}

}  // namespace

// The general blocks come first, then only the flag belonging to the mode counts: in mode 2 with
// carFollowView false the answer is no even if heroControlled is true. An unknown mode refuses.
bool MouseLook::CaptureAllowed(const Situation& s) {
    if (!s.playing || s.frozen || s.panelUp || s.adUp || s.levelOver) return false;
    switch (s.mode) {
        case 0: return s.heroControlled;
        case 1: return true;
        case 2: return s.carFollowView;
        default: return false;
    }
}

// NaN would pass through the clamp unchanged, so it is caught first. With limits 0.01 and 2, a
// stored 5 becomes 2 and 0 becomes 0.01; the fallback is returned unclamped.
float MouseLook::SensitivityFrom(float stored, float fallback) {
    if (!std::isfinite(stored)) return fallback;
    return std::clamp(stored, kMinSensitivity, kMaxSensitivity);
}

HudMenuEventListener* MouseLook::Hud() const { return hud ? hud.Get() : Get<HudMenuEventListener>(); }

// Facts that can't be looked up keep the defaults of Situation, which permit capture: without a
// manager, heroControlled and carFollowView stay true.
MouseLook::Situation MouseLook::Gather() const {
    Situation s;
    if (const GameManager* gm = GameManager::Instance())
        s.playing = gm->currentGameState == GameManager::GameStates::Gameplay;
    s.frozen = GetEngine().TimeScale() <= 0;
    s.adUp = adnet::Ads::Card() != nullptr;
    s.mode = GameplayManager::mode;
    HudMenuEventListener* h = Hud();
    if (h) s.panelUp = PanelShown(h->missionInfo) || PanelShown(h->levelHintPanel) || PanelShown(h->tutorialPanel);
    GameplayManager* gm = h ? h->manager.Get() : nullptr;
    if (!gm) return s;
    if (engine::Entity* player = gm->player.Get()) {
        if (const auto* events = player->Get<PlayerEventHandler>()) s.levelOver = events->isLevelFinished;
        const auto* cc = player->Get<character::CharacterController>();
        s.heroControlled = player->IsLive() && (!cc || (cc->allowGameplayInput && !cc->IsDead()));
    }
    if (engine::Entity* cam = gm->mainCam.Get()) {
        const auto* vc = cam->Get<VehicleCamera>();
        // A camera object lacking a VehicleCamera gives false here, while no camera object at all
        // leaves the default true.
        s.carFollowView = vc && vc->IsRunning() && vc->Switch == 0;
    }
    return s;
}

void MouseLook::OnFirstRun() {
    // The player's look settings, onto the camera handler of the main camera.
    HudMenuEventListener* h = Hud();
    GameplayManager* gm = h ? h->manager.Get() : nullptr;
    engine::Entity* cam = gm ? gm->mainCam.Get() : nullptr;
    auto* handler = cam ? cam->Get<character::CameraHandler>() : nullptr;
    if (!handler || !engine::Stores::IsOpen()) return;
    // The handler's present value serves both as the default for an absent key and as the fallback
    // for a non-finite one.
    handler->mouseSensitivity =
        SensitivityFrom(engine::Stores::Plain().GetFloat(kSensitivityKey, handler->mouseSensitivity), handler->mouseSensitivity);
    handler->invertPitch = engine::Stores::Plain().GetInt(kInvertKey, handler->invertPitch ? 1 : 0) != 0;
}

void MouseLook::SetCaptured(bool captured) {
    engine::Input* in = engine::Input::Get();
    // Calls that change nothing end here, so OnDormant can call this unconditionally and the log
    // shows real changes only.
    if (!in || in->PointerCaptured() == captured) return;
    in->SetPointerCaptured(captured);
    engine::Log::Info(captured ? "pointer captured for looking" : "pointer released");
}

void MouseLook::OnFrame() {
    engine::Input* in = engine::Input::Get();
    if (!in) return;
    in->SetPointerCaptureManaged(true);
    const bool allowed = CaptureAllowed(Gather());
    if (in->PointerCaptured()) {
        if (!allowed || in->GetKeyDown(SDLK_ESCAPE)) SetCaptured(false);
        // Returning after a release too keeps a click in the same frame from retaking the pointer.
        return;
    }
    if (!allowed || in->FocusLostThisFrame()) return;
    const bool click = in->GetMouseButtonDown(engine::MouseButton::Left) || in->GetMouseButtonDown(engine::MouseButton::Right);
    if (!click) return;
    // A press on a HUD control is the control's.
    auto* ui = GetEngine().GetSubsystem<engine::UiSystem>();
    if (ui && ui->HitTest(in->PointerPosition())) return;
    SetCaptured(true);
}

void MouseLook::OnDormant() { SetCaptured(false); }

QW_COMPONENT(MouseLook) { type.Field("hud", &MouseLook::hud); }

}  // namespace game
