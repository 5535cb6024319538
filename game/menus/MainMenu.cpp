/*
 * Finds the ads facade once on the first run; each button then asks it for a different
 * advertisement, or does nothing when InCurrentScene returns null.
 */
#include "game/menus/MainMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/shell/SceneLookup.h"

namespace game {

void MainMenu::OnFirstRun() { AdsObj = GetEngine().FindFirst<AdsFacade>(); }

void MainMenu::play() {
    if (AdsFacade* ads = InCurrentScene(AdsObj)) ads->ShowInterstitialAd();
}

void MainMenu::restRT() {
    if (AdsFacade* ads = InCurrentScene(AdsObj)) ads->ShowVideoElseSecondInterstitial();
}

// Only requests an advertisement; the game is not quit here.
void MainMenu::Exit() {
    if (AdsFacade* ads = InCurrentScene(AdsObj)) ads->ShowCachedInterstitial();
}

QW_COMPONENT(MainMenu) {
    type.Field("AdsObj", &MainMenu::AdsObj)
        .Op("play", &MainMenu::play)
        .Op("restRT", &MainMenu::restRT)
        .Op("Exit", &MainMenu::Exit);
}

}  // namespace game
