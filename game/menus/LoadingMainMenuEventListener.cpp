#include "game/menus/LoadingMainMenuEventListener.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace game {

using GS = GameManager::GameStates;

void LoadingMainMenuEventListener::OnFirstRun() {
    // The bar starts filling; full, it hands over to the main menu.
    manager = GetEngine().FindFirst<GameManager>();
    engine::Log::Info("Start Loading");
    isStartLoading = true;
}

void LoadingMainMenuEventListener::OnFrame() {
    // A delay below 1 never advances the bar (and must not divide by zero).
    if (!isStartLoading || loading_delay < 1 || !loadingSlider) return;
    if (GetEngine().FrameCount() % static_cast<std::uint64_t>(loading_delay) != 0) return;
    engine::UiImage& bar = *loadingSlider;
    if (bar.fill < 1.f) {
        // Kept on the hundredths so that 100 steps make exactly a full bar: summing 0.01 in
        // floating point falls just short of 1 and would take a 101st step.
        bar.fill = std::round((bar.fill + 0.01f) * 100.f) / 100.f;
        return;
    }
    // Full: on to the main menu, the bar empty for next time.
    isStartLoading = false;
    if (manager) {
        manager->ChangeState(GS::MainMenu);
        bar.fill = 0.f;
        isStartLoading = true;
    }
}

QW_COMPONENT(LoadingMainMenuEventListener) {
    type.StaticField("isShow", &LoadingMainMenuEventListener::isShow)
        .Field("mainmenuCanvas", &LoadingMainMenuEventListener::mainmenuCanvas)
        .Field("isStartLoading", &LoadingMainMenuEventListener::isStartLoading)
        .Field("loadingCanvas", &LoadingMainMenuEventListener::loadingCanvas)
        .Field("loadingSlider", &LoadingMainMenuEventListener::loadingSlider)
        .Field("loading_delay", &LoadingMainMenuEventListener::loading_delay)
        .Field("manager", &LoadingMainMenuEventListener::manager);
}

}  // namespace game
