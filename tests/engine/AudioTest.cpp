#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A clip in the mixer format holding one constant value: mixing it makes the arithmetic visible.
std::shared_ptr<AudioClip> Constant(float value, double seconds, int rate = AudioClip::kMixRate) {
    const auto frames = std::size_t(std::lround(seconds * rate));
    return AudioClip::FromSamples("dc", rate, 2, std::vector<float>(frames * 2, value));
}

std::vector<float> MixFrames(Mixer& mixer, int frames) {
    std::vector<float> out(std::size_t(frames) * 2, 123.0f);  // garbage that Mix must overwrite
    mixer.Mix(out.data(), frames);
    return out;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("qw-audio-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// ---------------------------------------------------------------- clips and WAV files

using AudioClipWav = TempDir;

TEST_F(AudioClipWav, MonoLowRateFileIsConvertedToMixerFormat) {
    // One second at 22050 Hz mono: a constant level, with the first and last samples marked.
    std::vector<float> samples(22050, 0.5f);
    auto clip = AudioClip::FromSamples("tone", 22050, 1, samples);
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->Length(), 1.0);
    const fs::path file = dir_ / "tone.wav";
    std::string error;
    ASSERT_TRUE(WriteWav(*clip, file, &error)) << error;
    EXPECT_EQ(fs::file_size(file), 44u + 22050u * 2u);

    auto loaded = AudioClip::LoadWav(file, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->Name(), "tone");
    EXPECT_EQ(loaded->SampleRate(), 48000);
    EXPECT_EQ(loaded->Channels(), 2);
    EXPECT_NEAR(loaded->Length(), 1.0, 1.0 / 22050);
    // Away from the edges (where the resampler's filter rings) the level survives, in both channels.
    const auto& s = loaded->Samples();
    const std::size_t mid = loaded->FrameCount() / 2;
    EXPECT_NEAR(s[2 * mid], 0.5f, 0.01f);
    EXPECT_NEAR(s[2 * mid + 1], 0.5f, 0.01f);
}

TEST_F(AudioClipWav, StereoRoundTripKeepsSamplesAndClipsOverrange) {
    // Values past full scale must clip to the extremes; a naive int16 cast would wrap 1.5 to a
    // large negative value.
    const std::vector<float> samples = {0.0f, 0.25f, -0.25f, 1.0f, -1.0f, 1.5f, -1.5f, 0.125f};
    auto clip = AudioClip::FromSamples("edges", 48000, 2, samples);
    ASSERT_TRUE(clip);
    std::string error;
    ASSERT_TRUE(WriteWav(*clip, dir_ / "edges.wav", &error)) << error;
    auto loaded = AudioClip::LoadWav(dir_ / "edges.wav", &error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->Samples().size(), samples.size());
    const float expected[] = {0.0f, 0.25f, -0.25f, 1.0f, -1.0f, 1.0f, -1.0f, 0.125f};
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(loaded->Samples()[i], expected[i], 1.0f / 16384) << "sample " << i;
}

TEST_F(AudioClipWav, BadFilesGiveAnErrorNamingTheFile) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: the file is not created
    };
    const std::string header = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    const Case cases[] = {
        {"missing.wav", ""},
        {"text.wav", "this is not a wave file at all, just some text\n"},
        {"truncated.wav", header},
        {"zero.wav", std::string(64, '\0')},
    };
    for (const Case& c : cases) {
        const fs::path file = dir_ / c.name;
        if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(AudioClip::LoadWav(file, &error), nullptr) << c.name;
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(AudioClipWav, ErrorsGoToTheLogWithoutAnErrorString) {
    Log::Clear();
    const fs::path file = dir_ / "nowhere.wav";
    EXPECT_EQ(AudioClip::LoadWav(file), nullptr);
    EXPECT_TRUE(Log::Contains(file.string()));
    EXPECT_EQ(Log::ErrorCount(), 1u);
}

TEST_F(AudioClipWav, WriteToAnUnwritablePlaceFails) {
    auto clip = Constant(0.1f, 0.01);
    std::string error;
    const fs::path file = dir_ / "no-such-folder" / "out.wav";
    EXPECT_FALSE(WriteWav(*clip, file, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

// The game's own clips are stored as the mixer plays them: loading one at start-up is then
// a plain sample conversion, never a resampling pass over the whole file.
TEST(AudioClipContent, EveryStoredClipIsAtTheMixersRateAndChannels) {
    const fs::path dir = fs::path(QW_CONTENT_DIR) / "clips";
    int clips = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".wav") continue;
        ++clips;
        std::ifstream in(entry.path(), std::ios::binary);
        char header[36] = {};
        in.read(header, sizeof header);
        ASSERT_TRUE(in) << entry.path();
        std::uint16_t channels = 0;
        std::uint32_t rate = 0;
        std::memcpy(&channels, header + 22, sizeof channels);
        std::memcpy(&rate, header + 24, sizeof rate);
        EXPECT_EQ(rate, std::uint32_t(AudioClip::kMixRate)) << entry.path().filename();
        EXPECT_EQ(channels, AudioClip::kMixChannels) << entry.path().filename();
    }
    EXPECT_GT(clips, 0) << "no clips in " << dir;
}

TEST(AudioClip, FromSamplesRejectsMalformedInputAndCleansNonFinite) {
    struct Case {
        int rate, channels;
        std::size_t count;
    };
    const Case bad[] = {{0, 1, 4}, {-48000, 2, 4}, {48000, 0, 4}, {48000, 9, 9}, {48000, 2, 3}, {1000000, 1, 4}};
    for (const Case& c : bad) {
        std::string error;
        EXPECT_EQ(AudioClip::FromSamples("bad", c.rate, c.channels, std::vector<float>(c.count), &error), nullptr)
            << c.rate << " Hz, " << c.channels << " ch, " << c.count << " samples";
        EXPECT_NE(error.find("'bad'"), std::string::npos) << error;
    }
    auto clip = AudioClip::FromSamples("nan", 48000, 1, {NAN, INFINITY, -INFINITY, 0.5f});
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Samples(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}));
    auto empty = AudioClip::FromSamples("empty", 48000, 2, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Length(), 0.0);
}

