#include "game/menus/MainMenuEventListener.h"

#include <SDL2/SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "game/menus/Adidspack.h"
#include "game/shell/SceneLookup.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace game {

using GS = GameManager::GameStates;

// Looked up again on each call, unlike the fixed strings in Adidspack.
std::string MainMenuEventListener::VideoChannelLink() {
    return engine::Setting("VIDEO_CHANNEL_LINK", "https://www.youtube.com/@kestrelby");
}

// The sound manager is optional: without one the buttons work silently.
void MainMenuEventListener::PlayClick() {
    if (sm) sm->PlayClickSound();
}

void MainMenuEventListener::OnLive() {
    // The rate button appears once enough of the game has been played; it stays up for
    // the rest of the process.
    if (UserPrefs::UnlockedLevels[0] >= 3 && !UserPrefs::RateUsDone && rateUsBtn) rateUsBtn->SetLive(true);
}

void MainMenuEventListener::OnFirstRun() {
    // The scene's ad facades and sound manager; the splash ad starts loading.
    AdsObj = GetEngine().FindFirst<AdsFacade>();
    fbads = GetEngine().FindFirst<InterstitialAdTest>();
    sm = GetEngine().FindFirst<SoundManager>();
    AdsFacade::SplashInitialise();
    AdsFacade::SplashLoadAd();
}

void MainMenuEventListener::OnFrame() {
    // The platform's back key arrives as the escape key (or, on Android, as AC Back).
    // A new press while the exit panel is already up closes it instead, as players
    // expect of the key that opened it; that press opens nothing until it is let go.
    const engine::Input* input = engine::Input::Get();
    if (!input) return;
    const bool held = input->GetKey(SDLK_ESCAPE) || input->GetKey(SDLK_AC_BACK);
    const bool pressed = input->GetKeyDown(SDLK_ESCAPE) || input->GetKeyDown(SDLK_AC_BACK);
    if (!held) closingHold_ = false;
    if (pressed && exitPanel && exitPanel->liveSelf()) {
        NoExit();
        closingHold_ = true;
    }
    if (held && !closingHold_) Exit();
}

void MainMenuEventListener::Exit() {
    // The exit question comes up in place of the menu (once), with an interstitial.
    if (exitPanel && !exitPanel->liveSelf()) {
        if (container) container->SetLive(false);
        exitPanel->SetLive(true);
        PlayClick();
    }
    if (InterstitialAdTest* ad = InCurrentScene(fbads)) ad->ShowInterstitial();
}

void MainMenuEventListener::NoExit() {
    // The question goes and the menu comes back.
    if (exitPanel && exitPanel->liveSelf()) {
        if (container) container->SetLive(true);
        exitPanel->SetLive(false);
        PlayClick();
    }
}

void MainMenuEventListener::ExitGame() {
    UserPrefs::Save();
    engine::Platform::Quit();
    PlayClick();
}

void MainMenuEventListener::OnClickStartButton() {
    // 7.
    GameManager::Instance()->ChangeState(GS::LevelSelectionMenu);
    PlayClick();
    AdsFacade::SplashShowSplash();
}

void MainMenuEventListener::RateUs() {
    // Rating from the menu does not count as having answered the rate-us popup.
    engine::Platform::OpenURL("market://details?id=" + Adidspack::PACKAGE_NAME);
    UserPrefs::Save();
    PlayClick();
}

void MainMenuEventListener::MoreGames() { engine::Platform::OpenURL(Adidspack::MORE_APPS_URL); }

// On a phone the social buttons only click. Anywhere else a button that does nothing
// visible looks broken, so there they open the game's page in the store, in the browser
// (the platform turns the store link into its web page).
void MainMenuEventListener::Facebook() {
    PlayClick();
    if (!engine::Platform::IsPhone()) engine::Platform::OpenURL("market://details?id=" + Adidspack::PACKAGE_NAME);
}

void MainMenuEventListener::Twitter() {
    PlayClick();
    if (!engine::Platform::IsPhone()) engine::Platform::OpenURL("market://details?id=" + Adidspack::PACKAGE_NAME);
}

void MainMenuEventListener::Youtube() {
    PlayClick();
    engine::Platform::OpenURL(VideoChannelLink());
}

void MainMenuEventListener::Share() {}

QW_COMPONENT(MainMenuEventListener) {
    type.Field("AdsObj", &MainMenuEventListener::AdsObj)
        .Field("fbads", &MainMenuEventListener::fbads)
        .Field("rateUsBtn", &MainMenuEventListener::rateUsBtn)
        .Field("moreGamesBtn", &MainMenuEventListener::moreGamesBtn)
        .Field("container", &MainMenuEventListener::container)
        .Field("exitPanel", &MainMenuEventListener::exitPanel)
        .Field("sm", &MainMenuEventListener::sm)
        .Op("Exit", &MainMenuEventListener::Exit)
        .Op("NoExit", &MainMenuEventListener::NoExit)
        .Op("ExitGame", &MainMenuEventListener::ExitGame)
        .Op("OnClickStartButton", &MainMenuEventListener::OnClickStartButton)
        .Op("RateUs", &MainMenuEventListener::RateUs)
        .Op("MoreGames", &MainMenuEventListener::MoreGames)
        .Op("Facebook", &MainMenuEventListener::Facebook)
        .Op("Twitter", &MainMenuEventListener::Twitter)
        .Op("Youtube", &MainMenuEventListener::Youtube)
        .Op("Share", &MainMenuEventListener::Share);
}

}  // namespace game
