#pragma once
// The game's audio output: a Mixer fed either by a real SDL audio device (the callback mixes on
// SDL's audio thread) or by the null device, which plays nothing but advances the voices with the
// frame clock so that "is playing" behaves the same in headless runs.
//
// Every main-thread call goes through here so that it is serialised against the callback.
#include <cstdint>
#include <memory>

#include "engine/audio/Mixer.h"

namespace engine {

class AudioDevice {
public:
    // headless -> the null device. Otherwise SDL audio; if that cannot be opened, one warning is
    // logged and the null device is used so the game still runs, silently.
    static std::unique_ptr<AudioDevice> Open(bool headless);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool IsNull() const { return device_ == 0; }

    VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
    void Stop(VoiceId id);
    void StopAll();
    bool IsPlaying(VoiceId id) const;
    void SetVolume(VoiceId id, float volume);
    void SetLoop(VoiceId id, bool loop);
    void SetRate(VoiceId id, float rate);
    void SetPan(VoiceId id, float pan);
    float Pan(VoiceId id) const;
    float Volume(VoiceId id) const;
    float Rate(VoiceId id) const;
    double Position(VoiceId id) const;
    int PlayingCount() const;

    void SetPaused(bool paused);
    bool Paused() const;
    void SetMasterVolume(float volume);
    float MasterVolume() const;

    // Once per frame with the unscaled frame step: the null device advances the voices by it
    // (the real device is clocked by the sound card); both release clips of ended voices.
    void Advance(double unscaledDt);

private:
    AudioDevice() = default;
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    class Lock;
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 = the null device
    bool ownsSubsystem_ = false;
    Mixer mixer_;
};

}  // namespace engine