// ---------------------------------------------------------------- mixer

TEST(AudioMixer, OverlappingVoicesSumWithTheirVolumes) {
    struct Case {
        float a, volA, b, volB, master, expected;
    };
    const Case cases[] = {
        {0.25f, 1.0f, 0.25f, 1.0f, 1.0f, 0.5f},   // two one-shots overlap
        {0.5f, 0.7f, 0.0f, 1.0f, 1.0f, 0.35f},    // a volume scale
        {0.2f, 1.0f, -0.1f, 2.0f, 1.0f, 0.0f},    // opposite signals cancel
        {0.4f, 1.0f, 0.2f, 1.0f, 0.5f, 0.3f},     // master volume over both
        {0.4f, -1.0f, 0.2f, NAN, 1.0f, 0.0f},     // negative and NaN volumes are silence
    };
    for (const Case& c : cases) {
        Mixer mixer;
        mixer.SetMasterVolume(c.master);
        mixer.Play(Constant(c.a, 0.1), c.volA, false);
        mixer.Play(Constant(c.b, 0.1), c.volB, false);
        const auto out = MixFrames(mixer, 64);
        for (float s : out) ASSERT_FLOAT_EQ(s, c.expected) << c.a << "*" << c.volA << " + " << c.b << "*" << c.volB;
    }
}

TEST(AudioMixer, MonoClipsPlayOnBothChannelsAndOtherRatesAreResampled) {
    Mixer mixer;
    // 24 kHz mono ramp 0, 0.1, 0.2, ...: at 48 kHz every other output frame lies halfway between.
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001f * float(i);
    const VoiceId id = mixer.Play(AudioClip::FromSamples("ramp", 24000, 1, ramp), 1.0f, false);
    const auto out = MixFrames(mixer, 6);
    const float expected[] = {0.0f, 0.0005f, 0.001f, 0.0015f, 0.002f, 0.0025f};
    for (int f = 0; f < 6; ++f) {
        EXPECT_NEAR(out[2 * f], expected[f], 1e-6f) << f;
        EXPECT_EQ(out[2 * f], out[2 * f + 1]) << f;
    }
    EXPECT_NEAR(mixer.Position(id), 3.0 / 24000, 1e-12);
    // The 100-frame clip lasts 200 output frames.
    MixFrames(mixer, 193);
    EXPECT_TRUE(mixer.IsPlaying(id));
    MixFrames(mixer, 1);
    EXPECT_FALSE(mixer.IsPlaying(id));
}

