#include "game/menus/LevelSelectionMenuListener.h"

#include <charconv>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/menus/EpisodeProgress.h"
#include "game/shell/Constants.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/shell/Show.h"

namespace game {

using GS = GameManager::GameStates;

namespace {

// The level number a button passes: its text in decimal, 1 to 10. Anything else is a
// layout error and starts nothing.
bool ParseLevel(const std::string& text, int& out) {
    int n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end || n < 1 || n > Constants::levelsPerEpisode) return false;
    out = n;
    return true;
}
}  // namespace

void LevelSelectionMenuListener::OnLive() {
    SetLive(UnlockLevelPopup, false);
    SetLive(NoVideoAvailablePopup, false);
    RefreshStatus();
}

void LevelSelectionMenuListener::OnDormant() { UserPrefs::Save(); }

void LevelSelectionMenuListener::RefreshStatus() {
    // No popup and no level chosen yet.
    SetLive(UnlockLevelPopup, false);
    selectedLevel = -1;
    // The overlay of level i + 2 is up exactly when that level is above the unlocked one.
    const int unlocked = UnlockedInCurrentEpisode();
    for (std::size_t i = 0; i < LockedSprites.size(); ++i) SetLive(LockedSprites[i], static_cast<int>(i) + 1 >= unlocked);
}

void LevelSelectionMenuListener::OnClickLevel(std::string level) {
    // The button names its level.
    int n = 0;
    if (!ParseLevel(level, n)) {
        engine::Log::Error("level button of '" + entity().name + "' passes '" + level +
                           "', which is not a level number from 1 to 10");
        return;
    }
    selectedLevel = n;
    const int unlocked = UnlockedInCurrentEpisode();
    // A locked level never starts: the next one can be unlocked, any further one not yet.
    if (n > unlocked) {
        if (n - unlocked == 1) UnlockLevel();
        else SetLive(PreviousLevelLockedPopup, true);
        return;
    }
    // An open level starts, through an ad once more than three levels are open.
    GameManager* gm = GameManager::Instance();
    if (unlocked > 3) gm->ChangeState(GS::DisplayAd);
    UserPrefs::selectedLevel = n;
    gm->ChangeState(GS::LoadingMenu);
}

void LevelSelectionMenuListener::UnlockLevel() { SetLive(UnlockLevelPopup, true); }

void LevelSelectionMenuListener::OnClickNo() { SetLive(UnlockLevelPopup, false); }

void LevelSelectionMenuListener::OnClickWatchVideo() {
    // No advertisement is asked for: the unlock is granted at once when allowed.
    SetLive(UnlockLevelPopup, false);
    if (allowAutoUnlock) UnlockSuccess();
}

void LevelSelectionMenuListener::UnlockSuccess() {
    // The unlock is for the clicked level one above the open ones. A result that arrives
    // with no level chosen, or for any other level, changes nothing: it must never take
    // open levels away nor skip levels.
    int& unlocked = UnlockedInCurrentEpisode();
    if (selectedLevel == unlocked + 1 && selectedLevel <= Constants::levelsPerEpisode) unlocked = selectedLevel;
    RefreshStatus();
    UserPrefs::Save();
}

void LevelSelectionMenuListener::UnlockFailed() { SetLive(NoVideoAvailablePopup, true); }

void LevelSelectionMenuListener::OnClickOkNoVideoAvailable() {
    SetLive(NoVideoAvailablePopup, false);
    SetLive(PreviousLevelLockedPopup, false);
}

void LevelSelectionMenuListener::Back() { GameManager::Instance()->ChangeState(GS::MainMenu); }

QW_COMPONENT(LevelSelectionMenuListener) {
    type.Field("LockedSprites", &LevelSelectionMenuListener::LockedSprites)
        .Field("allowAutoUnlock", &LevelSelectionMenuListener::allowAutoUnlock)
        .Field("UnlockLevelPopup", &LevelSelectionMenuListener::UnlockLevelPopup)
        .Field("NoVideoAvailablePopup", &LevelSelectionMenuListener::NoVideoAvailablePopup)
        .Field("PreviousLevelLockedPopup", &LevelSelectionMenuListener::PreviousLevelLockedPopup)
        .Field("selectedLevel", &LevelSelectionMenuListener::selectedLevel)
        .Op("OnClickLevel", &LevelSelectionMenuListener::OnClickLevel)
        .Op("Back", &LevelSelectionMenuListener::Back)
        .Op("OnClickNo", &LevelSelectionMenuListener::OnClickNo)
        .Op("OnClickWatchVideo", &LevelSelectionMenuListener::OnClickWatchVideo)
        .Op("OnClickOkNoVideoAvailable", &LevelSelectionMenuListener::OnClickOkNoVideoAvailable)
        .Op("UnlockSuccess", &LevelSelectionMenuListener::UnlockSuccess)
        .Op("UnlockFailed", &LevelSelectionMenuListener::UnlockFailed);
}

}  // namespace game
