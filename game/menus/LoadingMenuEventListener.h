#pragma once
// The gameplay loading screen: loads the gameplay scene in the background with the switch
// held back, shows the progress, and lets the switch happen half a second after the
// progress passes 0.85.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiImage.h"

namespace game {

class LoadingMenuEventListener : public engine::Component {
public:
    std::shared_ptr<engine::SceneLoad> op;
    bool isStarted = false;
    bool isSceneLoaded = false;
    engine::Ref<engine::UiImage> loadingBar;

    void OnLive() override;
    void OnFrame() override;
    void OnSceneLoaded();
};

}  // namespace game