TEST(AudioMixer, OneShotEndsAfterItsLengthByMixOrByAdvance) {
    // Mix: a 100-frame clip stops with the block that plays its last frame, and the frames after
    // it in that block are silent.
    {
        Mixer mixer;
        const VoiceId id = mixer.Play(Constant(0.5f, 100.0 / 48000), 1.0f, false);
        MixFrames(mixer, 60);
        EXPECT_TRUE(mixer.IsPlaying(id));
        const auto out = MixFrames(mixer, 50);
        EXPECT_FALSE(mixer.IsPlaying(id));
        EXPECT_FLOAT_EQ(out[2 * 39], 0.5f);
        EXPECT_FLOAT_EQ(out[2 * 40], 0.0f);
        EXPECT_EQ(mixer.PlayingCount(), 0);
    }
    {
        Mixer mixer;
        const VoiceId id = mixer.Play(Constant(0.5f, 100.0 / 48000), 1.0f, false);
        MixFrames(mixer, 100);  // exactly the clip: it must not linger for another block
        EXPECT_FALSE(mixer.IsPlaying(id));
    }
    // Advance with frame steps of 1/fps s: a one-second clip plays through fps-1 steps and is
    // over after the last, also for rates whose steps do not add up exactly in binary.
    for (const int fps : {60, 21, 34, 144}) {
        Mixer mixer;
        const VoiceId id = mixer.Play(Constant(0.5f, 1.0), 1.0f, false);
        for (int i = 0; i < fps - 1; ++i) mixer.Advance(1.0 / fps);
        EXPECT_TRUE(mixer.IsPlaying(id)) << fps;
        EXPECT_NEAR(mixer.Position(id), double(fps - 1) / fps, 1e-9) << fps;
        mixer.Advance(1.0 / fps);
        EXPECT_FALSE(mixer.IsPlaying(id)) << fps;
        EXPECT_EQ(mixer.Position(id), 0.0) << fps;
    }
}

TEST(AudioMixer, LoopingVoiceWrapsAndKeepsPlaying) {
    Mixer mixer;
    std::vector<float> steps;  // 4-frame stereo clip 0.1, 0.2, 0.3, 0.4
    for (int i = 1; i <= 4; ++i) steps.insert(steps.end(), 2, 0.1f * float(i));
    const VoiceId id = mixer.Play(AudioClip::FromSamples("loop", 48000, 2, steps), 1.0f, true);
    const auto out = MixFrames(mixer, 10);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f};
    for (int f = 0; f < 10; ++f) EXPECT_FLOAT_EQ(out[2 * f], expected[f]) << f;
    mixer.Advance(1000.0);
    EXPECT_TRUE(mixer.IsPlaying(id));
    EXPECT_LT(mixer.Position(id), 4.0 / 48000);
    // Switching looping off lets it run out.
    mixer.SetLoop(id, false);
    mixer.Advance(1.0);
    EXPECT_FALSE(mixer.IsPlaying(id));
}

