// Sounds in the world: level by distance and balance by side, heard from the main camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/render/Camera.h"

namespace enginetest {
namespace {

using engine::AudioSystem;
using engine::SoundListenerPose;
using engine::SoundSpace;
using engine::Vec3;

TEST(SoundSpace, LevelFallsWithDistanceAndBalanceFollowsTheSide) {
    SoundListenerPose ear;
    ear.present = true;
    // The ear stands away from the origin, so a result worked out from the sound's absolute
    // position instead of its offset would fail.
    ear.position = {10, 2, 10};
    ear.right = {1, 0, 0};
    struct Case {
        const char* what;
        Vec3 offset;
        float gain, pan;
    };
    // Up to this distance the level is full; beyond it the expected gain is n / distance. The rows
    // at 10, 20 and sqrt(72), about 8.49, need n to be no larger than those and the fade to start
    // no nearer.
    const float n = SoundSpace::kNearDistance;
    // Half way between the start of the fade and the edge of hearing, the fade takes away half of
    // what n / distance leaves.
    const float fadeMid = (SoundSpace::kFadeStart + SoundSpace::kFarDistance) / 2;
    // Pan is the sideways share of the direction times kMaxPan: (6, 0, -6) gives 6 / 8.49, about
    // 0.707. Inside the near distance it shrinks with the distance as well, so at n / 4 a quarter
    // is left.
    const Case cases[] = {
        {"at the ear", {0, 0, 0}, 1, 0},
        {"just inside full level, ahead", {0, 0, n}, 1, 0},
        {"twice the near distance ahead: half", {0, 0, 2 * n}, 0.5f, 0},
        {"ten metres to the right", {10, 0, 0}, n / 10, SoundSpace::kMaxPan},
        {"ten metres to the left", {-10, 0, 0}, n / 10, -SoundSpace::kMaxPan},
        {"behind and to the right, 45 degrees", {6, 0, -6}, n / std::sqrt(72.f), SoundSpace::kMaxPan * std::sqrt(0.5f)},
        {"close on the right: nearly centred", {n / 4, 0, 0}, 1, SoundSpace::kMaxPan / 4},
        {"straight above", {0, 20, 0}, n / 20, 0},
        {"half way through the fade", {0, 0, fadeMid}, n / fadeMid * 0.5f, 0},
        {"at the edge of hearing", {0, 0, SoundSpace::kFarDistance}, 0, 0},
        {"far beyond it", {0, 0, 5000}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto p = SoundSpace::Place(ear, ear.position + c.offset);
        EXPECT_NEAR(p.gain, c.gain, 1e-4f) << c.what;
        EXPECT_NEAR(p.pan, c.pan, 1e-4f) << c.what;
    }
    // A point that is not a point is not heard; without a listener, everything is at the ear.
    EXPECT_EQ(SoundSpace::Place(ear, {NAN, 0, 0}).gain, 0);
    EXPECT_EQ(SoundSpace::Place(ear, {INFINITY, 0, 0}).gain, 0);
    // A default pose has no listener present, so even a sound 500 away comes at full level and
    // centred.
    const auto none = SoundSpace::Place(SoundListenerPose{}, {500, 0, 0});
    EXPECT_EQ(none.gain, 1);
    EXPECT_EQ(none.pan, 0);
}

class WorldSoundTest : public EngineTest {
protected:
    // The base set-up comes first, since E() is used straight after it. The engine takes ownership
    // of the audio system, and `audio` just borrows it.
    void SetUp() override {
        EngineTest::SetUp();
        audio = E().AddSubsystem(std::make_unique<AudioSystem>(true));
        clip = engine::AudioClip::FromSamples("tone", 48000, 1, std::vector<float>(48000, 0.25f));
    }
    engine::Camera* AddCamera(Vec3 position, float yaw) {
        engine::Entity* o = E().CreateObject("Camera");
        o->tag = "MainCamera";
        o->transform().SetPosition(position);
        o->transform().SetEulerAngles({0, yaw, 0});
        return o->Add<engine::Camera>();
    }
    AudioSystem* audio = nullptr;
    std::shared_ptr<engine::AudioClip> clip;
};

TEST_F(WorldSoundTest, PlacedForTheMainCameraAndNotedAmongTheSoundsStarted) {
    // Turned to face -x, the camera has +z on its right.
    AddCamera({0, 0, 0}, -90);
    // The sound lies wholly to the camera's side, so the full pan is expected, and the 0.8 asked
    // for is multiplied by the level for a distance of 12.
    const engine::VoiceId v = audio->PlayAt(clip, {0, 0, 12}, 0.8f);
    EXPECT_NEAR(audio->Device().Volume(v), 0.8f * SoundSpace::kNearDistance / 12, 1e-4f);
    EXPECT_NEAR(audio->Device().Pan(v), SoundSpace::kMaxPan, 1e-4f);
    // Starts through the static call, without naming an audio system, yet must land in the same
    // notes and the same count as PlayAt.
    engine::WorldSound::PlayOnce(clip, {0, 0, -12});
    ASSERT_EQ(audio->OneShots().size(), 2u);
    EXPECT_EQ(audio->OneShots().back(), "tone");
    EXPECT_EQ(audio->StartCounts().at("tone"), 2);
}

TEST_F(WorldSoundTest, ALongSessionKeepsTheLatestSoundsAndCountsThemAll) {
    AddCamera({0, 0, 0}, 0);
    auto step = engine::AudioClip::FromSamples("step", 48000, 1, std::vector<float>(480, 0.1f));
    // The last index, n - 1, has to be even for the last sound to be "tone", which holds while
    // kMaxNoted is even: 100 would give n = 305 and a last index of 304.
    const int n = int(AudioSystem::kMaxNoted) * 3 + 5;
    for (int i = 0; i < n; ++i) engine::WorldSound::PlayOnce(i % 2 ? step : clip, {0, 0, 1});
    EXPECT_LE(audio->OneShots().size(), AudioSystem::kMaxNoted);
    // Trimming may drop the older notes in bulk, but at least half the limit must remain. The
    // counts are not trimmed, as the sum below shows.
    EXPECT_GE(audio->OneShots().size(), AudioSystem::kMaxNoted / 2);
    EXPECT_EQ(audio->OneShots().back(), "tone") << "the latest is kept";
    EXPECT_EQ(audio->StartCounts().at("tone") + audio->StartCounts().at("step"), n);
}

TEST_F(WorldSoundTest, AHeldLoopStartsOnceAndFollowsItsSource) {
    AddCamera({0, 0, 0}, 0);
    engine::WorldSound loop;
    loop.Hold(clip, {-6, 0, 0}, 1.f, 1.5f);
    ASSERT_TRUE(loop.Playing());
    // The voice is kept aside so that the device can still be asked about it after Stop().
    const engine::VoiceId v = loop.Voice();
    EXPECT_LT(audio->Device().Pan(v), 0);
    EXPECT_FLOAT_EQ(audio->Device().Rate(v), 1.5f);
    // Moving over to the right: the same voice, now on the right and nearer.
    loop.Hold(clip, {2, 0, 0}, 1.f);
    EXPECT_EQ(loop.Voice(), v);
    EXPECT_GT(audio->Device().Pan(v), 0);
    // Full level at a distance of 2 relies on kNearDistance being at least 2.
    EXPECT_FLOAT_EQ(audio->Device().Volume(v), 1.f);
    EXPECT_EQ(audio->StartCounts().at("tone"), 1) << "held on, not started again";
    // Far out of hearing it keeps playing, silent, and comes back when the source does.
    loop.Hold(clip, {0, 0, 500}, 1.f);
    EXPECT_TRUE(loop.Playing());
    // Exactly zero, not just quiet: 500 must lie at or beyond kFarDistance for this to hold.
    EXPECT_EQ(audio->Device().Volume(v), 0.f);
    loop.Stop();
    EXPECT_FALSE(loop.Playing());
    EXPECT_FALSE(audio->Device().IsPlaying(v));
    loop.Stop();  // twice is harmless
}

TEST_F(WorldSoundTest, WithoutAClipOrAudioNothingHappens) {
    AddCamera({0, 0, 0}, 0);
    engine::WorldSound loop;
    loop.Hold(nullptr, {1, 0, 0}, 1.f);
    EXPECT_FALSE(loop.Playing());
    engine::WorldSound::PlayOnce(nullptr, {0, 0, 0});
    // A missing clip must leave no note either, so the list of started sounds holds real starts.
    EXPECT_TRUE(audio->OneShots().empty());
}

}  // namespace
}  // namespace enginetest
