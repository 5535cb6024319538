/*
 * Connects clips, components and the mixer's voices. Clip fields in content are resolved through
 * an asset loader registered here, which either synthesizes a named placeholder or reads a WAV
 * file. Sounds in the world go through AudioSystem, which works out gain and pan from the main
 * camera before handing them to the device; an AudioSource plays straight on the device without
 * placement. What is kept of a running sound is its VoiceId, so a voice that ended by itself is
 * noticed only by asking the device. Without a current engine or audio system, nothing starts.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <map>

#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {
// Null means there is no such placeholder, which the asset loader below turns into an error; a new
// placeholder needs its own line here.
std::shared_ptr<AudioClip> MakePlaceholder(const std::string& name) {
    if (name == "click") return SynthClick(name);
    if (name == "hurt") return SynthSweep(name, 420.f, 140.f, 0.25f);
    if (name == "explosion") return SynthNoiseBurst(name);
    if (name == "level-complete") return SynthJingle(name, true);
    if (name == "level-fail") return SynthJingle(name, false);
    if (name == "menu-music") return SynthMusicLoop(name, 0);
    if (name == "gameplay-music") return SynthMusicLoop(name, 1);
    return nullptr;
}
}  // namespace

std::shared_ptr<AudioClip> PlaceholderClip(const std::string& name) {
    // Synthesis takes a while and the clips never change: make each once per process.
    static std::map<std::string, std::shared_ptr<AudioClip>> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    auto clip = MakePlaceholder(name);
    // Unknown names are not stored, so misspelled ones do not fill the map.
    if (clip) made[name] = clip;
    return clip;
}

namespace {
// The initializer is run for its side effect, registering the loader during static initialization;
// the bool only gives it something to initialize.
const bool kClipLoaderRegistered = [] {
    Engine::RegisterAssetLoader<AudioClip>([](const std::filesystem::path& file, std::string* error) {
        // "synth/NAME" is made in code; anything else is a WAV file.
        const std::filesystem::path parent = file.parent_path();
        // Only the last folder is compared, so whatever precedes it does not matter. The whole
        // file name is the key: "synth/click" is found, "synth/click.wav" is not.
        if (parent.filename() == "synth") {
            auto clip = PlaceholderClip(file.filename().string());
            if (!clip && error) *error = "no placeholder clip named '" + file.filename().string() + "'";
            return clip;
        }
        return AudioClip::LoadWav(file, error);
    });
    return true;
}();
}  // namespace

// Null clears the field. A value of the wrong kind or a refused path leaves the field as it was,
// while a clip that fails to load leaves it empty.
void FieldTraits<std::shared_ptr<AudioClip>>::Load(std::shared_ptr<AudioClip>& m, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
        m.reset();
        return;
    }
    if (!j.is_string()) {
        ctx.Error("expected a clip path such as \"clips/click.wav\" or \"synth/click\", got " + JsonKindName(j));
        return;
    }
    const std::string path = j.get<std::string>();
    // This tests the text alone: two dots are refused anywhere, even inside a name such as
    // "a..b.wav".
    if (path.find("..") != std::string::npos || (!path.empty() && path.front() == '/')) {
        ctx.Error("'" + path + "' is not a path inside the content folder");
        return;
    }
    Engine* engine = ctx.GetEngine();
    std::string why;
    m = engine ? engine->LoadAsset<AudioClip>(path, &why) : nullptr;
    if (!m) ctx.Error("clip '" + path + "': " + why);
}

nlohmann::json FieldTraits<std::shared_ptr<AudioClip>>::Read(const std::shared_ptr<AudioClip>& m, PathCursor& c) {
    return detail::ReadScalarEnd(m ? nlohmann::json(m->Name()) : nlohmann::json(nullptr), c);
}

AudioSystem::AudioSystem(bool headless) : device_(AudioDevice::Open(headless)) {}

AudioSystem* AudioSystem::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSubsystem<AudioSystem>() : nullptr;
}

SoundPlacement SoundSpace::Place(const SoundListenerPose& listener, const Vec3& at) {
    SoundPlacement p;
    if (!listener.present) return p;
    const Vec3 to = at - listener.position;
    const float d = glm::length(to);
    // A NaN distance would fail every comparison below and play at full level, so a broken
    // position is made silent instead.
    if (!std::isfinite(d)) return SoundPlacement{0, 0};
    // At distance 6 the gain is 3 / 6 = 0.5. At 80 it is 3 / 80 = 0.0375, which the fade
    // multiplies by (110 - 80) / 40 = 0.75 to give about 0.028.
    if (d > kNearDistance) p.gain = kNearDistance / d;
    if (d >= kFarDistance) p.gain = 0;
    else if (d > kFadeStart) p.gain *= (kFarDistance - d) / (kFarDistance - kFadeStart);
    // Keeps the division below away from zero. A sound 1.5 away, straight to the right, gets 1 *
    // 0.8 * (1.5 / 3) = 0.4.
    if (d > 1e-4f) {
        const float side = glm::dot(to / d, listener.right);
        // Near the listener the side matters less: a sound at the head is in both ears.
        p.pan = std::clamp(side, -1.f, 1.f) * kMaxPan * std::min(1.f, d / kNearDistance);
    }
    return p;
}

// Dropping a quarter at once (512 of 2048) means the vector is shifted once in 512 calls rather
// than on each one.
void AudioSystem::NoteOneShot(const std::string& name) {
    if (oneShots_.size() >= kMaxNoted) oneShots_.erase(oneShots_.begin(), oneShots_.begin() + kMaxNoted / 4);
    oneShots_.push_back(name);
    ++startCounts_[name];
}

SoundListenerPose AudioSystem::Listener() {
    SoundListenerPose pose;
    Engine* e = Engine::Current();
    Camera* cam = e ? Camera::Main(*e) : nullptr;
    if (!cam) return pose;
    pose.present = true;
    pose.position = cam->transform().position();
    pose.right = cam->transform().right();
    return pose;
}

// The name is noted even if no voice is free. In that case v is kNoVoice, which the mixer ignores
// in SetPan.
VoiceId AudioSystem::PlayAt(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume, bool loop) {
    if (!clip) return kNoVoice;
    NoteOneShot(clip->Name());
    const SoundPlacement p = SoundSpace::Place(Listener(), at);
    const VoiceId v = device_->Play(clip, volume * p.gain, loop);
    device_->SetPan(v, p.pan);
    return v;
}

// `volume` is the sound's own level, before distance; passing an already placed volume would apply
// the distance twice.
void AudioSystem::Move(VoiceId voice, const Vec3& at, float volume) {
    if (voice == kNoVoice) return;
    const SoundPlacement p = SoundSpace::Place(Listener(), at);
    device_->SetVolume(voice, volume * p.gain);
    device_->SetPan(voice, p.pan);
}

void WorldSound::PlayOnce(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume) {
    if (AudioSystem* a = AudioSystem::Get()) a->PlayAt(clip, at, volume);
}

// The loop follows its source only while this keeps being called. The rate is set on both paths
// because a new voice starts at rate 1.
void WorldSound::Hold(const std::shared_ptr<AudioClip>& clip, const Vec3& at, float volume, float rate) {
    AudioSystem* a = AudioSystem::Get();
    if (!a || !clip) return;
    if (!Playing()) voice_ = a->PlayAt(clip, at, volume, true);
    else a->Move(voice_, at, volume);
    a->Device().SetRate(voice_, rate);
}

void WorldSound::Stop() {
    if (AudioSystem* a = AudioSystem::Get(); a && voice_ != kNoVoice) a->Device().Stop(voice_);
    voice_ = kNoVoice;
}

bool WorldSound::Playing() const {
    AudioSystem* a = AudioSystem::Get();
    return a && voice_ != kNoVoice && a->Device().IsPlaying(voice_);
}

bool Audio::Paused() {
    AudioSystem* a = AudioSystem::Get();
    return a && a->Paused();
}

void Audio::SetPaused(bool paused) {
    if (AudioSystem* a = AudioSystem::Get()) a->SetPaused(paused);
}

void AudioSource::OnCreate() {
    if (playOnCreate && enabled()) Play();
}

// Replaces this source's previous voice, so the two never overlap. Without a clip it returns early
// and a running voice plays on.
void AudioSource::Play() {
    AudioSystem* a = AudioSystem::Get();
    if (!a || !clip) return;
    if (voice_ != kNoVoice) a->Device().Stop(voice_);
    voice_ = a->Device().Play(clip, volume, loop);
}

void AudioSource::Stop() {
    AudioSystem* a = AudioSystem::Get();
    if (a && voice_ != kNoVoice) a->Device().Stop(voice_);
    voice_ = kNoVoice;
}

bool AudioSource::isPlaying() const {
    AudioSystem* a = AudioSystem::Get();
    return a && voice_ != kNoVoice && a->Device().IsPlaying(voice_);
}

// One-shots are kept apart from voice_, so Stop leaves them running; their ids are needed by
// OnDormant, which silences them.
void AudioSource::PlayOnce(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    AudioSystem* a = AudioSystem::Get();
    if (!a || !oneShot) return;
    a->NoteOneShot(oneShot->Name());
    // Forget one-shots that ended so the list stays short.
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [&](VoiceId v) { return !a->Device().IsPlaying(v); }),
                    oneShots_.end());
    if (VoiceId v = a->Device().Play(oneShot, volume * volumeScale, false); v != kNoVoice) oneShots_.push_back(v);
}

void AudioSource::OnDormant() {
    // A disabled source falls silent, one-shots included.
    AudioSystem* a = AudioSystem::Get();
    if (!a) return;
    Stop();
    for (VoiceId v : oneShots_) a->Device().Stop(v);
    oneShots_.clear();
}

// These names are the keys content files use for the component, so renaming one breaks the files
// that set it.
QW_COMPONENT(AudioSource) {
    type.Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("playOnCreate", &AudioSource::playOnCreate)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop);
}

}  // namespace engine
