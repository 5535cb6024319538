#pragma once
// The game's one door to the ad networks: it starts them and offers one operation per way
// of showing an ad. Every operation shows an ad only if one is ready; nothing waits for an
// ad or reads a result. Each request is also written down with whether an ad showed
// (AdRequestLog), for tests and the script driver.
#include "engine/core/Component.h"

namespace game {

class AdsFacade : public engine::Component {
public:
    void OnCreate() override;
    void OnFirstRun() override;

    void ShowBannerAd();
    void ShowInterstitialAd();
    void ShowVideoElseInterstitial();
    void ShowVideoElseSecondInterstitial();
    void ShowCachedInterstitial();

    // Networks the game reaches directly, not through the facade.
    static void HideBanner();        // the first interstitial network's banner
    static void SplashInitialise();  // the splash-ad network
    static void SplashLoadAd();
    static void SplashShowSplash();
    static void SplashShowAd();
};

}  // namespace game