TEST(AudioMixer, StopSilencesOnlyThatVoiceAndStaleIdsStayInert) {
    Mixer mixer;
    const VoiceId a = mixer.Play(Constant(0.25f, 1.0), 1.0f, true);
    const VoiceId b = mixer.Play(Constant(0.125f, 1.0), 1.0f, true);
    mixer.Stop(a);
    EXPECT_FALSE(mixer.IsPlaying(a));
    EXPECT_TRUE(mixer.IsPlaying(b));
    EXPECT_FLOAT_EQ(MixFrames(mixer, 4)[0], 0.125f);
    // A new voice may take a's slot; a's id must not reach it.
    const VoiceId c = mixer.Play(Constant(0.5f, 1.0), 1.0f, true);
    EXPECT_NE(c, a);
    mixer.Stop(a);
    mixer.SetVolume(a, 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(c));
    EXPECT_FALSE(mixer.IsPlaying(a));
    EXPECT_FALSE(mixer.IsPlaying(kNoVoice));
    mixer.Stop(kNoVoice);
    mixer.StopAll();
    EXPECT_EQ(mixer.PlayingCount(), 0);
    EXPECT_EQ(mixer.Play(nullptr, 1.0f, false), kNoVoice);
    EXPECT_EQ(mixer.Play(AudioClip::FromSamples("empty", 48000, 2, {}), 1.0f, true), kNoVoice);
}

TEST(AudioMixer, PauseOutputsSilenceAndHoldsPositions) {
    Mixer mixer;
    const VoiceId music = mixer.Play(Constant(0.25f, 1.0), 1.0f, true);
    MixFrames(mixer, 480);
    const double held = mixer.Position(music);
    mixer.SetPaused(true);
    EXPECT_TRUE(mixer.Paused());
    // Voices started while paused (a jingle in the same state change) wait at their start.
    const VoiceId jingle = mixer.Play(Constant(0.25f, 0.01), 1.0f, false);
    for (float s : MixFrames(mixer, 4800)) ASSERT_EQ(s, 0.0f);
    mixer.Advance(5.0);
    EXPECT_DOUBLE_EQ(mixer.Position(music), held);
    EXPECT_TRUE(mixer.IsPlaying(jingle));
    EXPECT_EQ(mixer.Position(jingle), 0.0);

    mixer.SetPaused(false);
    EXPECT_FLOAT_EQ(MixFrames(mixer, 1)[0], 0.5f);
    EXPECT_DOUBLE_EQ(mixer.Position(music), held + 1.0 / 48000);
}

TEST(AudioMixer, ManyLoudVoicesStayFiniteAndInsideFullScale) {
    Mixer mixer;
    // Full-scale square waves at the highest volume, plus absurd volumes that must be tamed.
    std::vector<float> square(2 * 480);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 2) % 48 < 24 ? 1.0f : -1.0f;
    auto clip = AudioClip::FromSamples("square", 48000, 2, square);
    for (int i = 0; i < Mixer::kMaxVoices + 10; ++i)
        mixer.Play(clip, i % 3 == 0 ? INFINITY : Mixer::kMaxVoiceVolume, true);
    mixer.SetMasterVolume(1e30f);
    EXPECT_EQ(mixer.PlayingCount(), Mixer::kMaxVoices);
    const auto out = MixFrames(mixer, 480);
    for (float s : out) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LT(std::fabs(s), 1.0f);  // below full scale, never on it
        ASSERT_LE(std::fabs(s), Mixer::kLimiterCeiling);
    }
    // Still loud, and the sign of the wave survives (no wrap-around).
    EXPECT_GT(out[0], 0.9f);
    EXPECT_LT(out[2 * 30], -0.9f);
}

TEST(AudioMixer, PanKeepsTheNearSideAndFadesTheFarSide) {
    struct Case {
        float pan, left, right;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f},      // centred: as recorded
        {-1.0f, 0.5f, 0.0f},     // hard left
        {1.0f, 0.0f, 0.5f},      // hard right
        {0.4f, 0.3f, 0.5f},      // right of centre: the left side fades
        {-0.25f, 0.5f, 0.375f},  // left of centre
        {7.0f, 0.0f, 0.5f},      // clamped
    };
    for (const Case& c : cases) {
        Mixer mixer;
        const VoiceId v = mixer.Play(Constant(0.5f, 0.1), 1.0f, false);
        mixer.SetPan(v, c.pan);
        const auto out = MixFrames(mixer, 8);
        EXPECT_FLOAT_EQ(out[0], c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ(out[1], c.right) << "pan " << c.pan;
    }
    // NaN leaves the balance alone; a new voice in the slot starts centred.
    Mixer mixer;
    const VoiceId v = mixer.Play(Constant(0.5f, 0.1), 1.0f, false);
    mixer.SetPan(v, 0.5f);
    mixer.SetPan(v, NAN);
    EXPECT_FLOAT_EQ(mixer.Pan(v), 0.5f);
    mixer.Stop(v);
    EXPECT_FLOAT_EQ(mixer.Pan(v), 0.0f);
    const VoiceId w = mixer.Play(Constant(0.5f, 0.1), 1.0f, false);
    EXPECT_FLOAT_EQ(mixer.Pan(w), 0.0f);
}

