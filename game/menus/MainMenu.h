#pragma once
// Three advertisement buttons of the main menu.
#include "engine/core/Component.h"
#include "game/ads/AdsFacade.h"

namespace game {

class MainMenu : public engine::Component {
public:
    engine::Ref<AdsFacade> AdsObj;

    void OnFirstRun() override;
    void play();
    void restRT();
    void Exit();
};

}  // namespace game
