// Players kill the game from the task switcher at any moment, also in the middle of a save.
// A child process saves over and over; the test kills it with SIGKILL at random moments and
// checks after every kill that both stores still open with a complete version of the
// progress, old or new, never a mix and never damaged.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/platform/PlainStore.h"
#include "engine/platform/SecureStore.h"
#include "tests/engine/StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::PlainStore;
using engine::SecureStore;

// Every save writes the same counter under several keys, so a torn or mixed write shows.
[[noreturn]] void SaveForever(const fs::path& dir, const engine::StoreKey& key) {
    SecureStore progress(dir / SecureStore::kFileName, key);
    PlainStore prefs(dir / PlainStore::kFileName);
    int v = progress.GetInt("count", 0);
    for (;;) {
        ++v;
        progress.SetInt("count", v);
        progress.SetInt("copy", v);
        progress.SetBool("odd", (v & 1) != 0);
        progress.Flush();
        prefs.SetInt("count", v);
        prefs.SetString("copy", std::to_string(v));
        prefs.Save();
    }
}

TEST(CrashSafety, KillsDuringSavesLeaveTheOldOrTheNewProgress) {
    storetest::TempDir dir;
    const engine::StoreKey key = engine::StoreKey::Random();
    const fs::path progressFile = dir.path() / SecureStore::kFileName;
    const fs::path prefsFile = dir.path() / PlainStore::kFileName;
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> delayUs(200, 6000);

    constexpr int kKills = 200;
    int lastProgress = 0, lastPrefs = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) SaveForever(dir.path(), key);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself";

        if (!fs::exists(progressFile)) continue;  // killed before its first save completed
        std::string error;
        auto values = SecureStore::ReadFile(progressFile, key, &error);
        ASSERT_TRUE(values) << "kill " << kill << ": " << error;
        const int count = std::get<int>(values->at("count"));
        EXPECT_EQ(std::get<int>(values->at("copy")), count) << "kill " << kill;
        EXPECT_EQ(std::get<bool>(values->at("odd")), (count & 1) != 0) << "kill " << kill;
        EXPECT_GE(count, lastProgress) << "kill " << kill << ": progress went back";
        lastProgress = count;

        if (!fs::exists(prefsFile)) continue;
        auto prefs = PlainStore::ReadFileForInspection(prefsFile, &error);
        ASSERT_TRUE(prefs) << "kill " << kill << ": " << error;
        const int prefsCount = (*prefs)["count"].get<int>();
        EXPECT_EQ((*prefs)["copy"].get<std::string>(), std::to_string(prefsCount)) << "kill " << kill;
        EXPECT_GE(prefsCount, lastPrefs) << "kill " << kill;
        lastPrefs = prefsCount;
    }
    EXPECT_GT(lastProgress, 0) << "no save ever completed: the kills tested nothing";

    // Opening as the game does reports nothing and sets nothing aside.
    engine::Log::Clear();
    SecureStore reopened(progressFile, key);
    EXPECT_EQ(reopened.GetInt("count", -1), lastProgress);
    PlainStore prefsReopened(prefsFile);
    EXPECT_EQ(prefsReopened.GetInt("count", 0), lastPrefs);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
    EXPECT_TRUE(storetest::ErrorLines().empty()) << storetest::AllLogText();
}

}  // namespace
