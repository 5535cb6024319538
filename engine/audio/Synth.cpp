/*
 * Renders short sounds sample by sample into a stereo buffer and hands them over as clips. Music,
 * jingles and plain tones are lists of notes that SynthNotes sums, each note being a Wave shape
 * multiplied by an EnvelopeAt level and placed by pan. The sweep, noise burst and click fill the
 * buffer with their own loops because their pitch or noise changes from frame to frame. Each path
 * ends in Finish, which limits the peak and moves the samples into the clip. No state survives a
 * call, so equal arguments give equal samples.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine {
namespace {

constexpr int kRate = AudioClip::kMixRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rounds to the nearest frame, so 0.03 s at 48 kHz gives 1440. Zero, negative and NaN lengths give
// 0 frames.
std::size_t Frames(float seconds) { return seconds > 0.0f ? std::size_t(std::lround(double(seconds) * kRate)) : 0; }

// `phase` in cycles.
float Wave(Waveform wave, double phase) {
    // Subtracting the floor puts the phase in one cycle even when it is negative: -0.25 becomes
    // 0.75. Triangle and saw start a cycle at -1, not 0, so a note relies on its attack to begin
    // without a jump.
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Waveform::Sine: return float(std::sin(kTwoPi * p));
        case Waveform::Triangle: return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        case Waveform::Square: return p < 0.5 ? 1.0f : -1.0f;
        case Waveform::Saw: return float(2.0 * p - 1.0);
    }
    return 0.0f;
}

// Level at `t` seconds into a note of `length` seconds. The first test also rejects a zero or
// negative length, which the clamp of the release below depends on.
float EnvelopeAt(const Envelope& e, float t, float length) {
    if (t < 0.0f || t >= length) return 0.0f;
    const float release = std::clamp(e.release, 0.0f, length);
    const float releaseStart = length - release;
    float level;
    if (e.attack > 0.0f && t < e.attack)
        level = t / e.attack;
    else if (e.decay > 0.0f && t < e.attack + e.decay)
        level = 1.0f - (1.0f - e.sustain) * (t - e.attack) / e.decay;
    else
        level = e.sustain;
    // The release scales the running level instead of replacing it, so nothing jumps when it
    // begins during the decay. With the default envelope and a length of 0.25 s, the release
    // starts at 0.1 s; at 0.2 s the sustain of 0.6 is multiplied by 0.05 / 0.15, giving 0.2.
    if (t >= releaseStart && release > 0.0f) level *= (length - t) / release;
    return std::clamp(level, 0.0f, 1.0f);
}

struct Stereo {
    std::vector<float> samples;
    explicit Stereo(std::size_t frames) : samples(frames * 2, 0.0f) {}
    std::size_t FrameCount() const { return samples.size() / 2; }
    // Adds to what is there, so overlapping notes mix. The frame is not range-checked: callers
    // keep it below FrameCount().
    void Add(std::size_t frame, float value, float pan) {
        // Equal-power pan keeps a centred note as loud as a panned one.
        const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * float(std::numbers::pi / 4.0);
        // The factor of sqrt 2 makes a centred sound pass at its own level, since cos(45 degrees)
        // times sqrt 2 is 1. A sound panned fully to one side reaches 1.414 there and 0 on the
        // other.
        samples[2 * frame] += value * std::cos(angle) * float(std::numbers::sqrt2);
        samples[2 * frame + 1] += value * std::sin(angle) * float(std::numbers::sqrt2);
    }
};

std::shared_ptr<AudioClip> Finish(std::string name, Stereo&& buffer) {
    float peak = 0.0f;
    // One peak is taken over both channels, so scaling keeps the stereo balance. A peak of 1.8
    // halves every sample; a quiet clip is left as it is, not raised.
    for (float s : buffer.samples) peak = std::max(peak, std::fabs(s));
    if (peak > 0.9f)
        for (float& s : buffer.samples) s *= 0.9f / peak;
    return AudioClip::FromSamples(std::move(name), kRate, 2, std::move(buffer.samples));
}

// Deterministic noise in [-1, 1] (xorshift32).
struct Noise {
    std::uint32_t state;
    // Xorshift maps zero to zero for ever, so a zero seed is replaced by a fixed non-zero one.
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / float(0xFFFFFFFFu) * 2.0f - 1.0f;
    }
};

}  // namespace

// Twelve semitones double the frequency: note 57 is 12 below 69 and gives 220 Hz.
float NoteFrequency(int midiNote) { return 440.0f * std::pow(2.0f, float(midiNote - 69) / 12.0f); }

std::shared_ptr<AudioClip> SynthNotes(std::string name, float seconds, std::span<const SynthNote> notes) {
    Stereo out(Frames(seconds));
    for (const SynthNote& n : notes) {
        const std::size_t first = Frames(n.start);
        // A note running past the clip is cut at its end, and one starting beyond it gives `last`
        // < `first`, so the loop does not run.
        const std::size_t last = std::min(out.FrameCount(), first + Frames(n.seconds));
        for (std::size_t f = first; f < last; ++f) {
            // Time counts from the note's own start, so its wave and envelope both begin at zero
            // wherever it sits in the clip.
            const float t = float(f - first) / kRate;
            const float v = Wave(n.wave, double(n.frequency) * t) * EnvelopeAt(n.envelope, t, n.seconds);
            out.Add(f, v * n.gain, n.pan);
        }
    }
    return Finish(std::move(name), std::move(out));
}

std::shared_ptr<AudioClip> SynthTone(std::string name, float frequency, float seconds, Envelope envelope,
                                     Waveform wave, float gain) {
    // The values follow the field order of SynthNote. Several neighbours are floats, so reordering
    // the fields there would still compile but change the sound.
    const SynthNote note{0.0f, seconds, frequency, gain, wave, envelope, 0.0f};
    return SynthNotes(std::move(name), seconds, std::span(&note, 1));
}

// Both frequencies must be above zero, since the glide works on their ratio. Going from 400 to 100
// Hz passes 200 Hz at half time.
std::shared_ptr<AudioClip> SynthSweep(std::string name, float fromHz, float toHz, float seconds, Waveform wave,
                                      float gain) {
    Stereo out(Frames(seconds));
    const Envelope env{0.005f, 0.05f, 0.8f, seconds * 0.5f};
    double phase = 0.0;
    for (std::size_t f = 0; f < out.FrameCount(); ++f) {
        const float t = float(f) / kRate;
        const float k = seconds > 0.0f ? t / seconds : 0.0f;
        // Glide exponentially so the pitch falls evenly to the ear.
        const double hz = double(fromHz) * std::pow(double(toHz) / double(fromHz), double(k));
        // The phase is summed frame by frame because the pitch moves; multiplying the current
        // frequency by the elapsed time would bend the glide.
        phase += hz / kRate;
        out.Add(f, Wave(wave, phase) * EnvelopeAt(env, t, seconds) * gain, 0.0f);
    }
    return Finish(std::move(name), std::move(out));
}

std::shared_ptr<AudioClip> SynthNoiseBurst(std::string name, float seconds, std::uint32_t seed) {
    Stereo out(Frames(seconds));
    // Each side gets its own noise sequence, which makes the burst sound wide. The seed arithmetic
    // wraps as unsigned 32-bit.
    Noise noiseL(seed), noiseR(seed * 2654435761u + 1);
    float lowL = 0.0f, lowR = 0.0f;
    for (std::size_t f = 0; f < out.FrameCount(); ++f) {
        const float t = float(f) / kRate;
        const float decay = std::exp(-4.0f * t / std::max(seconds, 0.01f));
        const float attack = std::min(1.0f, t / 0.004f);
        // A one-pole low-pass whose cutoff falls with time: a bright crack settling into rumble.
        const float cutoff = 0.02f + 0.3f * decay * decay;
        // The cutoff stays between 0.02 and 0.32, so each step moves only part of the way towards
        // the new noise value and the result stays within [-1, 1].
        lowL += cutoff * (noiseL.Next() - lowL);
        lowR += cutoff * (noiseR.Next() - lowR);
        // The same thump goes to both sides and therefore sits in the centre. Its own fade depends
        // on seconds alone, not on the length of the burst.
        const float thump = float(std::sin(kTwoPi * 55.0 * t)) * std::exp(-9.0f * t);
        const float gain = attack * decay;
        out.samples[2 * f] = (lowL * 2.2f + thump * 0.6f) * gain;
        out.samples[2 * f + 1] = (lowR * 2.2f + thump * 0.6f) * gain;
    }
    return Finish(std::move(name), std::move(out));
}

std::shared_ptr<AudioClip> SynthClick(std::string name) {
    const float seconds = 0.03f;
    Stereo out(Frames(seconds));
    for (std::size_t f = 0; f < out.FrameCount(); ++f) {
        const float t = float(f) / kRate;
        // The fade has a time constant of 4 ms, so after 30 ms the level is about e^-7.5, or
        // 0.0006, and the click needs no release.
        const float v = float(std::sin(kTwoPi * 1800.0 * t)) * std::exp(-t / 0.004f);
        out.Add(f, v * 0.5f * std::min(1.0f, t / 0.0005f), 0.0f);
    }
    return Finish(std::move(name), std::move(out));
}

std::shared_ptr<AudioClip> SynthJingle(std::string name, bool success) {
    const Envelope pluck{0.005f, 0.15f, 0.5f, 0.2f};
    const Envelope hold{0.02f, 0.3f, 0.6f, 0.6f};
    std::vector<SynthNote> notes;
    // Four quick notes, then a held chord on the last one.
    const int phrase[2][4] = {{67, 64, 63, 60}, {60, 64, 67, 72}};  // falling minor / rising major
    const int chord[2][3] = {{48, 51, 55}, {60, 64, 67}};
    const int s = success ? 1 : 0;
    // Notes start every 0.15 s but last 0.35 s, so they overlap while moving from left to right.
    for (int i = 0; i < 4; ++i)
        notes.push_back({0.15f * float(i), 0.35f, NoteFrequency(phrase[s][i]), 0.3f, Waveform::Triangle, pluck,
                         -0.3f + 0.2f * float(i)});
    // The chord runs from 0.6 s to 2.0 s, exactly the clip's length, so its release is not cut. On
    // success it is raised an octave to 72, 76, 79, with the last quick note as its root.
    for (int i = 0; i < 3; ++i)
        notes.push_back({0.6f, 1.4f, NoteFrequency(chord[s][i] + (success ? 12 : 0)), 0.18f, Waveform::Sine, hold,
                         -0.4f + 0.4f * float(i)});
    return SynthNotes(std::move(name), 2.0f, notes);
}

std::shared_ptr<AudioClip> SynthMusicLoop(std::string name, int variant) {
    const bool lively = variant != 0;
    // Length of a beat in seconds: 0.625 for the calm variant, about 0.455 for the lively one. The
    // 16 beats last 10 s and about 7.3 s.
    const float beat = lively ? 60.0f / 132.0f : 60.0f / 96.0f;
    // Four bars, one chord each (root notes as MIDI numbers, minor or major third).
    const int roots[2][4] = {{60, 57, 53, 55}, {57, 53, 48, 55}};  // C Am F G / Am F C G
    const bool minor[2][4] = {{false, true, false, false}, {true, false, false, false}};
    const int v = lively ? 1 : 0;
    const Envelope pad{0.3f, 0.5f, 0.5f, 0.8f};
    const Envelope bass{0.005f, 0.1f, 0.6f, 0.08f};
    const Envelope arp{0.004f, 0.08f, 0.3f, 0.08f};

    std::vector<SynthNote> notes;
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = 4.0f * beat * float(bar);
        const int root = roots[v][bar];
        const int third = root + (minor[v][bar] ? 3 : 4);
        const int tones[3] = {root, third, root + 7};
        // The pad fills its whole bar, and its release brings it to silence just as the next bar's
        // chord fades in. This also holds where the last bar meets the first.
        for (int i = 0; i < 3; ++i)
            notes.push_back({t0, 4.0f * beat, NoteFrequency(tones[i]), 0.07f, Waveform::Sine, pad,
                             -0.5f + 0.5f * float(i)});
        // The bass plays the root two octaves down, with the fifth above it on the third beat:
        // root 60 gives 36, 36, 43, 36.
        for (int b = 0; b < 4; ++b)
            notes.push_back({t0 + beat * float(b), beat * 0.9f, NoteFrequency(root - 24 + (b == 2 ? 7 : 0)),
                             lively ? 0.16f : 0.2f, lively ? Waveform::Square : Waveform::Triangle, bass, 0.0f});
        // Eight half-beat notes walk through the chord an octave up, alternating left and right.
        // For a C chord they are 72, 76, 79, 76, 72, 79, 76, 79.
        for (int e = 0; e < 8; ++e) {
            const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            notes.push_back({t0 + beat * 0.5f * float(e), beat * 0.45f, NoteFrequency(tones[pattern[e]] + 12),
                             lively ? 0.09f : 0.07f, Waveform::Triangle, arp, e % 2 ? 0.4f : -0.4f});
        }
    }
    return SynthNotes(std::move(name), 16.0f * beat, notes);
}

}  // namespace engine
