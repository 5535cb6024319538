#include "game/shell/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Stores.h"
#include "engine/ui/UiSystem.h"
#include "game/shell/SoundManager.h"
#include "game/shell/UserPrefs.h"

namespace game {

using GS = GameManager::GameStates;

const char* GameManager::StateName(GameStates s) {
    switch (s) {
        case GS::None: return "None";
        case GS::Gameplay: return "Gameplay";
        case GS::DisplayAd: return "DisplayAd";
        case GS::MainMenu: return "MainMenu";
        case GS::VehicleSelecionMenu: return "VehicleSelecionMenu";
        case GS::LevelSelectionMenu: return "LevelSelectionMenu";
        case GS::LoadingMenu: return "LoadingMenu";
        case GS::LoadingMainMenu: return "LoadingMainMenu";
        case GS::PausePopup: return "PausePopup";
        case GS::LevelCompletePopup: return "LevelCompletePopup";
        case GS::LevelFailPopup: return "LevelFailPopup";
        case GS::RateUsPopup: return "RateUsPopup";
        case GS::OutOfTime: return "OutOfTime";
    }
    return "Unknown";
}

std::string GameManager::ScreenPath(GameStates s) {
    switch (s) {
        case GS::MainMenu: return "Menus/MainMenu";
        case GS::VehicleSelecionMenu: return "Menus/VehicleSelectionMenu";
        case GS::LevelSelectionMenu: return "Menus/LevelSelectionMenu";
        case GS::LoadingMenu: return "Menus/LoadingMenu";
        case GS::LoadingMainMenu: return "Menus/LoadingMainMenu";
        case GS::PausePopup: return "SubMenus/PausePopup";
        case GS::LevelCompletePopup: return "SubMenus/LevelCompletePopup";
        case GS::LevelFailPopup: return "SubMenus/LevelFailPopup";
        case GS::RateUsPopup: return "SubMenus/RateUsPopup";
        case GS::OutOfTime: return "SubMenus/OutOfTimePopup";
        default: return {};
    }
}

engine::Ref<engine::Entity>& GameManager::CacheEntry(GameStates s) {
    switch (s) {
        case GS::MainMenu: return MainMenu;
        case GS::VehicleSelecionMenu: return VehicleSelecionMenu;
        case GS::LevelSelectionMenu: return LevelSelectionMenu;
        case GS::LoadingMenu: return LoadingMenu;
        case GS::LoadingMainMenu: return LoadingMainMenu;
        case GS::PausePopup: return PausePopup;
        case GS::LevelCompletePopup: return LevelCompletePopup;
        case GS::LevelFailPopup: return LevelFailPopup;
        case GS::RateUsPopup: return RateUsPopup;
        default: return OutOfTimePopup;
    }
}

std::vector<std::string> GameManager::ShownScreens() const {
    std::vector<std::string> out;
    auto* self = const_cast<GameManager*>(this);
    for (int i = 3; i <= 12; ++i) {
        const auto s = static_cast<GS>(i);
        engine::Entity* screen = self->CacheEntry(s).Get();
        if (!screen || !screen->IsLive()) continue;
        const std::string path = ScreenPath(s);
        out.push_back(path.substr(path.find('/') + 1));
    }
    return out;
}

void GameManager::OnAfterFrame() {
    // Only once the manager has started: before that no screen can be shown anyway.
    if (UserPrefs::FirstLaunch || GetEngine().ContentFailure().empty()) return;
    if (currentGameState != GameStates::LoadingMenu) ChangeState(GameStates::LoadingMenu);
}

void GameManager::OnFirstRun() {
    // The manager outlives scene loads.
    engine::KeepAcrossLoads(&entity());
    // Not the first launch: show the screen of the state it is in.
    if (!UserPrefs::FirstLaunch) {
        ChangeState(currentGameState);
        return;
    }
    engine::Log::Info("This is first launch");
    // Without stored consent nothing is shown: consent is asked only in the consent scene.
    if (engine::Stores::Plain().GetInt("PrivacyPolicy", 0) != 1) return;
    // The stored progress, once.
    UserPrefs::FirstLaunch = false;
    UserPrefs::Load();
    ChangeState(GS::LoadingMainMenu);
    // The screen stays on; the game runs at 60 frames a second.
    engine::Platform::SetSleepTimeout(-1);
    engine::Platform::SetTargetFrameRate(60);
}

void GameManager::ChangeState(GameStates state) {
    // A level that is being left behind the gameplay loading screen can no longer end: a
    // level-end popup it had scheduled (a fail shortly before the player restarted from the
    // pause popup) would otherwise show over the loading screen, with its jingle.
    if (currentGameState == GS::LoadingMenu && (state == GS::LevelCompletePopup || state == GS::LevelFailPopup)) {
        engine::Log::Info(std::string("ignored ") + StateName(state) + ": the level is being left");
        return;
    }
    previousGameState = currentGameState;
    currentGameState = state;
    // Level completions are counted; gameplay brings the HUD back.
    if (state == GS::LevelCompletePopup) {
        ++LevelCompleteCounter;
    } else if (state == GS::Gameplay && hud) {
        hud->SetLive(true);
    }
    // Every third level-complete request becomes the rate-us popup.
    if (currentGameState == GS::LevelCompletePopup && LevelCompleteCounter % 3 == 0) {
        currentGameState = GS::RateUsPopup;
        previousGameState = GS::LevelCompletePopup;
    }
    // The state's music and effects.
    if (SoundManager* sm = SoundManager::Instance()) sm->ChangeSound(currentGameState);
    // A tap begun on the screen being left never acts on the next one (the second tap
    // of a quick double tap on a popup's button would land on the menu under it).
    if (currentGameState != previousGameState)
        if (auto* ui = GetEngine().GetSubsystem<engine::UiSystem>()) ui->NewScreenShown();
    ShowPopup(currentGameState);
}

// There is one step of history, and going back is itself a change of state. From
// LevelSelectionMenu back to MainMenu, the previous state becomes LevelSelectionMenu, so a second
// call returns there.
void GameManager::PreviousMenu() { ChangeState(previousGameState); }

engine::Entity* GameManager::LoadScreen(GameStates s, engine::Ref<engine::Entity>& entry, engine::Entity* parent) {
    if (entry) return entry.Get();
    engine::Entity* tmpl = GetEngine().LoadTemplate(ScreenPath(s));
    if (!tmpl) return nullptr;  // the error names the file
    entry = GetEngine().Copy(tmpl, parent);
    return entry.Get();
}

void GameManager::ShowPopup(GameStates state) {
    // One popup at a time.
    if (currentPopup) currentPopup->SetLive(false);
    // Not a popup: a menu, or no screen at all.
    if (!IsPopup(state)) {
        ShowMenu(state);
        return;
    }
    // The popup's screen, made from its file the first time.
    currentGameState = state;
    engine::Entity* screen = LoadScreen(state, CacheEntry(state), Popups.Get());
    currentPopup = screen;
    if (screen) screen->SetLive(true);
    // The HUD goes while a popup is up.
    if (hud) hud->SetLive(false);
}

void GameManager::ShowMenu(GameStates state) {
    // One menu at a time.
    if (currentMenu) currentMenu->SetLive(false);
    // None, Gameplay and DisplayAd show no screen at all.
    if (!IsMenu(state)) return;
    engine::Entity* screen = nullptr;
    if (state != GS::LoadingMainMenu) {
        // The menu's screen, made from its file the first time.
        currentGameState = state;
        screen = LoadScreen(state, CacheEntry(state), Menus.Get());
    } else {
        // The main-menu loading screen already counts as the main menu.
        currentGameState = GS::MainMenu;
        screen = LoadScreen(state, LoadingMainMenu, Menus.Get());
    }
    currentMenu = screen;
    if (screen) screen->SetLive(true);
}

QW_COMPONENT(GameManager) {
    type.Field("PrivacyPolicy", &GameManager::PrivacyPolicy)
        .Field("MainMenu", &GameManager::MainMenu)
        .Field("LoadingMainMenu", &GameManager::LoadingMainMenu)
        .Field("VehicleSelecionMenu", &GameManager::VehicleSelecionMenu)
        .Field("LevelSelectionMenu", &GameManager::LevelSelectionMenu)
        .Field("LoadingMenu", &GameManager::LoadingMenu)
        .Field("PausePopup", &GameManager::PausePopup)
        .Field("LevelCompletePopup", &GameManager::LevelCompletePopup)
        .Field("LevelFailPopup", &GameManager::LevelFailPopup)
        .Field("RateUsPopup", &GameManager::RateUsPopup)
        .Field("OutOfTimePopup", &GameManager::OutOfTimePopup)
        .Field("hud", &GameManager::hud)
        .Field("currentGameState", &GameManager::currentGameState)
        .Field("previousGameState", &GameManager::previousGameState)
        .Field("currentMenu", &GameManager::currentMenu)
        .Field("currentPopup", &GameManager::currentPopup)
        .Field("Menus", &GameManager::Menus)
        .Field("Popups", &GameManager::Popups)
        .Field("LevelCompleteCounter", &GameManager::LevelCompleteCounter)
        .Op("PreviousMenu", &GameManager::PreviousMenu)
        .Op("ChangeState", &GameManager::ChangeState);
}

}  // namespace game
