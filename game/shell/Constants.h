#pragma once
// Fixed configuration of the game: scene names, time limits, level counts, store links.
#include <array>
#include <string>

namespace game {

enum class BuildPlatforms : int { GooglePlayStore = 0, AmazonStore = 1, AppleAppStore = 2, GenericBuild = 3 };

struct Constants {
    static constexpr BuildPlatforms buildPlatform = BuildPlatforms::GooglePlayStore;

    // Ad-unit identifier placeholders.
    static inline const std::string INTERSTITIAL_ID_IOS = "0";
    static inline const std::string INTERSTITIAL_ID_IOS_VIDEO = "0";
    static inline const std::string INTERSTITIAL_ID_ANDROID = "0";
    static inline const std::string INTERSTITIAL_ID_ANDROID_VIDEO = "0";

    // The studio's pages on social networks (settings).
    static const std::string FACEBOOK_LINK;
    static const std::string TWITTER_LINK;

    static const std::string AMAZON_RATEUS_LINK;
    static const std::string IOS_RATEUS_LINK;
    static const std::string ANDROID_RATEUS_LINK;
    static const std::string ANDROID_MOREGAMES_LINK;
    static const std::string AMAZON_MOREGAMES_LINK;

    // By scene role: 0 the menu scene; UserPrefs::selectedEpisode (1) the gameplay scene.
    static inline const std::array<std::string, 3> SCENE_NAMES = {"MenuScene", "Gameplay", ""};

    static constexpr int levelsPerEpisode = 10;
    static constexpr int totalEpisodes = 1;
    static constexpr int totalLevels = 10;
    // Seconds per level, indexed by level number - 1.
    static constexpr std::array<float, 10> timePerLevel = {140, 140, 120, 90, 90, 70, 70, 70, 70, 70};
    static_assert(timePerLevel.size() == levelsPerEpisode, "a time for every level");
    // The valet level: its delivery point takes every car and stays up.
    static constexpr int parkingLevel = 6;

    // The studio's name as the stores know it (a setting).
    static std::string StudioName();
};

}  // namespace game
