// Which graphics quality a run takes: the option over the player's setting over auto, and
// a setting that names no level read as auto with one warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/Quality.h"
#include "engine/core/Log.h"
#include "engine/platform/Stores.h"

namespace {

using engine::RenderQuality;

struct QualityCase {
    const char* what;
    const char* option;   // "" : not given
    const char* setting;  // nullptr: not stored
    RenderQuality chosen;
    bool warns;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QualityCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.what; }

// Stores and log are reached through static calls and so outlive a single case. Opening a new
// folder and clearing the log before each one keeps a stored setting or a warning from leaking
// into the next.
class ChosenQuality : public ::testing::TestWithParam<QualityCase> {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers make it unlikely that test processes running side by side share a
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("qw-quality-" + std::to_string(rd()) + std::to_string(rd()));
        engine::Stores::Open(dir_);
        engine::Log::Clear();
    }
    void TearDown() override {
        engine::Stores::Close();
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the case.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

TEST_P(ChosenQuality, OptionThenSettingThenAuto) {
    const QualityCase& c = GetParam();
    // A null setting stores nothing, while "" is stored as an empty value. The first gives Auto
    // silently, the second Auto with a warning.
    if (c.setting) engine::Stores::Plain().SetString(app::kQualitySetting, c.setting);
    EXPECT_EQ(app::ChooseQuality(c.option), c.chosen);
    // Only warnings that mention the setting's name count, so unrelated ones do not disturb the
    // result.
    bool warned = false;
    for (const auto& line : engine::Log::Lines())
        warned = warned || (line.level == engine::LogLevel::Warning && line.text.find(app::kQualitySetting) != std::string::npos);
    EXPECT_EQ(warned, c.warns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenQuality,
    ::testing::Values(QualityCase{"nothing given", "", nullptr, RenderQuality::Auto, false},
                      QualityCase{"the setting alone", "", "medium", RenderQuality::Medium, false},
                      QualityCase{"the setting in capitals", "", "LOW", RenderQuality::Low, false},
                      QualityCase{"the option over the setting", "high", "low", RenderQuality::High, false},
                      QualityCase{"the option alone", "low", nullptr, RenderQuality::Low, false},
                      QualityCase{"a setting naming no level", "", "ultra", RenderQuality::Auto, true},
                      QualityCase{"an empty setting", "", "", RenderQuality::Auto, true}));

}  // namespace
