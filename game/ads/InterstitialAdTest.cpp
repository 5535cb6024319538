#include "game/ads/InterstitialAdTest.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/ads/AdRequestLog.h"

namespace game {
namespace {
constexpr const char* kFourth = "fourth-interstitial";
}

void InterstitialAdTest::Start() {
    AdRequestLog::Record("CreateInterstitial", kFourth);
    AdRequestLog::Record("LoadInterstitial", kFourth);
}

void InterstitialAdTest::ShowInterstitial() {
    const bool show = isLoaded;
    AdRequestLog::Record("ShowInterstitial", kFourth, show);
    if (show) isLoaded = false;
}

void InterstitialAdTest::OnLoaded() {
    isLoaded = true;
    didClose = false;
}

void InterstitialAdTest::OnClosed() {
    didClose = true;
    engine::Log::Info("interstitial closed");
}

QW_COMPONENT(InterstitialAdTest) {
    type.Field("isLoaded", &InterstitialAdTest::isLoaded)
        .Field("didClose", &InterstitialAdTest::didClose)
        .Op("ShowInterstitial", &InterstitialAdTest::ShowInterstitial);
}

}  // namespace game