TEST(AudioMixer, LimiterLeavesQuietSignalsAloneAndIsMonotonic) {
    float previous = -2.0f;
    for (float level = -3.0f; level <= 3.0f; level += 0.01f) {
        Mixer mixer;
        mixer.Play(Constant(level / Mixer::kMaxVoiceVolume, 0.01), Mixer::kMaxVoiceVolume, false);
        const float y = MixFrames(mixer, 1)[0];
        if (std::fabs(level) <= Mixer::kLimiterKnee) {
            EXPECT_NEAR(y, level, 1e-6f);
        }
        EXPECT_GE(y, previous) << level;
        previous = y;
    }
}

TEST(AudioMixer, FullTableDropsTheQuietestThenOldestOneShotButNeverALoop) {
    Mixer mixer;
    auto clip = Constant(0.0f, 1.0);
    const VoiceId music = mixer.Play(clip, 0.01f, true);  // quietest of all, but looping
    std::vector<VoiceId> shots;
    for (int i = 1; i < Mixer::kMaxVoices; ++i) shots.push_back(mixer.Play(clip, i == 20 ? 0.3f : 0.5f, false));
    const VoiceId quiet = shots[19];
    const VoiceId extra1 = mixer.Play(clip, 1.0f, false);
    EXPECT_NE(extra1, kNoVoice);
    EXPECT_FALSE(mixer.IsPlaying(quiet));
    EXPECT_TRUE(mixer.IsPlaying(music));
    // Among equal volumes the oldest goes.
    const VoiceId extra2 = mixer.Play(clip, 1.0f, false);
    EXPECT_NE(extra2, kNoVoice);
    EXPECT_FALSE(mixer.IsPlaying(shots[0]));
    EXPECT_TRUE(mixer.IsPlaying(shots[1]));
    EXPECT_EQ(mixer.PlayingCount(), Mixer::kMaxVoices);

    // A table full of loops refuses a new voice instead of cutting the music.
    Mixer loops;
    for (int i = 0; i < Mixer::kMaxVoices; ++i) loops.Play(clip, 1.0f, true);
    EXPECT_EQ(loops.Play(clip, 1.0f, false), kNoVoice);
    EXPECT_EQ(loops.PlayingCount(), Mixer::kMaxVoices);
}

TEST(AudioMixer, FinishedVoicesKeepTheirClipUntilCollected) {
    Mixer mixer;
    auto clip = Constant(0.1f, 10.0 / 48000);
    std::weak_ptr<const AudioClip> watch = clip;
    mixer.Play(std::move(clip), 1.0f, false);
    MixFrames(mixer, 64);
    EXPECT_FALSE(watch.expired());  // not freed inside Mix (the audio thread)
    Mixer::ClipRefs refs;
    EXPECT_EQ(mixer.TakeFinished(refs), 1);
    refs[0].reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(mixer.TakeFinished(refs), 0);
}

// ---------------------------------------------------------------- devices

