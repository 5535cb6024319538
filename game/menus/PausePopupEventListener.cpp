#include "game/menus/PausePopupEventListener.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/GameplayManager.h"
#include "game/menus/EpisodeProgress.h"
#include "game/shell/Constants.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/shell/SceneLookup.h"
#include "game/shell/Show.h"

namespace game {

using GS = GameManager::GameStates;


void PausePopupEventListener::OnFirstRun() {
    AdsObj = GetEngine().FindFirst<AdsFacade>();
}

void PausePopupEventListener::OnLive() {
    // Freeze the game and show the sound switch as it stands.
    FreezeGame(GetEngine());
    SetLive(SoundOnBtn, UserPrefs::PlaySound);
    SetLive(SoundOffBtn, !UserPrefs::PlaySound);
}

void PausePopupEventListener::OnDormant() {
    // Run the game again and keep the sound switch the player chose.
    ThawGame(GetEngine());
    UserPrefs::Save();
}

// The audio stays paused while the popup is up; the new setting applies when it closes.
void PausePopupEventListener::OnClickSoundOn() {
    UserPrefs::PlaySound = false;
    SetLive(SoundOnBtn, false);
    SetLive(SoundOffBtn, true);
}

void PausePopupEventListener::OnClickSoundOff() {
    UserPrefs::PlaySound = true;
    SetLive(SoundOffBtn, false);
    SetLive(SoundOnBtn, true);
}

void PausePopupEventListener::Resume() {
    // Back to play, through an ad once more than three levels are open.
    GameManager* gm = GameManager::Instance();
    // With three unlocked the game goes straight back to Gameplay; with four it passes through
    // DisplayAd first, within the same call.
    if (UnlockedInCurrentEpisode() > 3) gm->ChangeState(GS::DisplayAd);
    gm->ChangeState(GS::Gameplay);
    if (gm->gameplaymanager) gm->gameplaymanager->EnablePlayerInput(true);
}

void PausePopupEventListener::Restart() {
    // The gameplay scene loads again from the start, the hero on foot.
    if (AdsFacade* ads = InCurrentScene(AdsObj)) ads->ShowVideoElseInterstitial();
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    // The mode is static, so reloading the scene would not clear it; it is reset here before the
    // loading state begins.
    GameplayManager::mode = 0;
    gm->ChangeState(GS::LoadingMenu);
}

void PausePopupEventListener::Home() {
    // To the main menu through its loading screen, after an interstitial.
    AdsFacade::HideBanner();
    if (AdsFacade* ads = InCurrentScene(AdsObj)) ads->ShowInterstitialAd();
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GS::DisplayAd);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
    GameplayManager::mode = 0;
    gm->ChangeState(GS::LoadingMainMenu);
}

QW_COMPONENT(PausePopupEventListener) {
    type.Field("AdsObj", &PausePopupEventListener::AdsObj)
        .Field("SoundOffBtn", &PausePopupEventListener::SoundOffBtn)
        .Field("SoundOnBtn", &PausePopupEventListener::SoundOnBtn)
        .Op("OnClickSoundOn", &PausePopupEventListener::OnClickSoundOn)
        .Op("OnClickSoundOff", &PausePopupEventListener::OnClickSoundOff)
        .Op("Resume", &PausePopupEventListener::Resume)
        .Op("Restart", &PausePopupEventListener::Restart)
        .Op("Home", &PausePopupEventListener::Home);
}

}  // namespace game
