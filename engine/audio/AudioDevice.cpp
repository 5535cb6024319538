#include "engine/audio/AudioDevice.h"

#include <SDL.h>

#include <string>
#include <type_traits>

#include "engine/core/Log.h"

namespace engine {

static_assert(std::is_same_v<SDL_AudioDeviceID, std::uint32_t>);

class AudioDevice::Lock {
public:
    explicit Lock(SDL_AudioDeviceID device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~Lock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

std::unique_ptr<AudioDevice> AudioDevice::Open(bool headless) {
    std::unique_ptr<AudioDevice> dev(new AudioDevice());
    if (headless) return dev;

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: cannot start SDL audio (") + SDL_GetError() + "); running without sound");
        return dev;
    }
    dev->ownsSubsystem_ = true;

    SDL_AudioSpec want{};
    want.freq = AudioClip::kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioClip::kMixChannels;
    want.samples = 1024;  // ~21 ms: low enough for button clicks, safe against underruns
    want.callback = &AudioDevice::Callback;
    want.userdata = dev.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants, so the mixer always
    // works in its own format.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        Log::Warning(std::string("audio: cannot open an audio device (") + SDL_GetError() +
                     "); running without sound");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        dev->ownsSubsystem_ = false;
        return dev;
    }
    dev->device_ = id;
    Log::Info(std::string("audio: playing through the '") + SDL_GetCurrentAudioDriver() + "' driver");
    SDL_PauseAudioDevice(id, 0);
    return dev;
}

AudioDevice::~AudioDevice() {
    // Closing waits for the callback to finish, so the mixer is never used after this.
    if (device_) SDL_CloseAudioDevice(device_);
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
    // SDL holds the device lock while calling this.
    auto* dev = static_cast<AudioDevice*>(self);
    dev->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * AudioClip::kMixChannels));
}

VoiceId AudioDevice::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    // A voice evicted to make room drops its clip under the lock; that is only a reference count
    // unless the game has already let go of that clip.
    Lock lock(device_);
    return mixer_.Play(std::move(clip), volume, loop);
}

void AudioDevice::Stop(VoiceId id) {
    Lock lock(device_);
    mixer_.Stop(id);
}

void AudioDevice::StopAll() {
    Lock lock(device_);
    mixer_.StopAll();
}

bool AudioDevice::IsPlaying(VoiceId id) const {
    Lock lock(device_);
    return mixer_.IsPlaying(id);
}

void AudioDevice::SetVolume(VoiceId id, float volume) {
    Lock lock(device_);
    mixer_.SetVolume(id, volume);
}

void AudioDevice::SetLoop(VoiceId id, bool loop) {
    Lock lock(device_);
    mixer_.SetLoop(id, loop);
}

void AudioDevice::SetRate(VoiceId id, float rate) {
    Lock lock(device_);
    mixer_.SetRate(id, rate);
}

float AudioDevice::Rate(VoiceId id) const {
    Lock lock(device_);
    return mixer_.Rate(id);
}

void AudioDevice::SetPan(VoiceId id, float pan) {
    Lock lock(device_);
    mixer_.SetPan(id, pan);
}

float AudioDevice::Pan(VoiceId id) const {
    Lock lock(device_);
    return mixer_.Pan(id);
}

float AudioDevice::Volume(VoiceId id) const {
    Lock lock(device_);
    return mixer_.Volume(id);
}

double AudioDevice::Position(VoiceId id) const {
    Lock lock(device_);
    return mixer_.Position(id);
}

int AudioDevice::PlayingCount() const {
    Lock lock(device_);
    return mixer_.PlayingCount();
}

void AudioDevice::SetPaused(bool paused) {
    Lock lock(device_);
    mixer_.SetPaused(paused);
}

bool AudioDevice::Paused() const {
    Lock lock(device_);
    return mixer_.Paused();
}

void AudioDevice::SetMasterVolume(float volume) {
    Lock lock(device_);
    mixer_.SetMasterVolume(volume);
}

float AudioDevice::MasterVolume() const {
    Lock lock(device_);
    return mixer_.MasterVolume();
}

void AudioDevice::Advance(double unscaledDt) {
    Mixer::ClipRefs finished;
    {
        Lock lock(device_);
        if (IsNull()) mixer_.Advance(unscaledDt);
        mixer_.TakeFinished(finished);
    }
    // `finished` goes out of scope here, outside the lock: a clip nobody else holds is freed on
    // the main thread without stalling the callback.
}

}  // namespace engine
