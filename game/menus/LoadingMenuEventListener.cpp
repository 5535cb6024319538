#include "game/menus/LoadingMenuEventListener.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/GameplayManager.h"
#include "game/shell/Constants.h"
#include "game/shell/GameManager.h"
#include "game/shell/Show.h"
#include "game/shell/UserPrefs.h"

namespace game {

namespace {
constexpr std::size_t kSummaryLines = 4;
constexpr std::size_t kSummaryLineLength = 160;
}  // namespace

std::string LoadingMenuEventListener::Summary(const std::string& error) {
    std::string out;
    std::size_t start = 0, lines = 0;
    while (start < error.size() && lines < kSummaryLines) {
        std::size_t end = error.find('\n', start);
        if (end == std::string::npos) end = error.size();
        std::string line = error.substr(start, end - start);
        if (line.size() > kSummaryLineLength) line = line.substr(0, kSummaryLineLength - 3) + "...";
        out += (out.empty() ? "" : "\n") + line;
        ++lines;
        start = end + 1;
    }
    if (start < error.size()) out += "\n(more in the log)";
    return out;
}

void LoadingMenuEventListener::OnLive() {
    // The gameplay scene of the chosen episode starts loading in the background, held.
    isStarted = false;
    isSceneLoaded = false;
    showingFailure = false;
    SetLive(failurePanel, false);
    // Shown for content that already failed (the manager brings the screen up for it).
    if (!GetEngine().ContentFailure().empty()) {
        ShowFailure();
        return;
    }
    isStarted = true;
    // The episode indexes the scene names; a stored episode outside them loads nothing
    // rather than reading past the end.
    const int episode = std::clamp(UserPrefs::selectedEpisode, 0, static_cast<int>(Constants::SCENE_NAMES.size()) - 1);
    op = GetEngine().LoadSceneInBackground(Constants::SCENE_NAMES[static_cast<std::size_t>(episode)]);
    op->Hold();
}

void LoadingMenuEventListener::OnFrame() {
    // Whatever stands behind the failure message stays frozen.
    if (showingFailure) return;
    // A level started from a frozen popup runs at normal speed.
    // The scene that failed to build, or content that failed as the new scene came up (its
    // city), while this screen is still in front.
    if (!GetEngine().ContentFailure().empty()) {
        ShowFailure();
        return;
    }
    ThawGame(GetEngine(), false);
    if (!isStarted || !op) return;
    if (loadingBar) loadingBar->fill = op->progress();
    if (op->progress() > 0.85f && !isSceneLoaded) {
        isSceneLoaded = true;
        CallLater("OnSceneLoaded", 0.5f);
    }
}

void LoadingMenuEventListener::OnSceneLoaded() {
    // The loaded scene is let through; its mission controller requests Gameplay once it starts.
    isStarted = false;
    if (op) op->Release();
}

void LoadingMenuEventListener::ShowFailure() {
    showingFailure = true;
    isStarted = false;
    op.reset();
    CancelCalls();
    SetLive(failurePanel, true);
    const std::string& error = GetEngine().ContentFailure();
    if (failureText) failureText->text = Summary(error.empty() ? "the level could not be loaded" : error);
    // A scene that came up without its city must not play on behind the message.
    FreezeGame(GetEngine(), false);
    if (GameManager* gm = GameManager::Instance(); gm && gm->hud) gm->hud->SetLive(false);
}

void LoadingMenuEventListener::BackToMainMenu() {
    GetEngine().ClearContentFailure();
    showingFailure = false;
    SetLive(failurePanel, false);
    ThawGame(GetEngine());
    GameManager* gm = GameManager::Instance();
    gm->ChangeState(GameManager::GameStates::DisplayAd);
    GetEngine().LoadScene(Constants::SCENE_NAMES[0]);
    GameplayManager::mode = 0;
    gm->ChangeState(GameManager::GameStates::MainMenu);
}

QW_COMPONENT(LoadingMenuEventListener) {
    type.Field("isStarted", &LoadingMenuEventListener::isStarted)
        .Field("isSceneLoaded", &LoadingMenuEventListener::isSceneLoaded)
        .Field("loadingBar", &LoadingMenuEventListener::loadingBar)
        .Field("failurePanel", &LoadingMenuEventListener::failurePanel)
        .Field("failureText", &LoadingMenuEventListener::failureText)
        .Field("showingFailure", &LoadingMenuEventListener::showingFailure)
        .Op("OnSceneLoaded", &LoadingMenuEventListener::OnSceneLoaded)
        .Op("BackToMainMenu", &LoadingMenuEventListener::BackToMainMenu);
}

}  // namespace game
