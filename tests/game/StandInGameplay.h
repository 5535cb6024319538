#pragma once
// The game's content linked into a throw-away folder, with a gameplay scene that holds only
// what the menus and popups talk to: the mission controller and the ad components. For tests
// of the real game's screens that need no level.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "GameFixture.h"
#include "app/Game.h"
#include "engine/platform/Stores.h"

namespace gametest {

inline constexpr const char* kStandInGameplay = R"({"objects": [
            {"name": "GameplayManager", "components": [{"type": "GameplayManager"}]},
            {"name": "Ads", "components": [{"type": "AdsFacade"}, {"type": "InterstitialAdTest"}]}]})";

class StandInGameplayContent {
public:
    // `gameplay`: the gameplay scene's text (a broken one for tests of load failures).
    explicit StandInGameplayContent(const std::string& gameplay = kStandInGameplay) {
        namespace fs = std::filesystem;
        const fs::path real = QW_CONTENT_DIR;
        fs::create_directories(dir_.Path() / "scenes");
        for (const auto& entry : fs::directory_iterator(real))
            if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), dir_.Path() / entry.path().filename());
        // Every scene but the gameplay one, which is written below: writing through a link
        // to the real scene would overwrite the game's content.
        for (const auto& entry : fs::directory_iterator(real / "scenes"))
            if (entry.path().filename() != "Gameplay.json")
                fs::create_symlink(entry.path(), dir_.Path() / "scenes" / entry.path().filename());
        std::ofstream(dir_.Path() / "scenes" / "Gameplay.json") << gameplay;
    }
    const std::filesystem::path& Path() const { return dir_.Path(); }

    // The real game on this content with its data in `data`, consent given, not yet started.
    std::unique_ptr<app::Game> Game(const std::filesystem::path& data) const {
        app::GameConfig config;
        config.dataDir = data;
        config.contentDir = dir_.Path();
        config.startScene = "MenuScene";
        auto game = std::make_unique<app::Game>(config);
        engine::Stores::Plain().SetInt("PrivacyPolicy", 1);
        return game;
    }

private:
    TempDir dir_;
};

}  // namespace gametest
