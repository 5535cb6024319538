#include "game/ads/AdsFacade.h"

#include "engine/core/TypeRegistry.h"
#include "game/ads/AdRequestLog.h"

namespace game {
namespace {
constexpr const char* kFirst = "first-interstitial";
constexpr const char* kVideo = "video";
constexpr const char* kSecond = "second-interstitial";
constexpr const char* kThird = "third-interstitial";
constexpr const char* kFifth = "fifth";
constexpr const char* kSplash = "splash";

// No network is ready in this build: every show request finds nothing to show.
bool VideoReady() { return false; }
bool FirstHasInterstitial() { return false; }
bool SecondInterstitialLoaded() { return false; }
bool ThirdInitialised() { return false; }
}  // namespace

void AdsFacade::Awake() { AdRequestLog::Record("Initialise", kFirst); }

void AdsFacade::Start() {
    // The banner is parked off screen first, then put back at the corner.
    AdRequestLog::Record("SetBannerPosition(-10000,-40000)", kFirst);
    AdRequestLog::Record("SetBannerPosition(0,0)", kFirst);
    AdRequestLog::Record("Initialise", kVideo);
    AdRequestLog::Record("CacheInterstitial(default)", kThird);
    AdRequestLog::Record("Initialise", kSecond);
    AdRequestLog::Record("LoadInterstitial", kSecond);
    AdRequestLog::Record("Start", kFifth);
    AdRequestLog::Record("FetchInterstitial", kFifth);
#ifdef __ANDROID__
    AdRequestLog::Record("FetchVideo(default)", kFifth);
#endif
}

void AdsFacade::ShowBannerAd() { AdRequestLog::Record("ShowBannerAd", kFirst); }

void AdsFacade::ShowInterstitialAd() { AdRequestLog::Record("ShowInterstitialAd", kFirst, FirstHasInterstitial()); }

void AdsFacade::ShowVideoElseInterstitial() {
    const bool video = VideoReady();
    AdRequestLog::Record("ShowVideoElseInterstitial", kVideo, video);
    if (!video) AdRequestLog::Record("ShowVideoElseInterstitial", kFirst, FirstHasInterstitial());
}

void AdsFacade::ShowVideoElseSecondInterstitial() {
    const bool video = VideoReady();
    AdRequestLog::Record("ShowVideoElseSecondInterstitial", kVideo, video);
    if (!video) AdRequestLog::Record("ShowVideoElseSecondInterstitial", kSecond, SecondInterstitialLoaded());
}

void AdsFacade::ShowCachedInterstitial() { AdRequestLog::Record("ShowCachedInterstitial", kThird, ThirdInitialised()); }

void AdsFacade::HideBanner() { AdRequestLog::Record("HideBanner", kFirst); }
void AdsFacade::SplashInitialise() { AdRequestLog::Record("Initialise", kSplash); }
void AdsFacade::SplashLoadAd() { AdRequestLog::Record("LoadAd", kSplash); }
void AdsFacade::SplashShowSplash() { AdRequestLog::Record("ShowSplash", kSplash); }
void AdsFacade::SplashShowAd() { AdRequestLog::Record("ShowAd", kSplash); }

QW_COMPONENT(AdsFacade) {
    type.Op("ShowBannerAd", &AdsFacade::ShowBannerAd)
        .Op("ShowInterstitialAd", &AdsFacade::ShowInterstitialAd)
        .Op("ShowVideoElseInterstitial", &AdsFacade::ShowVideoElseInterstitial)
        .Op("ShowVideoElseSecondInterstitial", &AdsFacade::ShowVideoElseSecondInterstitial)
        .Op("ShowCachedInterstitial", &AdsFacade::ShowCachedInterstitial);
}

}  // namespace game
