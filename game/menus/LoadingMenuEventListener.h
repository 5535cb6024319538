#pragma once
// The gameplay loading screen: loads the gameplay scene in the background with the switch
// held back, shows the progress, and lets the switch happen half a second after the
// progress passes 0.85. When content cannot be built (the scene, a template or animation it
// uses, the city) it shows what failed, where, and the way back to the main menu.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace game {

class LoadingMenuEventListener : public engine::Component {
public:
    std::shared_ptr<engine::SceneLoad> op;
    bool isStarted = false;
    bool isSceneLoaded = false;
    engine::Ref<engine::UiImage> loadingBar;
    // The failure panel (hidden while loading) and its message.
    engine::Ref<engine::Entity> failurePanel;
    engine::Ref<engine::Text> failureText;
    bool showingFailure = false;

    void OnLive() override;
    void OnFrame() override;
    void OnSceneLoaded();
    // The failure panel's button: drops the failed load and goes to the main menu.
    void BackToMainMenu();

    // The first lines of an error, each cut to a readable length, for the panel.
    static std::string Summary(const std::string& error);

private:
    void ShowFailure();
};

}  // namespace game
