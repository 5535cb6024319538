#pragma once
// Audio sources and the audio module of the engine. A source plays one clip at a time
// (from the beginning on every Play) and any number of overlapping one-shots; the global
// pause flag silences everything. What played is kept for the script driver and tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Subsystem.h"

namespace engine {

// Clip fields name a WAV file below the content folder ("clips/menu.wav") or a
// synthesized placeholder ("synth/click", "synth/menu-music", ...).
template <>
struct FieldTraits<std::shared_ptr<AudioClip>> {
    static const char* Kind() { return "audio clip"; }
    static void Load(std::shared_ptr<AudioClip>& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(std::shared_ptr<AudioClip>& d, const std::shared_ptr<AudioClip>& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const std::shared_ptr<AudioClip>& m, PathCursor& c);
};

class AudioSystem : public Subsystem {
public:
    explicit AudioSystem(bool headless);
    static AudioSystem* Get();

    AudioDevice& Device() { return *device_; }
    // The global pause flag: silences all output while set.
    void SetPaused(bool paused) { device_->SetPaused(paused); }
    bool Paused() const { return device_->Paused(); }

    // Names of every one-shot played so far, in order.
    const std::vector<std::string>& OneShots() const { return oneShots_; }
    void NoteOneShot(const std::string& name) { oneShots_.push_back(name); }

    void OnFrameEnd(Engine&, double unscaledDt) override { device_->Advance(unscaledDt); }

private:
    std::unique_ptr<AudioDevice> device_;
    std::vector<std::string> oneShots_;
};

// The global pause flag, as game code reads and writes it.
struct Audio {
    static bool Paused();
    static void SetPaused(bool paused);
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.f;
    bool playOnCreate = false;

    void Play();
    void Stop();
    bool isPlaying() const;
    void PlayOnce(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);

    void OnCreate() override;
    void OnDormant() override;

private:
    VoiceId voice_ = kNoVoice;
    std::vector<VoiceId> oneShots_;
};

// Clips made in code for placeholders until real recordings exist.
std::shared_ptr<AudioClip> PlaceholderClip(const std::string& name);

}  // namespace engine
