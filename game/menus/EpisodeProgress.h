#pragma once
// The unlocked-level entry of the current episode. The episode number comes from the stored
// progress, so it is kept inside the array here: a stored value outside 1..3 must never
// reach past the end of it.
#include <algorithm>

#include "game/shell/UserPrefs.h"

namespace game {

inline int& UnlockedInCurrentEpisode() {
    // Clamped before the step down to an index: the smallest int has nothing below it.
    const int count = static_cast<int>(UserPrefs::UnlockedLevels.size());
    return UserPrefs::UnlockedLevels[static_cast<std::size_t>(std::clamp(UserPrefs::selectedEpisode, 1, count) - 1)];
}

}  // namespace game
