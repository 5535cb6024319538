/*
 * Keeps progress and settings in static fields and copies them to and from the secure key-value
 * store. Save and Load use the same key for a field, with arrays taking one key per element, so a
 * new persistent field has to be added to both, and to IsBoolKey or IsIntKey to be recognised as
 * part of the stored format. Load falls back on the values in memory and then forces some of them
 * into range. Fields that live only for the run are left out of the store but are still reset and
 * dumped.
 */
#include "game/shell/UserPrefs.h"

#include <algorithm>
#include <string>

#include "engine/platform/Stores.h"
#include "game/shell/Constants.h"

namespace game {
namespace {
engine::SecureStore& Store() { return engine::Stores::Secure(); }

// An array element's key is the field name followed by its index in decimal.
std::string Key(const char* field, std::size_t index) { return field + std::to_string(index); }

template <std::size_t N>
void SaveInts(const char* field, const std::array<int, N>& values) {
    // Three levels go out as UnlockedLevels0 to UnlockedLevels2, so the key's number is the
    // episode minus one.
    for (std::size_t i = 0; i < N; ++i) Store().SetInt(Key(field, i), values[i]);
}
template <std::size_t N>
void SaveBools(const char* field, const std::array<bool, N>& values) {
    for (std::size_t i = 0; i < N; ++i) Store().SetBool(Key(field, i), values[i]);
}
// Each read passes the value in memory as the default, so a key never written keeps it.
template <std::size_t N>
void LoadInts(const char* field, std::array<int, N>& values) {
    for (std::size_t i = 0; i < N; ++i) values[i] = Store().GetInt(Key(field, i), values[i]);
}
template <std::size_t N>
void LoadBools(const char* field, std::array<bool, N>& values) {
    for (std::size_t i = 0; i < N; ++i) values[i] = Store().GetBool(Key(field, i), values[i]);
}
}  // namespace

int UserPrefs::SelectedLevel() {
    // The field itself keeps its out-of-range value; only the result becomes 0.
    return selectedLevel >= 1 && selectedLevel <= Constants::levelsPerEpisode ? selectedLevel : 0;
}

void UserPrefs::Save() {
    Store().SetInt("selectedControls", selectedControls);
    Store().SetBool("isIgnoreAds", isIgnoreAds);
    SaveBools("UnlockedEpisodes", UnlockedEpisodes);
    SaveBools("UnlockedVehicles", UnlockedVehicles);
    SaveInts("UnlockedLevels", UnlockedLevels);
    Store().SetBool("PlayMusic", PlayMusic);
    Store().SetBool("PlaySound", PlaySound);
    Store().SetInt("currentCameraControl", currentCameraControl);
    Store().SetInt("selectedEpisode", selectedEpisode);
    Store().SetBool("RateUsDone", RateUsDone);
    Store().SetInt("totalMoney", totalMoney);
    Store().Flush();
}

// Calling this again drops unsaved changes to the fields whose keys are stored, while
// selectedLevel, selectedVehicle and the other run-time fields stay as they are.
void UserPrefs::Load() {
    selectedControls = Store().GetInt("selectedControls", selectedControls);
    isIgnoreAds = Store().GetBool("isIgnoreAds", isIgnoreAds);
    LoadBools("UnlockedVehicles", UnlockedVehicles);
    LoadBools("UnlockedEpisodes", UnlockedEpisodes);
    LoadInts("UnlockedLevels", UnlockedLevels);
    PlaySound = Store().GetBool("PlaySound", PlaySound);
    PlayMusic = Store().GetBool("PlayMusic", PlayMusic);
    currentCameraControl = Store().GetInt("currentCameraControl", currentCameraControl);
    selectedEpisode = Store().GetInt("selectedEpisode", selectedEpisode);
    RateUsDone = Store().GetBool("RateUsDone", RateUsDone);
    totalMoney = Store().GetInt("totalMoney", totalMoney);
    // A stored value outside what the game can use is read as the nearest one it can: a
    // level number past the episode, an episode with no scene, a negative amount of money.
    for (int& level : UnlockedLevels) level = std::clamp(level, 1, Constants::levelsPerEpisode);
    // Per-episode arrays are indexed by episode minus one, so a stored 0 would give index -1; here
    // it becomes 1.
    selectedEpisode = std::clamp(selectedEpisode, 1, Constants::totalEpisodes);
    totalMoney = std::max(totalMoney, 0);
}

namespace {
// Accepts the field name followed by exactly one digit below `length`: with length 5,
// UnlockedVehicles4 matches, while UnlockedVehicles5 and UnlockedVehicles12 do not. A single digit
// covers arrays of up to ten elements.
bool IsIndexed(const std::string& key, const std::string& field, std::size_t length) {
    if (key.size() != field.size() + 1 || key.compare(0, field.size(), field) != 0) return false;
    const char d = key.back();
    return d >= '0' && static_cast<std::size_t>(d - '0') < length;
}
}  // namespace

// The lengths 3 and 5 repeat the array sizes in the header and must change with them, or the keys
// of added elements are not recognised.
bool UserPrefs::IsBoolKey(const std::string& key) {
    return key == "isIgnoreAds" || key == "PlayMusic" || key == "PlaySound" || key == "RateUsDone" ||
           IsIndexed(key, "UnlockedEpisodes", 3) || IsIndexed(key, "UnlockedVehicles", 5);
}

bool UserPrefs::IsIntKey(const std::string& key) {
    return key == "selectedControls" || key == "currentCameraControl" || key == "selectedEpisode" || key == "totalMoney" ||
           IsIndexed(key, "UnlockedLevels", 3);
}

// Repeats the initialisers in the header, so a changed start value belongs in both places. Only
// memory changes; the store keeps its contents until the next Save.
void UserPrefs::ResetToStartValues() {
    RateUsDone = false;
    FirstLaunch = true;
    isIgnoreAds = false;
    UnlockedLevels = {1, 1, 1};
    selectedEpisode = 1;
    selectedLevel = 1;
    selectedVehicle = 1;
    UnlockedVehicles = {true, false, false, false, false};
    UnlockedEpisodes = {true, false, false};
    currentCameraControl = 1;
    selectedControls = 2;
    totalMoney = 50;
    TotalLevels = 10;
    PlaySound = true;
    PlayMusic = true;
    respawnPosition = {0, 0, 0};
    respawnRotation = engine::Quat(0, 0, 0, 0);
}

// Gives selectedLevel as it stands, not through SelectedLevel(), so an out-of-range number shows
// up here. The rotation is written in the order x, y, z, w.
nlohmann::json UserPrefs::ToJson() {
    return {{"RateUsDone", RateUsDone},
            {"FirstLaunch", FirstLaunch},
            {"isIgnoreAds", isIgnoreAds},
            {"UnlockedLevels", UnlockedLevels},
            {"selectedEpisode", selectedEpisode},
            {"selectedLevel", selectedLevel},
            {"selectedVehicle", selectedVehicle},
            {"UnlockedVehicles", UnlockedVehicles},
            {"UnlockedEpisodes", UnlockedEpisodes},
            {"currentCameraControl", currentCameraControl},
            {"selectedControls", selectedControls},
            {"totalMoney", totalMoney},
            {"TotalLevels", TotalLevels},
            {"PlaySound", PlaySound},
            {"PlayMusic", PlayMusic},
            {"respawnPosition", {respawnPosition.x, respawnPosition.y, respawnPosition.z}},
            {"respawnRotation", {respawnRotation.x, respawnRotation.y, respawnRotation.z, respawnRotation.w}}};
}

}  // namespace game
