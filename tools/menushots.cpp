// menushots: renders every menu screen and popup of the game, headless, to PNG files.
//
//   menushots OUTPUT_DIR [WxH ...]        (default sizes: 1920x1080 and 2400x1080)
//
// It plays the real game over a throw-away data folder: the consent screen, the loading
// screens, the main menu with its exit panel, level and vehicle selection with their
// popups, and the gameplay popups over the menu backdrop. Files are named
// menus-SCREEN-WxH.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/Game.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "game/menus/LevelSelectionMenuListener.h"
#include "game/menus/LoadingMenuEventListener.h"
#include "game/menus/MainMenuEventListener.h"
#include "game/menus/PrivacyPolicy.h"
#include "game/menus/VehicleSelectionMenuEventListener.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"

namespace {

using GS = game::GameManager::GameStates;

struct Shooter {
    app::Game& game;
    std::filesystem::path dir;
    std::vector<std::pair<int, int>> sizes;
    bool ok = true;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) game.Frame();
    }
    void Shot(const std::string& name) {
        for (auto [w, h] : sizes) {
            const auto file = dir / ("menus-" + name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
            std::string error;
            if (!engine::Renderer::CaptureFrame(game.Engine(), file, w, h, &error)) {
                std::fprintf(stderr, "menushots: %s: %s\n", file.string().c_str(), error.c_str());
                ok = false;
            } else {
                std::printf("%s\n", file.string().c_str());
            }
        }
    }
};

template <class T>
T* Find() {
    return engine::Engine::Current()->FindFirst<T>();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: menushots OUTPUT_DIR [WxH ...]\n");
        return 2;
    }
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "menushots: '%s' is not a size like 1920x1080\n", argv[i]);
            return 2;
        }
        sizes.emplace_back(w, h);
    }
    if (sizes.empty()) sizes = {{1920, 1080}, {2400, 1080}};
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    std::random_device rd;
    const auto data = std::filesystem::temp_directory_path() / ("qw-menushots-" + std::to_string(rd()));
    int status = 0;
    {
        app::GameConfig config;
        config.dataDir = data;
        config.startScene = "Consent";
        app::Game game(config);
        engine::Engine& e = game.Engine();
        if (!e.GetSubsystem<engine::UiSystem>()) e.AddSubsystem(std::make_unique<engine::UiSystem>());
        if (!game.Start()) {
            std::fprintf(stderr, "menushots: %s\n", e.LastLoadError().c_str());
            return 1;
        }
        Shooter s{game, dir, sizes};

        // First launch: the consent screen.
        s.Frames(2);
        s.Shot("consent");
        if (auto* consent = Find<game::PrivacyPolicy>()) consent->AcceptPolicy();
        s.Frames(2);

        // The main-menu loading bar, part filled.
        s.Frames(70);
        s.Shot("loading-main-menu");
        // Some progress, so the rate button shows and a few levels are open.
        game::UserPrefs::UnlockedLevels[0] = 4;
        game::GameManager* gm = game::GameManager::Instance();
        s.Frames(400);
        gm->ChangeState(GS::MainMenu);
        s.Frames(1);
        s.Shot("main-menu");
        if (auto* menu = Find<game::MainMenuEventListener>()) {
            menu->Exit();
            s.Frames(1);
            s.Shot("main-menu-exit");
            menu->NoExit();
        }

        gm->ChangeState(GS::LevelSelectionMenu);
        s.Frames(1);
        s.Shot("level-selection");
        if (auto* levels = Find<game::LevelSelectionMenuListener>()) {
            levels->OnClickLevel("5");
            s.Frames(1);
            s.Shot("level-selection-unlock");
            levels->OnClickNo();
            levels->OnClickLevel("8");
            s.Frames(1);
            s.Shot("level-selection-locked");
            levels->OnClickOkNoVideoAvailable();
        }

        gm->ChangeState(GS::VehicleSelecionMenu);
        s.Frames(1);
        s.Shot("vehicle-selection");
        if (auto* vehicles = Find<game::VehicleSelectionMenuEventListener>()) {
            vehicles->NavRight();
            s.Frames(1);
            s.Shot("vehicle-selection-locked");
            vehicles->Next();
            s.Frames(1);
            s.Shot("vehicle-selection-unlock");
            vehicles->OnClickNo();
            for (int v = 3; v <= 5; ++v) vehicles->NavRight();
            s.Frames(1);
            s.Shot("vehicle-selection-last");
            while (vehicles->currentVehicle > 1) vehicles->NavLeft();
        }

        // The gameplay loading screen with its bar part way (there is no gameplay scene to
        // load in the shipped content yet, so the bar is set by hand).
        gm->ChangeState(GS::LoadingMenu);
        s.Frames(1);
        if (auto* loading = Find<game::LoadingMenuEventListener>()) {
            loading->isStarted = false;
            if (loading->loadingBar) loading->loadingBar->fill = 0.65f;
        }
        s.Shot("loading-level");

        // The popups of play, over the backdrop.
        const std::pair<GS, const char*> popups[] = {{GS::PausePopup, "pause"},
                                                     {GS::LevelCompletePopup, "level-complete"},
                                                     {GS::LevelFailPopup, "level-fail"},
                                                     {GS::RateUsPopup, "rate-us"},
                                                     {GS::OutOfTime, "out-of-time"}};
        for (const auto& [state, name] : popups) {
            gm->ChangeState(GS::DisplayAd);
            gm->ChangeState(state);
            s.Frames(1);
            s.Shot(name);
        }
        status = s.ok ? 0 : 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}
