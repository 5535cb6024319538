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
    std::vector<engine::Ref<engine::Entity>> Vehicles;
    int currentVehicle = 1;
    engine::Ref<engine::Entity> nextVehicleBtn;
    engine::Ref<engine::Entity> prevVehicleBtn;
    engine::Ref<engine::Entity> LockScreen;
    engine::Ref<engine::Entity> UnlockVehiclePopup;
    engine::Ref<engine::Entity> NoVideoAvailablePopup;

    void OnCreate() override;
    void OnLive() override;
    void OnDormant() override;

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
