#include "game/menus/LevelFailEventListener.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/shell/Constants.h"
#include "game/shell/Show.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace game {

using GS = GameManager::GameStates;

void LevelFailEventListener::OnLive() {
    // The game runs on under the popup for a moment before it freezes.
    manager = GetEngine().FindFirst<GameplayManager>();
    CallLater("MuteSound", 2.2f);
}

void LevelFailEventListener::MuteSound() {
    // Freeze and silence the game under the popup.
    FreezeGame(GetEngine());
}

void LevelFailEventListener::OnDormant() {
    // Closing runs the game again; a mute still pending must not freeze the next screen.
    CancelCalls();
    ThawGame(GetEngine());
}

// The selected level does not change, so the loading screen leads back into the same one.
void LevelFailEventListener::Retry() {
    // The level again from the start, the hero on foot.
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::LoadingMenu);
    if (manager) manager->UIRestart();
}

void LevelFailEventListener::Home() {
    // Back to the main menu, the hero on foot.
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