TEST(AudioDevice, NullDeviceTracksPlayingWithTheFrameClock) {
    auto device = AudioDevice::Open(true);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsNull());
    auto shot = Constant(0.5f, 0.5);
    std::weak_ptr<const AudioClip> watch = shot;
    const VoiceId oneShot = device->Play(std::move(shot), 1.0f, false);
    const VoiceId music = device->Play(Constant(0.5f, 0.2), 1.0f, true);
    device->Advance(0.25);
    EXPECT_TRUE(device->IsPlaying(oneShot));
    EXPECT_DOUBLE_EQ(device->Position(oneShot), 0.25);

    device->SetPaused(true);
    device->Advance(10.0);
    EXPECT_TRUE(device->IsPlaying(oneShot));
    EXPECT_DOUBLE_EQ(device->Position(oneShot), 0.25);
    device->SetPaused(false);

    device->Advance(0.25);
    EXPECT_FALSE(device->IsPlaying(oneShot));
    EXPECT_TRUE(watch.expired());  // released by the same Update
    EXPECT_TRUE(device->IsPlaying(music));
    device->Stop(music);
    EXPECT_FALSE(device->IsPlaying(music));
}

// Restores an environment variable when the test ends.
struct ScopedEnv {
    std::string name;
    std::string old;
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (had) old = o;
        ::setenv(n, value, 1);
    }
    ~ScopedEnv() {
        if (had)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

TEST(AudioDevice, RealDeviceOpensPlaysAndCloses) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto device = AudioDevice::Open(false);
    ASSERT_TRUE(device);
    ASSERT_FALSE(device->IsNull()) << "the dummy driver should open";
    const VoiceId music = device->Play(SynthMusicLoop("music", 0), 0.5f, true);
    const VoiceId click = device->Play(SynthClick("click"), 1.0f, false);
    EXPECT_TRUE(device->IsPlaying(music));
    // The sound card's clock ends the 30 ms click; give it a generous deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device->IsPlaying(click) && std::chrono::steady_clock::now() < deadline) {
        device->Advance(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(device->IsPlaying(click));
    EXPECT_TRUE(device->IsPlaying(music));
    device->SetPaused(true);
    const double held = device->Position(music);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(device->Position(music), held);
    device->SetPaused(false);
    device.reset();  // closes while the music still plays
}

TEST(AudioDevice, UnavailableAudioFallsBackToTheNullDeviceWithOneWarning) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    Log::Clear();
    auto device = AudioDevice::Open(false);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsNull());
    std::size_t warnings = 0;
    for (const auto& line : Log::Lines()) warnings += line.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    // And it still works as the null device.
    const VoiceId id = device->Play(Constant(0.5f, 0.1), 1.0f, false);
    device->Advance(0.05);
    EXPECT_TRUE(device->IsPlaying(id));
    device->Advance(0.05);
    EXPECT_FALSE(device->IsPlaying(id));
}

// ---------------------------------------------------------------- placeholder sounds

TEST(AudioSynth, PlaceholderClipsAreAudibleBoundedAndLoopCleanly) {
    const std::shared_ptr<AudioClip> clips[] = {
        SynthTone("tone", 440.0f, 0.5f),
        SynthSweep("hurt", 300.0f, 120.0f, 0.25f),
        SynthNoiseBurst("explosion"),
        SynthClick("click"),
        SynthJingle("complete", true),
        SynthJingle("fail", false),
        SynthMusicLoop("menu", 0),
        SynthMusicLoop("play", 1),
    };
    for (const auto& clip : clips) {
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->SampleRate(), 48000) << clip->Name();
        EXPECT_EQ(clip->Channels(), 2) << clip->Name();
        EXPECT_GT(clip->Length(), 0.0) << clip->Name();
        float peak = 0.0f;
        for (float s : clip->Samples()) {
            ASSERT_TRUE(std::isfinite(s)) << clip->Name();
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_GT(peak, 0.05f) << clip->Name();
        EXPECT_LE(peak, 0.9f + 1e-6f) << clip->Name();
        // Every sound ends (nearly) silent: no click when a one-shot stops or a loop wraps.
        const auto& s = clip->Samples();
        EXPECT_LT(std::fabs(s[s.size() - 1]), 0.02f) << clip->Name();
        EXPECT_LT(std::fabs(s[s.size() - 2]), 0.02f) << clip->Name();
    }
    // Deterministic: the same call gives the same samples.
    EXPECT_EQ(SynthNoiseBurst("a", 0.5f, 7)->Samples(), SynthNoiseBurst("b", 0.5f, 7)->Samples());
}

}  // namespace
}  // namespace engine
