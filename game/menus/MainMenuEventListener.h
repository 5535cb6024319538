#pragma once
// The main menu: start, rate, more games, the social links and the exit confirmation.
#include "engine/core/Component.h"
#include "game/ads/AdsFacade.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/shell/SoundManager.h"

namespace game {

class MainMenuEventListener : public engine::Component {
public:
    engine::Ref<AdsFacade> AdsObj;
    engine::Ref<InterstitialAdTest> fbads;
    engine::Ref<engine::Entity> rateUsBtn;     // only ever switched on here
    engine::Ref<engine::Entity> moreGamesBtn;
    engine::Ref<engine::Entity> container;     // the menu's buttons
    engine::Ref<engine::Entity> exitPanel;     // the exit confirmation
    engine::Ref<SoundManager> sm;

    void OnLive() override;
    void OnFirstRun() override;
    void OnFrame() override;

    void Exit();
    void NoExit();
    void ExitGame();
    void OnClickStartButton();
    void RateUs();
    void MoreGames();
    void Facebook();
    void Twitter();
    void Youtube();
    void Share();

    // The studio's video channel (a setting).
    static std::string VideoChannelLink();

private:
    // The back key went down to close the exit panel: until it comes up it opens nothing.
    bool closingHold_ = false;
    void PlayClick();
};

}  // namespace game
