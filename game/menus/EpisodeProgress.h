#pragma once
// The unlocked-level entry of the current episode. The episode number comes from the stored
// progress, so it is kept inside the array here: a stored value outside 1..3 must never
// reach past the end of it.
#include <algorithm>

#include "game/shell/UserPrefs.h"

namespace game {

inline int& UnlockedInCurrentEpisode() {
    const int last = static_cast<int>(UserPrefs::UnlockedLevels.size()) - 1;
    return UserPrefs::UnlockedLevels[static_cast<std::size_t>(std::clamp(UserPrefs::selectedEpisode - 1, 0, last))];
}

}  // namespace game
