#pragma once
// Sums the playing voices into interleaved stereo float output. Not thread-safe by itself:
// AudioDevice serialises the main thread's calls against the audio callback.
//
// Mixing never allocates or frees: voices live in a fixed table, and a one-shot that ends
// inside Mix keeps its clip reference until the main thread collects it (TakeFinished).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine {

// Identifies one playback of a clip. Ids are never reused, so a stale id simply reads as
// "not playing". kNoVoice is never a playing voice.
using VoiceId = std::uint64_t;
inline constexpr VoiceId kNoVoice = 0;

class Mixer {
public:
    static constexpr int kMaxVoices = 64;
    static constexpr float kMaxVoiceVolume = 4.0f;
    // Output below this level passes unchanged; above it, it bends smoothly towards the
    // ceiling, which it never reaches: however many loud voices sum, the output stays below
    // full scale (a sample of exactly +-1 already clips on some converters).
    static constexpr float kLimiterKnee = 0.8f;
    static constexpr float kLimiterCeiling = 0.98f;

    explicit Mixer(int sampleRate = AudioClip::kMixRate);

    // Starts `clip` from its beginning. Volume is clamped to [0, kMaxVoiceVolume] (NaN -> 0).
    // With every slot taken, the quietest one-shot (the oldest among equals) makes room; when
    // all voices loop, nothing is dropped and kNoVoice is returned. A null or empty clip
    // returns kNoVoice.
    VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
    void Stop(VoiceId id);
    void StopAll();
    bool IsPlaying(VoiceId id) const;
    void SetVolume(VoiceId id, float volume);
    float Volume(VoiceId id) const;  // 0 for a voice that is not playing
    void SetLoop(VoiceId id, bool loop);
    // Stereo balance of a voice: -1 left only, 0 both sides as recorded, 1 right only; the
    // near side keeps full level and the far side falls off. Clamped; NaN leaves it as it
    // was. A new voice starts centred.
    void SetPan(VoiceId id, float pan);
    float Pan(VoiceId id) const;  // 0 for a voice that is not playing
    // Playback rate of a voice (1 = as recorded; 2 = twice as fast and an octave up), for
    // sounds whose pitch follows the game (an engine). Clamped to [kMinRate, kMaxRate];
    // NaN leaves the rate as it was. A new voice starts at 1.
    static constexpr float kMinRate = 0.125f;
    static constexpr float kMaxRate = 8.0f;
    void SetRate(VoiceId id, float rate);
    float Rate(VoiceId id) const;  // 1 for a voice that is not playing
    // Seconds into the clip; 0 for a voice that is not playing.
    double Position(VoiceId id) const;
    int PlayingCount() const;

    // While paused the output is silence and no voice moves; voices started while paused wait
    // at their beginning.
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }

    void SetMasterVolume(float volume);
    float MasterVolume() const { return master_; }

    int SampleRate() const { return sampleRate_; }

    // Writes `frames` stereo frames (overwriting `out`), advancing every voice and ending the
    // one-shots that run out. Output is always finite and inside [-1, 1].
    void Mix(float* out, int frames);
    // Moves every voice by `seconds` without producing samples: the headless clock.
    void Advance(double seconds);

    // Hands over the clip references of voices that ended during Mix/Advance so the caller can
    // release them outside any lock. Returns how many were written to `out`.
    using ClipRefs = std::array<std::shared_ptr<const AudioClip>, kMaxVoices>;
    int TakeFinished(ClipRefs& out);

private:
    enum class State : std::uint8_t { Free, Playing, Finished };
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        VoiceId id = kNoVoice;
        State state = State::Free;
        bool loop = false;
        float volume = 1.0f;
        double position = 0.0;  // in clip frames
        double step = 1.0;      // clip frames per output frame
        double baseStep = 1.0;  // the step at rate 1 (clip rate over ours)
        float rate = 1.0f;
        float pan = 0.0f;
    };

    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    int PickSlot();
    // Wraps a looping voice or ends a one-shot that has reached its clip's end.
    static void Settle(Voice& v);

    std::array<Voice, kMaxVoices> voices_{};
    std::uint64_t serial_ = 0;
    int sampleRate_;
    float master_ = 1.0f;
    bool paused_ = false;
};

}  // namespace engine
