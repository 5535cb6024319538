#pragma once
// The game's progress and settings: static process state, read from the enciphered store
// once (Load) and written back as a whole (Save).
#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace game {

struct UserPrefs {
    static inline bool RateUsDone = false;
    static inline bool FirstLaunch = true;  // run time only
    static inline bool isIgnoreAds = false;
    // Per episode (index = episode - 1): the highest level number the player may start.
    static inline std::array<int, 3> UnlockedLevels = {1, 1, 1};
    static inline int selectedEpisode = 1;
    static inline int selectedLevel = 1;    // run time only; read it through SelectedLevel()
    static inline int selectedVehicle = 1;  // run time only
    static inline std::array<bool, 5> UnlockedVehicles = {true, false, false, false, false};
    static inline std::array<bool, 3> UnlockedEpisodes = {true, false, false};
    static inline int currentCameraControl = 1;
    static inline int selectedControls = 2;
    static inline int totalMoney = 50;
    static inline int TotalLevels = 10;  // run time only
    static inline bool PlaySound = true;
    static inline bool PlayMusic = true;
    static inline engine::Vec3 respawnPosition{0, 0, 0};       // run time only
    static inline engine::Quat respawnRotation{0, 0, 0, 0};    // run time only; all components zero

    static void Load();
    static void Save();

    // The level being played: selectedLevel when it names a level of the episode
    // (1 to Constants::levelsPerEpisode), else 0, which every reader takes as no level.
    static int SelectedLevel();

    // The start values of a new process (tests start every case from here).
    static void ResetToStartValues();
    // Whether a stored key holds a bool ("PlaySound", "UnlockedVehicles3", ...) or an int;
    // false for keys that are not part of the stored format.
    static bool IsBoolKey(const std::string& key);
    static bool IsIntKey(const std::string& key);
    // Every field by name, for the script driver and diagnostics.
    static nlohmann::json ToJson();
};

}  // namespace game
