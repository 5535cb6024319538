#pragma once
// Audio sources and the audio module of the engine. A source plays one clip at a time
// (from the beginning on every Play) and any number of overlapping one-shots; the global
// pause flag silences everything. What played is kept for the script driver and tests.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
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

// Where a sound in the world is heard from: the main camera, whose right side is the
// right channel.
struct SoundListenerPose {
    bool present = false;  // no listener: world sounds play as if right at it
    Vec3 position{0, 0, 0};
    Vec3 right{1, 0, 0};
};

// How loud and on which side a sound at some point is heard.
struct SoundPlacement {
    float gain = 1;  // 0..1, times the sound's own volume
    float pan = 0;   // -1 left .. 1 right
};

// Full level within kNearDistance, then falling as near / distance (each doubling of the
// distance takes 6 dB), and faded out to nothing between kFadeStart and kFarDistance so a
// sound never cuts off audibly at the edge of hearing. The side a sound is on sets the
// balance, up to kMaxPan (a sound straight to one side still reaches the other ear a
// little); a sound on top of the listener is centred.
struct SoundSpace {
    static constexpr float kNearDistance = 3.f;
    static constexpr float kFadeStart = 70.f;
    static constexpr float kFarDistance = 110.f;
    static constexpr float kMaxPan = 0.8f;
    static SoundPlacement Place(const SoundListenerPose& listener, const Vec3& at);
};

class AudioSystem : public Subsystem {
public:
    explicit AudioSystem(bool headless);
    static AudioSystem* Get();

    AudioDevice& Device() { return *device_; }
    // The global pause flag: silences all output while set.
    void SetPaused(bool paused) { device_->SetPaused(paused); }
    bool Paused() const { return device_->Paused(); }

    // Names of the sounds started so far, in order: one-shots, sounds in the world and the
    // world's loops (not the music); a long session keeps the latest kMaxNoted of them
    // (footsteps alone would grow the list for as long as the game runs). How often each
    // name started is counted in full.
    static constexpr std::size_t kMaxNoted = 2048;
    const std::vector<std::string>& OneShots() const { return oneShots_; }
    const std::map<std::string, int>& StartCounts() const { return startCounts_; }
    void NoteOneShot(const std::string& name);

    // The listener now: the main camera of the current engine, if there is one.
    static SoundListenerPose Listener();
    // Plays `clip` as a sound at a point of the world, placed for the listener now. A loop
    // keeps that placement until Move is called with where its source went.
    VoiceId PlayAt(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume, bool loop = false);
    void Move(VoiceId voice, const Vec3& at, float volume);

    void OnFrameEnd(Engine&, double unscaledDt) override { device_->Advance(unscaledDt); }

private:
    std::unique_ptr<AudioDevice> device_;
    std::vector<std::string> oneShots_;
    std::map<std::string, int> startCounts_;
};

// A sound in the world that a component starts, keeps placed while it plays and stops; it
// does nothing when there is no audio or no clip, and forgets a voice that ended.
class WorldSound {
public:
    // A one-shot at a point: nothing to keep.
    static void PlayOnce(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume = 1.f);

    // A loop: started when not playing, else moved; `rate` changes its pitch.
    void Hold(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume, float rate = 1.f);
    void Stop();
    bool Playing() const;
    VoiceId Voice() const { return voice_; }

private:
    VoiceId voice_ = kNoVoice;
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
