#include "game/menus/LevelCompletePopupEventListener.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/ads/AdsFacade.h"
#include "game/shell/Constants.h"
#include "game/shell/Show.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace game {

using GS = GameManager::GameStates;

void LevelCompletePopupEventListener::OnLive() {
    // There is no next level after the last one.
    if (nextBtn) nextBtn->SetLive(UserPrefs::SelectedLevel() < Constants::levelsPerEpisode);
    manager = GetEngine().FindFirst<GameplayManager>();
    // Scheduled before anything freezes: delayed calls stand still at time scale 0.
    CallLater("MuteSound", 1.5f);
}

void LevelCompletePopupEventListener::MuteSound() {
    // Freeze and silence the game under the popup.
    FreezeGame(GetEngine());
}

void LevelCompletePopupEventListener::OnDormant() {
    // Leaving before the delay is over must never freeze the next screen.
    CancelCalls();
    ThawGame(GetEngine());
    UserPrefs::Save();  // the level the completion unlocked, and a rate-us answer
}

void LevelCompletePopupEventListener::Next() {
    // On to the next level (the last one plays again), the hero on foot.
    AdsFacade::HideBanner();
    // Stops at the last level: with ten levels per episode, 9 becomes 10 and 10 stays 10.
    if (UserPrefs::selectedLevel <= Constants::levelsPerEpisode - 1) ++UserPrefs::selectedLevel;
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::LoadingMenu);
}

// Leaves selectedLevel untouched, so the same level is still the chosen one.
void LevelCompletePopupEventListener::Restart() {
    // The same level again from the start, the hero on foot.
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::LoadingMenu);
}

void LevelCompletePopupEventListener::Home() {
    // Back to the main menu, the hero on foot.
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::MainMenu);
    // The search in OnEnable may have found no gameplay manager.
    if (manager) manager->UIHome();
}

QW_COMPONENT(LevelCompletePopupEventListener) {
    type.Field("nextBtn", &LevelCompletePopupEventListener::nextBtn)
        .Field("manager", &LevelCompletePopupEventListener::manager)
        .Op("MuteSound", &LevelCompletePopupEventListener::MuteSound)
        .Op("Next", &LevelCompletePopupEventListener::Next)
        .Op("Restart", &LevelCompletePopupEventListener::Restart)
        .Op("Home", &LevelCompletePopupEventListener::Home);
}

}  // namespace game
