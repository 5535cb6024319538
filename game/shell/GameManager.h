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

    engine::Ref<engine::GameObject> PrivacyPolicy;
    // Menu screen cache, empty until each screen is first shown.
    engine::Ref<engine::GameObject> MainMenu;
    engine::Ref<engine::GameObject> LoadingMainMenu;
    engine::Ref<engine::GameObject> VehicleSelecionMenu;
    engine::Ref<engine::GameObject> LevelSelectionMenu;
    engine::Ref<engine::GameObject> LoadingMenu;
    // Popup screen cache.
    engine::Ref<engine::GameObject> PausePopup;
    engine::Ref<engine::GameObject> LevelCompletePopup;
    engine::Ref<engine::GameObject> LevelFailPopup;
    engine::Ref<engine::GameObject> RateUsPopup;
    engine::Ref<engine::GameObject> OutOfTimePopup;
    // The gameplay HUD; its own component stores it here whenever it becomes active.
    engine::Ref<engine::GameObject> hud;
    GameStates currentGameState = GameStates::None;
    GameStates previousGameState = GameStates::None;
    engine::Ref<engine::GameObject> currentMenu;
    engine::Ref<engine::GameObject> currentPopup;
    // Parents of the loaded screens, inside the manager's own hierarchy.
    engine::Ref<engine::GameObject> Menus;
    engine::Ref<engine::GameObject> Popups;
    engine::Ref<GameplayManager> gameplaymanager;
    int LevelCompleteCounter = 0;

    void Start() override;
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
    engine::Ref<engine::GameObject>& CacheEntry(GameStates s);
    engine::GameObject* LoadScreen(GameStates s, engine::Ref<engine::GameObject>& entry, engine::GameObject* parent);
};

}  // namespace game
