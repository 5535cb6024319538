#pragma once
// The vehicle selection menu: pages through the vehicle displays one at a time, shows a
// lock screen over locked vehicles and confirms an unlocked one.
#include <vector>

#include "engine/core/Component.h"

namespace game {

class VehicleSelectionMenuEventListener : public engine::Component {
public:
    // One display per vehicle; vehicle number k is element k - 1. There are unlock slots
    // for five vehicles, so at most five are shown.
    std::vector<engine::Ref<engine::GameObject>> Vehicles;
    int currentVehicle = 1;
    engine::Ref<engine::GameObject> nextVehicleBtn;
    engine::Ref<engine::GameObject> prevVehicleBtn;
    engine::Ref<engine::GameObject> LockScreen;
    engine::Ref<engine::GameObject> UnlockVehiclePopup;
    engine::Ref<engine::GameObject> NoVideoAvailablePopup;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void NavLeft();
    void NavRight();
    void Next();
    void Back();
    void OnClickNo();
    void OnClickWatchVideo();
    void OnClickOkNoVideoAvailable();
    void UnlockSuccess();
    void UnlockFailed();

    void RefreshStatus();
    void UnlockVehicle();

    // How many vehicles the menu pages through: the displays, up to the five unlock slots.
    int VehicleCount() const;

private:
    bool IsUnlocked(int vehicle) const;
    void SetDisplay(int vehicle, bool active);
};

}  // namespace game
