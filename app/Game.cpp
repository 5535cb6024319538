#include "app/Game.h"

#include "app/SceneLookups.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiSystem.h"
#include "game/Layers.h"
#include "engine/platform/Platform.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Stores.h"
#include "game/GameHooks.h"
#include "game/shell/UserPrefs.h"

namespace app {

Game::Game(GameConfig config) : config_(std::move(config)) {
    // Process-wide state starts over, as it would in a new process.
    game::UserPrefs::ResetToStartValues();
    engine::Platform::Reset();
    engine::Platform::SetLive(!config_.headless);
    game::InstallGameHooks();
    engine::Stores::Open(config_.dataDir.empty() ? engine::DefaultDataDir() : config_.dataDir);

    engine::EngineConfig ec;
    ec.headless = config_.headless;
    ec.quitOnContentFailure = config_.quitOnContentFailure;
    ec.seed = config_.seed;
    ec.contentDir = config_.contentDir;
    engine_ = std::make_unique<engine::Engine>(ec);
    // Input first: every later module reads this frame's input.
    engine_->AddSubsystem(std::make_unique<engine::Input>());
    // The UI routes this frame's pointer and touches to buttons.
    engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
    // Bodies, colliders, triggers and contacts of the gameplay scene.
    engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    game::layers::InstallLayerRules();
    engine_->AddSubsystem(std::make_unique<engine::AudioSystem>(config_.headless));
    // What the script driver looks up every frame, kept between frames.
    engine_->AddSubsystem(std::make_unique<SceneLookups>());
}

Game::~Game() {
    Flush();
    engine_.reset();
    engine::Stores::Close();
}

bool Game::Start() { return engine_->LoadSceneNow(config_.startScene); }

void Game::Flush() {
    // Progress earned in memory but not yet written (a level unlocked by a completion is
    // stored only when its popup closes) must survive the player quitting before that.
    // Before the progress was loaded the memory holds only start values, which must never
    // overwrite what is stored.
    if (!game::UserPrefs::FirstLaunch) game::UserPrefs::Save();
    engine::Stores::FlushAll();
}

}  // namespace app
