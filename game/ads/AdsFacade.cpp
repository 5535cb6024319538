/*
 * Turns the game's ad requests into calls on the ad networks and records each one with whether an
 * ad showed. Start-up has two stages: creation starts the first interstitial network, and the
 * first run places its banner and starts the video, third, second and fifth networks. The show
 * operations then use the slots prepared there, while the splash network has its own static calls.
 * A network pointer may be null, so every call on one is guarded, but the request is recorded
 * either way.
 */
#include "game/ads/AdsFacade.h"

#include "engine/core/TypeRegistry.h"
#include "packages/adnet/AdNetworks.h"

namespace game {
namespace {

using adnet::Ads;
using adnet::Kind;

// The slots the facade uses on each network.
constexpr const char* kInterstitial = "interstitial";
constexpr const char* kVideo = "video";
constexpr const char* kDefaultLocation = "default";
constexpr const char* kSplashScreen = "splash";
constexpr const char* kSplashAd = "ad";

adnet::Network* Net(Kind kind) { return Ads::Get(kind); }

// Shows `slot` of the network when it has an ad ready; false when nothing is ready (or no
// engine runs).
bool ShowIfReady(Kind kind, const char* slot, const char* label) {
    adnet::Network* n = Net(kind);
    // The tests stop at the first false, so Show is reached only with a network and a ready slot.
    // The result is Show's own answer: an ad that was ready but did not start counts as not shown.
    return n && n->Ready(slot) && n->Show(slot, label);
}

}  // namespace

void AdsFacade::OnCreate() {
    // The first network preloads its interstitials as soon as it starts.
    if (adnet::Network* n = Net(Kind::FirstInterstitial)) n->Initialise(adnet::Identifiers::FirstSdkKey(), {kInterstitial});
    Ads::Record("Initialise", Kind::FirstInterstitial, false);
}

void AdsFacade::OnFirstRun() {
    // The banner is parked off screen first, then put back at the corner.
    if (adnet::Network* n = Net(Kind::FirstInterstitial)) n->SetBannerPosition({-10000, -40000});
    // The coordinates in this text are written out by hand, so they must change together with the
    // call above.
    Ads::Record("SetBannerPosition(-10000,-40000)", Kind::FirstInterstitial, false);
    if (adnet::Network* n = Net(Kind::FirstInterstitial)) n->SetBannerPosition({0, 0});
    Ads::Record("SetBannerPosition(0,0)", Kind::FirstInterstitial, false);

    if (adnet::Network* n = Net(Kind::Video)) n->Initialise(adnet::Identifiers::VideoGameId(), {kVideo});
    Ads::Record("Initialise", Kind::Video, false);

    // Starting and loading share one record here, whereas the second network below gets one for
    // each step.
    if (adnet::Network* n = Net(Kind::ThirdInterstitial)) {
        n->Initialise(adnet::Identifiers::ThirdAppId());
        n->Load(kDefaultLocation);
    }
    Ads::Record("CacheInterstitial(default)", Kind::ThirdInterstitial, false);

    if (adnet::Network* n = Net(Kind::SecondInterstitial)) n->Initialise(adnet::Identifiers::SecondAppId());
    Ads::Record("Initialise", Kind::SecondInterstitial, false);
    if (adnet::Network* n = Net(Kind::SecondInterstitial)) n->Load(adnet::Identifiers::SecondAdUnitId());
    Ads::Record("LoadInterstitial", Kind::SecondInterstitial, false);

    if (adnet::Network* n = Net(Kind::Fifth)) n->Initialise(adnet::Identifiers::FifthPublisherId());
    Ads::Record("Start", Kind::Fifth, false);
    if (adnet::Network* n = Net(Kind::Fifth)) n->Load(kInterstitial);
    Ads::Record("FetchInterstitial", Kind::Fifth, false);
#ifdef __ANDROID__
    // This adds one more record on Android, so the sequence of start-up requests differs between
    // platforms.
    if (adnet::Network* n = Net(Kind::Fifth)) n->Load("video:default");
    Ads::Record("FetchVideo(default)", Kind::Fifth, false);
#endif
}

void AdsFacade::ShowBannerAd() {
    adnet::Network* n = Net(Kind::FirstInterstitial);
    // The banner call sits in the argument, so it has finished before the record is made; a null
    // network gives false.
    Ads::Record("ShowBannerAd", Kind::FirstInterstitial, n && n->ShowBanner());
}

void AdsFacade::ShowInterstitialAd() {
    Ads::Record("ShowInterstitialAd", Kind::FirstInterstitial, ShowIfReady(Kind::FirstInterstitial, kInterstitial, "Interstitial"));
}

namespace {
// The video step both video operations begin with: ready and not already showing.
bool ShowVideo(const char* request) {
    adnet::Network* n = Net(Kind::Video);
    // Showing is tested first, so a request made while a video plays counts as not shown and sends
    // the caller to its fallback.
    const bool shown = n && !n->Showing() && n->Ready(kVideo) && n->Show(kVideo, "Video");
    Ads::Record(request, Kind::Video, shown);
    return shown;
}
}  // namespace

void AdsFacade::ShowVideoElseInterstitial() {
    // When the video does not show, the request leaves two records under the same name: Video with
    // false, then FirstInterstitial with the fallback's result. When it shows, there is only the
    // Video one with true.
    if (ShowVideo("ShowVideoElseInterstitial")) return;
    Ads::Record("ShowVideoElseInterstitial", Kind::FirstInterstitial,
                ShowIfReady(Kind::FirstInterstitial, kInterstitial, "Interstitial"));
}

void AdsFacade::ShowVideoElseSecondInterstitial() {
    if (ShowVideo("ShowVideoElseSecondInterstitial")) return;
    // The local string keeps the characters behind c_str() alive until ShowIfReady has returned.
    const std::string unit = adnet::Identifiers::SecondAdUnitId();
    Ads::Record("ShowVideoElseSecondInterstitial", Kind::SecondInterstitial,
                ShowIfReady(Kind::SecondInterstitial, unit.c_str(), "Interstitial"));
}

void AdsFacade::ShowCachedInterstitial() {
    adnet::Network* n = Net(Kind::ThirdInterstitial);
    const bool shown = n && n->initialised() && n->Ready(kDefaultLocation) && n->Show(kDefaultLocation, "Interstitial");
    Ads::Record("ShowCachedInterstitial", Kind::ThirdInterstitial, shown);
}

void AdsFacade::HideBanner() {
    if (adnet::Network* n = Net(Kind::FirstInterstitial)) n->HideBanner();
    // False because the flag tells whether an ad showed, not whether the call succeeded.
    Ads::Record("HideBanner", Kind::FirstInterstitial, false);
}

void AdsFacade::SplashInitialise() {
    if (adnet::Network* n = Net(Kind::Splash)) n->Initialise(adnet::Identifiers::SplashAppId(), {kSplashScreen});
    Ads::Record("Initialise", Kind::Splash, false);
}

void AdsFacade::SplashLoadAd() {
    if (adnet::Network* n = Net(Kind::Splash)) n->Load(kSplashAd);
    Ads::Record("LoadAd", Kind::Splash, false);
}

void AdsFacade::SplashShowSplash() {
    Ads::Record("ShowSplash", Kind::Splash, ShowIfReady(Kind::Splash, kSplashScreen, "Splash"));
}

// Shows the slot that SplashLoadAd loads, not the one given to Initialise, which belongs to
// SplashShowSplash.
void AdsFacade::SplashShowAd() { Ads::Record("ShowAd", Kind::Splash, ShowIfReady(Kind::Splash, kSplashAd, "Interstitial")); }

// Only the five member operations are registered by name; the static ones need no component and
// are called directly from C++.
QW_COMPONENT(AdsFacade) {
    type.Op("ShowBannerAd", &AdsFacade::ShowBannerAd)
        .Op("ShowInterstitialAd", &AdsFacade::ShowInterstitialAd)
        .Op("ShowVideoElseInterstitial", &AdsFacade::ShowVideoElseInterstitial)
        .Op("ShowVideoElseSecondInterstitial", &AdsFacade::ShowVideoElseSecondInterstitial)
        .Op("ShowCachedInterstitial", &AdsFacade::ShowCachedInterstitial);
}

}  // namespace game
