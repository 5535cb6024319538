#pragma once
// The real game, headless, over a throw-away data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Game.h"
#include "engine/core/Log.h"
#include "engine/platform/Stores.h"

namespace gametest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("qw-game-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        Boot();
    }
    void TearDown() override { game_.reset(); }

    // A new process over the same data folder.
    void Boot() {
        game_.reset();
        app::GameConfig config;
        config.dataDir = data.Path();
        // The shell starts in the menu scene; the consent scene before it has tests of its own.
        config.startScene = "MenuScene";
        game_ = std::make_unique<app::Game>(config);
    }
    void GiveConsent() {
        engine::Stores::Plain().SetInt("PrivacyPolicy", 1);
        engine::Stores::Plain().Save();
    }
    // Consent given, the menu scene loaded and its first frame run.
    void StartMenu() {
        GiveConsent();
        ASSERT_TRUE(game_->Start());
        Frames(1);
    }
    engine::Engine& E() { return game_->Engine(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game_->Frame();
    }

    TempDir data;
    std::unique_ptr<app::Game> game_;
};

}  // namespace gametest
