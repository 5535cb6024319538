#pragma once
// Puts the game together: the stores in the data folder, the engine with its modules and
// the first scene. The executable, the tests and the benchmarks all start the game here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace app {

struct GameConfig {
    bool headless = true;
    std::uint64_t seed = 0;
    std::filesystem::path dataDir;     // empty: the platform's per-user folder
    std::filesystem::path contentDir;  // empty: the engine's default
    std::string startScene = "Consent";  // the consent screen, which goes on to "MenuScene"
    int width = 1280;
    int height = 720;
    // The headless game quits at content that fails to build after start-up (exit 1);
    // a window shows it to the player instead.
    bool quitOnContentFailure = false;
};

class Game {
public:
    explicit Game(GameConfig config);
    ~Game();

    engine::Engine& Engine() { return *engine_; }
    const GameConfig& Config() const { return config_; }
    // Loads the first scene. False (with the reason logged) when its file is bad.
    bool Start();
    // One frame of the fixed headless step.
    void Frame() { engine_->Step(1.0 / 60.0); }
    // Writes the loaded progress and both stores; also done by the destructor.
    void Flush();

private:
    GameConfig config_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace app
