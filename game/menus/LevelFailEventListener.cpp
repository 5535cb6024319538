#include "game/menus/LevelFailEventListener.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/shell/Constants.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace game {

using GS = GameManager::GameStates;

void LevelFailEventListener::OnLive() {
    // 1.
    manager = GetEngine().FindFirst<GameplayManager>();
    CallLater("MuteSound", 2.2f);
}

void LevelFailEventListener::MuteSound() {
    // 2.
    engine::Audio::SetPaused(true);
    GetEngine().SetTimeScale(0.f);
}

void LevelFailEventListener::OnDormant() {
    // 3.
    GetEngine().SetTimeScale(1.f);
    CancelCalls();
    if (UserPrefs::PlaySound) engine::Audio::SetPaused(false);
}

void LevelFailEventListener::Retry() {
    // 4.
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::LoadingMenu);
    if (manager) manager->UIRestart();
}

void LevelFailEventListener::Home() {
    // 5.
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::MainMenu);
    if (manager) manager->UIHome();
}

QW_COMPONENT(LevelFailEventListener) {
    type.Field("manager", &LevelFailEventListener::manager)
        .Op("MuteSound", &LevelFailEventListener::MuteSound)
        .Op("Retry", &LevelFailEventListener::Retry)
        .Op("Home", &LevelFailEventListener::Home);
}

}  // namespace game
