#include "game/menus/LoadingMenuEventListener.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/shell/Constants.h"
#include "game/shell/Show.h"
#include "game/shell/UserPrefs.h"

namespace game {

void LoadingMenuEventListener::OnLive() {
    // The gameplay scene of the chosen episode starts loading in the background, held.
    isStarted = false;
    isSceneLoaded = false;
    isStarted = true;
    // The episode indexes the scene names; a stored episode outside them loads nothing
    // rather than reading past the end.
    const int episode = std::clamp(UserPrefs::selectedEpisode, 0, static_cast<int>(Constants::SCENE_NAMES.size()) - 1);
    op = GetEngine().LoadSceneInBackground(Constants::SCENE_NAMES[static_cast<std::size_t>(episode)]);
    op->Hold();
}

void LoadingMenuEventListener::OnFrame() {
    // A level started from a frozen popup runs at normal speed.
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

QW_COMPONENT(LoadingMenuEventListener) {
    type.Field("isStarted", &LoadingMenuEventListener::isStarted)
        .Field("isSceneLoaded", &LoadingMenuEventListener::isSceneLoaded)
        .Field("loadingBar", &LoadingMenuEventListener::loadingBar)
        .Op("OnSceneLoaded", &LoadingMenuEventListener::OnSceneLoaded);
}

}  // namespace game
