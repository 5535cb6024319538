#pragma once
// Small procedural sounds, used as placeholders until recorded clips exist. Every generator is
// deterministic and returns a clip in the mixer format (48 kHz stereo).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class Waveform { Sine, Triangle, Square, Saw };

// Attack, decay and release in seconds, sustain as a level in [0, 1]. The release falls inside
// the note's length, so every note ends in silence (which keeps looping bars click-free).
struct Envelope {
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 0.6f;
    float release = 0.15f;
};

struct SynthNote {
    float start = 0.0f;     // seconds into the clip
    float seconds = 0.25f;  // length including the release
    float frequency = 440.0f;
    float gain = 0.3f;
    Waveform wave = Waveform::Sine;
    Envelope envelope{};
    float pan = 0.0f;  // -1 left .. 1 right
};

// Frequency of a note given as a MIDI number (69 = A4 = 440 Hz).
float NoteFrequency(int midiNote);

// Renders notes into a clip `seconds` long; the result is scaled down if its peak would pass 0.9.
std::shared_ptr<AudioClip> SynthNotes(std::string name, float seconds, std::span<const SynthNote> notes);

std::shared_ptr<AudioClip> SynthTone(std::string name, float frequency, float seconds, Envelope envelope = {},
                                     Waveform wave = Waveform::Sine, float gain = 0.5f);
// A tone gliding from one frequency to another (a grunt or a zap).
std::shared_ptr<AudioClip> SynthSweep(std::string name, float fromHz, float toHz, float seconds,
                                      Waveform wave = Waveform::Square, float gain = 0.4f);
// A low rumble of filtered noise with a thump: an explosion.
std::shared_ptr<AudioClip> SynthNoiseBurst(std::string name, float seconds = 1.2f, std::uint32_t seed = 1);
// A short, soft tick for buttons.
std::shared_ptr<AudioClip> SynthClick(std::string name);
// A rising major arpeggio (success) or a falling minor phrase (failure), about two seconds.
std::shared_ptr<AudioClip> SynthJingle(std::string name, bool success);
// A few bars of music that loop seamlessly: variant 0 is calm (menus), 1 is livelier (play).
std::shared_ptr<AudioClip> SynthMusicLoop(std::string name, int variant);

}  // namespace engine
