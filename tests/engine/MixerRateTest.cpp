// Playback rate per voice: an engine sound whose pitch follows the engine speed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

namespace engine {
namespace {

// A mono ramp 0, 1, 2, ... (scaled): reading it shows exactly where a voice is.
std::shared_ptr<AudioClip> Ramp(int frames, float scale) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) s[static_cast<std::size_t>(i)] = float(i) * scale;
    return AudioClip::FromSamples("ramp", AudioClip::kMixRate, 1, std::move(s));
}

TEST(AudioMixerRate, RateScalesHowFastTheClipIsRead) {
    struct Case {
        float rate;
        double expectedSeconds;  // position after one second of output at 48 kHz, clip 10 s long
    };
    for (const Case c : {Case{1.0f, 1.0}, Case{2.0f, 2.0}, Case{0.5f, 0.5}, Case{1.5f, 1.5}}) {
        Mixer mixer;
        const VoiceId v = mixer.Play(Ramp(AudioClip::kMixRate * 10, 0.f), 1.f, false);
        mixer.SetRate(v, c.rate);
        mixer.Advance(1.0);
        EXPECT_NEAR(mixer.Position(v), c.expectedSeconds, 1e-6) << "rate " << c.rate;
        EXPECT_FLOAT_EQ(mixer.Rate(v), c.rate);
    }
}

TEST(AudioMixerRate, FastVoiceEndsSoonerAndSlowVoiceInterpolates) {
    Mixer mixer;
    // One second at rate 4 is over after a quarter second.
    const VoiceId fast = mixer.Play(Ramp(AudioClip::kMixRate, 0.f), 1.f, false);
    mixer.SetRate(fast, 4.f);
    mixer.Advance(0.24);
    EXPECT_TRUE(mixer.IsPlaying(fast));
    mixer.Advance(0.02);
    EXPECT_FALSE(mixer.IsPlaying(fast));

    // At half rate every output frame lies halfway between clip frames after the first.
    Mixer m2;
    const VoiceId slow = m2.Play(Ramp(64, 0.01f), 1.f, false);
    m2.SetRate(slow, 0.5f);
    std::vector<float> out(8 * 2);
    m2.Mix(out.data(), 8);
    for (int f = 0; f < 8; ++f) EXPECT_NEAR(out[std::size_t(2 * f)], 0.01f * 0.5f * f, 1e-6f) << "frame " << f;
}

TEST(AudioMixerRate, OutOfRangeRatesAreClampedAndNaNIgnored) {
    Mixer mixer;
    const VoiceId v = mixer.Play(Ramp(1000, 0.f), 1.f, true);
    mixer.SetRate(v, 100.f);
    EXPECT_FLOAT_EQ(mixer.Rate(v), Mixer::kMaxRate);
    mixer.SetRate(v, -3.f);
    EXPECT_FLOAT_EQ(mixer.Rate(v), Mixer::kMinRate);
    mixer.SetRate(v, 1.25f);
    mixer.SetRate(v, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(mixer.Rate(v), 1.25f);
    // A stale or unknown voice reads 1 and setting it does nothing.
    mixer.Stop(v);
    mixer.SetRate(v, 2.f);
    EXPECT_FLOAT_EQ(mixer.Rate(v), 1.f);
    // A new voice in the same slot starts at rate 1 again.
    const VoiceId w = mixer.Play(Ramp(1000, 0.f), 1.f, true);
    EXPECT_FLOAT_EQ(mixer.Rate(w), 1.f);
}

}  // namespace
}  // namespace engine
