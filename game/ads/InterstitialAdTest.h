#pragma once
// The fourth interstitial network's one interstitial: loaded once when the component first
// runs, shown at most once per component.
#include "engine/core/Component.h"

namespace game {

class InterstitialAdTest : public engine::Component {
public:
    bool isLoaded = false;
    bool didClose = false;

    void Start() override;
    void ShowInterstitial();

    // The network's notifications.
    void OnLoaded();
    void OnClosed();
};

}  // namespace game
