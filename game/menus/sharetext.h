#pragma once
// The share button: hands the game's name and its store link to the platform's share sheet.
#include <string>

#include "engine/core/Component.h"
#include "game/shell/SoundManager.h"

namespace game {

class sharetext : public engine::Component {
public:
    std::string subject;
    std::string body;
    engine::Ref<SoundManager> sm;

    sharetext();
    void OnFirstRun() override;
    void shareText();

    // The store's web address for application pages (a setting); its "id" query carries
    // the application identifier.
    static std::string StoreAppsUrl();
};

}  // namespace game
