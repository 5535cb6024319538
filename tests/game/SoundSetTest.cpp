// The game's clips, as the clip tool wrote them into the content: every sound the game
// names is there, audible, under full scale and unlike every other one; the loops wrap
// without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

namespace fs = std::filesystem;

const char* const kClips[] = {
    "menu-music", "gameplay-music", "level-complete", "level-fail", "click", "hurt", "explosion",
    "pistol-shot", "rifle-shot", "bat-swing", "bat-hit", "impact-body", "impact-metal", "impact-stone",
    "engine-car", "engine-bike", "tyre-screech", "horn", "crash", "footstep", "jetpack-thrust",
    "pickup-money", "pickup-briefcase", "car-enter", "car-exit", "button-hover",
};
const char* const kLoops[] = {"engine-car", "engine-bike", "tyre-screech", "jetpack-thrust"};

std::vector<float> Mono(const engine::AudioClip& c) {
    std::vector<float> m(c.FrameCount());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (c.Samples()[2 * i] + c.Samples()[2 * i + 1]);
    return m;
}

// The share of the clip's energy in each of a row of log-spaced bands (Goertzel probes on
// the first two seconds): a coarse picture of how it sounds, for telling clips apart.
std::vector<double> Profile(const std::vector<float>& m, int rate) {
    const std::size_t n = std::min<std::size_t>(m.size(), std::size_t(rate) * 2);
    std::vector<double> bands;
    double total = 0;
    for (double hz = 40; hz < rate * 0.45; hz *= 1.35) {
        const double w = 2.0 * std::numbers::pi * hz / rate, k = 2.0 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double s0 = m[i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        bands.push_back(power);
        total += power;
    }
    for (double& b : bands) b = std::sqrt(b / std::max(total, 1e-30));
    return bands;
}

TEST(SoundSet, EveryClipIsThereAudibleUnderFullScaleAndUnlikeTheOthers) {
    const fs::path dir = fs::path(QW_CONTENT_DIR) / "clips";
    std::map<std::string, std::vector<double>> profiles;
    for (const char* name : kClips) {
        std::string error;
        auto clip = engine::AudioClip::LoadWav(dir / (std::string(name) + ".wav"), &error);
        ASSERT_TRUE(clip) << error;
        const std::vector<float> m = Mono(*clip);
        double sum = 0;
        float peak = 0;
        for (float s : m) {
            sum += double(s) * s;
            peak = std::max(peak, std::fabs(s));
        }
        const double rms = std::sqrt(sum / std::max<std::size_t>(m.size(), 1));
        EXPECT_GT(rms, 0.02) << name << " is all but silent";
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LT(peak, 0.999f) << name << " reaches full scale";
        profiles[name] = Profile(m, clip->SampleRate());
    }
    // Two clips that sound alike have nearly the same band profile.
    for (auto a = profiles.begin(); a != profiles.end(); ++a)
        for (auto b = std::next(a); b != profiles.end(); ++b) {
            double d = 0;
            for (std::size_t i = 0; i < a->second.size(); ++i) d += std::pow(a->second[i] - b->second[i], 2.0);
            EXPECT_GT(std::sqrt(d), 0.15) << a->first << " and " << b->first << " sound alike";
        }
}

TEST(SoundSet, LoopsWrapWithoutAJump) {
    const fs::path dir = fs::path(QW_CONTENT_DIR) / "clips";
    for (const char* name : kLoops) {
        auto clip = engine::AudioClip::LoadWav(dir / (std::string(name) + ".wav"));
        ASSERT_TRUE(clip) << name;
        const std::vector<float> m = Mono(*clip);
        ASSERT_GT(m.size(), 1000u);
        // The step across the wrap is no bigger than the clip's own biggest steps.
        float biggest = 0;
        for (std::size_t i = 1; i < m.size(); ++i) biggest = std::max(biggest, std::fabs(m[i] - m[i - 1]));
        EXPECT_LE(std::fabs(m.front() - m.back()), biggest) << name;
        EXPECT_GT(clip->Length(), 0.4) << name << ": too short to loop without a buzz";
    }
}

}  // namespace
