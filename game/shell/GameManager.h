#pragma once
// The game-wide flow controller: owns the current state and shows exactly one menu or one
// popup for it, loading each screen from the resources once and caching it for the rest
// of the process.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/shell/SingletonBase.h"

namespace game {

class GameplayManager;

class GameManager : public SingletonBase<GameManager> {
public:
    enum class GameStates : int {
        None = 0,
        Gameplay = 1,
        DisplayAd = 2,
        MainMenu = 3,
        VehicleSelecionMenu = 4,
        LevelSelectionMenu = 5,
        LoadingMenu = 6,
        LoadingMainMenu = 7,
        PausePopup = 8,
        LevelCompletePopup = 9,
        LevelFailPopup = 10,
        RateUsPopup = 11,
        OutOfTime = 12,
    };

    engine::Ref<engine::Entity> PrivacyPolicy;
    // Menu screen cache, empty until each screen is first shown.
    engine::Ref<engine::Entity> MainMenu;
    engine::Ref<engine::Entity> LoadingMainMenu;
    engine::Ref<engine::Entity> VehicleSelecionMenu;
    engine::Ref<engine::Entity> LevelSelectionMenu;
    engine::Ref<engine::Entity> LoadingMenu;
    // Popup screen cache.
    engine::Ref<engine::Entity> PausePopup;
    engine::Ref<engine::Entity> LevelCompletePopup;
    engine::Ref<engine::Entity> LevelFailPopup;
    engine::Ref<engine::Entity> RateUsPopup;
    engine::Ref<engine::Entity> OutOfTimePopup;
    // The gameplay HUD; its own component stores it here whenever it becomes active.
    engine::Ref<engine::Entity> hud;
    GameStates currentGameState = GameStates::None;
    GameStates previousGameState = GameStates::None;
    engine::Ref<engine::Entity> currentMenu;
    engine::Ref<engine::Entity> currentPopup;
    // Parents of the loaded screens, inside the manager's own hierarchy.
    engine::Ref<engine::Entity> Menus;
    engine::Ref<engine::Entity> Popups;
    engine::Ref<GameplayManager> gameplaymanager;
    int LevelCompleteCounter = 0;

    void OnFirstRun() override;
    // Content that failed to build while the game runs (a broken scene, template, city)
    // is put in front of the player on the loading screen, with the way home.
    void OnAfterFrame() override;
    void ChangeState(GameStates state);
    void PreviousMenu();
    void ShowPopup(GameStates state);
    void ShowMenu(GameStates state);

    static bool IsMenu(GameStates s) { return int(s) >= 3 && int(s) <= 7; }
    static bool IsPopup(GameStates s) { return int(s) >= 8 && int(s) <= 12; }
    static const char* StateName(GameStates s);
    // The resource path of a state's screen; empty for states without one.
    static std::string ScreenPath(GameStates s);
    // Names (as in their resource paths) of the cached screens now shown.
    std::vector<std::string> ShownScreens() const;

private:
    engine::Ref<engine::Entity>& CacheEntry(GameStates s);
    engine::Entity* LoadScreen(GameStates s, engine::Ref<engine::Entity>& entry, engine::Entity* parent);
};

}  // namespace game
