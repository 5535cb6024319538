// Quitting the game keeps what the player earned and never writes start values over the
// stored progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/Game.h"
#include "engine/platform/Stores.h"
#include "game/shell/UserPrefs.h"

namespace {

std::filesystem::path TempDir() {
    std::random_device rd;
    return std::filesystem::temp_directory_path() / ("qw-quit-" + std::to_string(rd()) + std::to_string(rd()));
}

struct QuitCase {
    const char* name;
    bool consent;       // without it the menus never start and the progress is never loaded
    int storedBefore;   // UnlockedLevels0 on disk before the run
    int unlockedInRun;  // what a completion in the run left in memory, not yet saved
    int storedAfter;
};

TEST(Shutdown, QuittingKeepsTheEarnedProgressAndNeverOverwritesItWithStartValues) {
    const QuitCase cases[] = {
        // Level 4 finished, the game closed before the level-complete popup closed.
        {"unlock earned before the popup closed", true, 4, 5, 5},
        // The consent screen was still up: the memory holds start values (level 1).
        {"quit at the consent screen", false, 6, 1, 6},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = TempDir();
        {
            app::GameConfig config;
            config.dataDir = data;
            app::Game g(config);
            if (c.consent) {
                engine::Stores::Plain().SetInt("PrivacyPolicy", 1);
                ASSERT_TRUE(engine::Stores::Plain().Save());
            }
            engine::Stores::Secure().SetInt("UnlockedLevels0", c.storedBefore);
            ASSERT_TRUE(engine::Stores::Secure().Flush());
            ASSERT_TRUE(g.Start());
            for (int i = 0; i < 5; ++i) g.Frame();
            ASSERT_EQ(game::UserPrefs::FirstLaunch, !c.consent);
            if (c.consent) {
                ASSERT_EQ(game::UserPrefs::UnlockedLevels[0], c.storedBefore);
                game::UserPrefs::UnlockedLevels[0] = c.unlockedInRun;
            }
        }
        {
            app::GameConfig config;
            config.dataDir = data;
            app::Game g(config);
            EXPECT_EQ(engine::Stores::Secure().GetInt("UnlockedLevels0", -1), c.storedAfter);
        }
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
}

}  // namespace
