/*
 * Loads one interstitial in a slot of its own on the fourth network and shows it on request. The
 * first run subscribes to the network's notifications, which set the flags that ShowInterstitial
 * relies on, and destruction drops the subscriptions.
 */
#include "game/ads/InterstitialAdTest.h"

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "packages/adnet/AdNetworks.h"

namespace game {
namespace {
constexpr adnet::Kind kFourth = adnet::Kind::FourthInterstitial;
}

void InterstitialAdTest::OnFirstRun() {
    adnet::Network* n = adnet::Ads::Get(kFourth);
    // Each component creates its own interstitial object: its own slot on the network.
    static std::uint64_t created = 0;
    // The counter is raised before use, so the first component's slot ends in "#1" and the
    // second's in "#2".
    interstitial_ = adnet::Identifiers::FourthPlacementId() + "#" + std::to_string(++created);
    adnet::Ads::Record("CreateInterstitial", kFourth, false);
    if (n) {
        engine::Ref<InterstitialAdTest> self(this);
        // The callbacks compare against this copy because OnClosed empties the member. Each
        // subscriber hears about every slot, so the comparison keeps out other components' ads.
        const std::string mine = interstitial_;
        loadedToken_ = n->Loaded().Subscribe([self, mine](const std::string& slot) {
            if (InterstitialAdTest* c = self.Get(); c && slot == mine) c->OnLoaded();
        });
        closedToken_ = n->Closed().Subscribe([self, mine](const std::string& slot) {
            if (InterstitialAdTest* c = self.Get(); c && slot == mine) c->OnClosed();
        });
        // Loading comes after subscribing, so a notification sent during Load itself is not
        // missed.
        n->Load(interstitial_);
    }
    adnet::Ads::Record("LoadInterstitial", kFourth, false);
}

void InterstitialAdTest::OnDestroyed() { Unsubscribe(); }

void InterstitialAdTest::Unsubscribe() {
    // The networks may already be gone when the whole game shuts down.
    if (adnet::Network* n = adnet::Ads::Existing(kFourth)) {
        if (loadedToken_) n->Loaded().Unsubscribe(loadedToken_);
        if (closedToken_) n->Closed().Unsubscribe(closedToken_);
    }
    // Zero stands for no subscription, so a second call does nothing.
    loadedToken_ = closedToken_ = 0;
}

void InterstitialAdTest::ShowInterstitial() {
    bool shown = false;
    if (isLoaded) {
        adnet::Network* n = adnet::Ads::Get(kFourth);
        shown = n && !interstitial_.empty() && n->Show(interstitial_, "Interstitial");
        // Cleared even when Show failed: another attempt needs a new loaded notification first.
        isLoaded = false;
    }
    adnet::Ads::Record("ShowInterstitial", kFourth, shown);
}

void InterstitialAdTest::OnLoaded() {
    isLoaded = true;
    didClose = false;
}

void InterstitialAdTest::OnClosed() {
    didClose = true;
    // The interstitial object is released: this component shows no other.
    interstitial_.clear();
    engine::Log::Info("interstitial closed");
}

QW_COMPONENT(InterstitialAdTest) {
    type.Field("isLoaded", &InterstitialAdTest::isLoaded)
        .Field("didClose", &InterstitialAdTest::didClose)
        .Op("ShowInterstitial", &InterstitialAdTest::ShowInterstitial);
}

}  // namespace game
