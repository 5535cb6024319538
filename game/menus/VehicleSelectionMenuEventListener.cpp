/*
 * Pages through displays by a 1-based number, currentVehicle, from which RefreshStatus derives the
 * arrows, the lock screen and the display to show. The navigation methods hide the old display,
 * move the number and leave the rest to that refresh. Next either records the choice and goes on
 * to level selection or, for a locked vehicle, opens the unlock popup. Choices and unlocks change
 * UserPrefs in memory, and OnDormant saves them.
 */
#include "game/menus/VehicleSelectionMenuEventListener.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/shell/Show.h"

namespace game {

using GS = GameManager::GameStates;

namespace {
// Taken from the array's type, so the limit follows when UnlockedVehicles changes size.
constexpr int kSlots = static_cast<int>(std::tuple_size_v<decltype(UserPrefs::UnlockedVehicles)>);
}  // namespace

// The smaller of displays and slots: with five slots, seven displays give 5 and three give 3.
int VehicleSelectionMenuEventListener::VehicleCount() const {
    return std::min(static_cast<int>(Vehicles.size()), kSlots);
}

// A number out of range counts as locked. The range is tested first because it guards the index.
bool VehicleSelectionMenuEventListener::IsUnlocked(int vehicle) const {
    return vehicle >= 1 && vehicle <= kSlots && UserPrefs::UnlockedVehicles[static_cast<std::size_t>(vehicle - 1)];
}

// Ignores numbers without a display, including 1 when the list is empty, so callers need no check
// of their own.
void VehicleSelectionMenuEventListener::SetDisplay(int vehicle, bool active) {
    if (vehicle >= 1 && vehicle <= VehicleCount()) SetLive(Vehicles[static_cast<std::size_t>(vehicle - 1)], active);
}

// Too many displays are only reported; the menu still works with those that have slots.
void VehicleSelectionMenuEventListener::OnCreate() {
    if (static_cast<int>(Vehicles.size()) > kSlots)
        engine::Log::Error("vehicle menu '" + entity().name + "' has " + std::to_string(Vehicles.size()) +
                           " vehicle displays; only the first " + std::to_string(kSlots) + " have unlock slots and are shown");
}

// Starts with both popups closed, whatever state an earlier visit left them in.
void VehicleSelectionMenuEventListener::OnLive() {
    SetLive(UnlockVehiclePopup, false);
    SetLive(NoVideoAvailablePopup, false);
    RefreshStatus();
}

void VehicleSelectionMenuEventListener::OnDormant() { UserPrefs::Save(); }

// Safe to repeat after any change of number or unlock. With three displays a starting value of 9
// becomes 3: left arrow on, right arrow off. With none, the inner max keeps the upper bound at 1,
// since std::clamp needs a low bound no greater than the high one.
void VehicleSelectionMenuEventListener::RefreshStatus() {
    // The shown vehicle always names a display (a layout may start it anywhere).
    currentVehicle = std::clamp(currentVehicle, 1, std::max(1, VehicleCount()));
    const int c = currentVehicle;
    // Arrows only where there is a vehicle to go to; the lock over a locked one.
    SetLive(prevVehicleBtn, c > 1);
    SetLive(nextVehicleBtn, c < VehicleCount());
    SetLive(LockScreen, !IsUnlocked(c));
    // Hides no other display; whoever changes the number hides the old one first.
    SetDisplay(c, true);
}

void VehicleSelectionMenuEventListener::NavLeft() {
    if (currentVehicle > 1) {
        // Must come before the decrement, while currentVehicle still names the display to hide.
        SetDisplay(currentVehicle, false);
        --currentVehicle;
    }
    RefreshStatus();
}

void VehicleSelectionMenuEventListener::NavRight() {
    if (currentVehicle < VehicleCount()) {
        SetDisplay(currentVehicle, false);
        ++currentVehicle;
    }
    RefreshStatus();
}

void VehicleSelectionMenuEventListener::Next() {
    // Returning here keeps a locked vehicle out of selectedVehicle.
    if (!IsUnlocked(currentVehicle)) {
        UnlockVehicle();
        return;
    }
    UserPrefs::selectedVehicle = currentVehicle;
    GameManager::Instance()->ChangeState(GS::LevelSelectionMenu);
}

void VehicleSelectionMenuEventListener::UnlockVehicle() { SetLive(UnlockVehiclePopup, true); }

// Both buttons of the unlock popup only close it: no video is offered.
void VehicleSelectionMenuEventListener::OnClickNo() { SetLive(UnlockVehiclePopup, false); }
void VehicleSelectionMenuEventListener::OnClickWatchVideo() { SetLive(UnlockVehiclePopup, false); }

// Unlocks the vehicle shown at the time of the call, not one remembered from when the popup
// opened; the refresh then lifts the lock screen.
void VehicleSelectionMenuEventListener::UnlockSuccess() {
    // Saved when the menu closes.
    if (currentVehicle >= 1 && currentVehicle <= kSlots)
        UserPrefs::UnlockedVehicles[static_cast<std::size_t>(currentVehicle - 1)] = true;
    RefreshStatus();
}

void VehicleSelectionMenuEventListener::UnlockFailed() { SetLive(NoVideoAvailablePopup, true); }

void VehicleSelectionMenuEventListener::OnClickOkNoVideoAvailable() { SetLive(NoVideoAvailablePopup, false); }

// Leaves selectedVehicle as it was, so paging alone does not change the choice.
void VehicleSelectionMenuEventListener::Back() { GameManager::Instance()->ChangeState(GS::MainMenu); }

QW_COMPONENT(VehicleSelectionMenuEventListener) {
    type.Field("Vehicles", &VehicleSelectionMenuEventListener::Vehicles)
        .Field("currentVehicle", &VehicleSelectionMenuEventListener::currentVehicle)
        .Field("nextVehicleBtn", &VehicleSelectionMenuEventListener::nextVehicleBtn)
        .Field("prevVehicleBtn", &VehicleSelectionMenuEventListener::prevVehicleBtn)
        .Field("LockScreen", &VehicleSelectionMenuEventListener::LockScreen)
        .Field("UnlockVehiclePopup", &VehicleSelectionMenuEventListener::UnlockVehiclePopup)
        .Field("NoVideoAvailablePopup", &VehicleSelectionMenuEventListener::NoVideoAvailablePopup)
        .Op("NavLeft", &VehicleSelectionMenuEventListener::NavLeft)
        .Op("NavRight", &VehicleSelectionMenuEventListener::NavRight)
        .Op("Next", &VehicleSelectionMenuEventListener::Next)
        .Op("Back", &VehicleSelectionMenuEventListener::Back)
        .Op("OnClickNo", &VehicleSelectionMenuEventListener::OnClickNo)
        .Op("OnClickWatchVideo", &VehicleSelectionMenuEventListener::OnClickWatchVideo)
        .Op("OnClickOkNoVideoAvailable", &VehicleSelectionMenuEventListener::OnClickOkNoVideoAvailable)
        .Op("UnlockSuccess", &VehicleSelectionMenuEventListener::UnlockSuccess)
        .Op("UnlockFailed", &VehicleSelectionMenuEventListener::UnlockFailed);
}

}  // namespace game
