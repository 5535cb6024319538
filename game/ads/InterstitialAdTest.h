#pragma once
// The fourth interstitial network's one interstitial: created for the placement and loaded
// once when the component first runs, shown at most once per component.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace game {

class InterstitialAdTest : public engine::Component {
public:
    bool isLoaded = false;
    bool didClose = false;

    void OnFirstRun() override;
    void OnDestroyed() override;
    void ShowInterstitial();

    // The network's notifications.
    void OnLoaded();
    void OnClosed();

    // The network slot of this component's interstitial; empty before its first run and once the
    // closed interstitial has been released.
    const std::string& interstitial() const { return interstitial_; }

private:
    void Unsubscribe();
    std::string interstitial_;
    engine::HookToken loadedToken_ = 0, closedToken_ = 0;
};

}  // namespace game
