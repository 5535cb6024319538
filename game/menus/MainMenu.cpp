#include "game/menus/MainMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace game {

void MainMenu::Start() { AdsObj = GetEngine().FindObjectOfType<AdsFacade>(); }

void MainMenu::play() {
    if (AdsObj) AdsObj->ShowInterstitialAd();
}

void MainMenu::restRT() {
    if (AdsObj) AdsObj->ShowVideoElseSecondInterstitial();
}

void MainMenu::Exit() {
    if (AdsObj) AdsObj->ShowCachedInterstitial();
}

QW_COMPONENT(MainMenu) {
    type.Field("AdsObj", &MainMenu::AdsObj)
        .Op("play", &MainMenu::play)
        .Op("restRT", &MainMenu::restRT)
        .Op("Exit", &MainMenu::Exit);
}

}  // namespace game
