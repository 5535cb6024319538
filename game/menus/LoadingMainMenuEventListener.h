#pragma once
// The main-menu loading screen: a bar that fills by 0.01 on every `loading_delay`-th frame
// and then hands over to the main menu.
#include "engine/core/Component.h"
#include "engine/ui/UiImage.h"
#include "game/shell/GameManager.h"

namespace game {

class LoadingMainMenuEventListener : public engine::Component {
public:
    static inline bool isShow = false;
    engine::Ref<engine::Entity> mainmenuCanvas;
    bool isStartLoading = false;
    engine::Ref<engine::Entity> loadingCanvas;
    engine::Ref<engine::UiImage> loadingSlider;
    int loading_delay = 1;
    engine::Ref<GameManager> manager;

    void OnFirstRun() override;
    void OnFrame() override;
};

}  // namespace game
