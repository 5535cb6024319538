#pragma once
// The level selection menu: which of the episode's ten levels are locked, starting an
// unlocked one, and the offer to unlock the next locked one.
#include <array>
#include <string>

#include "engine/core/Component.h"

namespace game {

class LevelSelectionMenuListener : public engine::Component {
public:
    // Lock overlays of the level buttons 2 to 10 (element 0 belongs to level 2).
    std::array<engine::Ref<engine::Entity>, 9> LockedSprites;
    bool allowAutoUnlock = false;
    engine::Ref<engine::Entity> UnlockLevelPopup;
    engine::Ref<engine::Entity> NoVideoAvailablePopup;
    engine::Ref<engine::Entity> PreviousLevelLockedPopup;
    int selectedLevel = -1;  // the level last clicked here; -1 when none

    void OnLive() override;
    void OnDormant() override;

    void OnClickLevel(std::string level);
    void Back();
    void OnClickNo();
    void OnClickWatchVideo();
    void OnClickOkNoVideoAvailable();
    void UnlockSuccess();
    void UnlockFailed();

    void RefreshStatus();
    void UnlockLevel();
};

}  // namespace game
