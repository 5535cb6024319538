#include "packages/vehicle/VehicleAudio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/vehicle/VehicleController.h"

namespace vehicle {

QW_COMPONENT(VehicleAudio) {
    type.Field("engineClip", &VehicleAudio::engineClip)
        .Field("volume", &VehicleAudio::volume)
        .Field("idleVolume", &VehicleAudio::idleVolume)
        .Field("minPitch", &VehicleAudio::minPitch)
        .Field("maxPitch", &VehicleAudio::maxPitch)
        .Field("response", &VehicleAudio::response)
        .Field("crashSound", &VehicleAudio::crashSound)
        .Field("crashMinSpeed", &VehicleAudio::crashMinSpeed)
        .Field("crashFullSpeed", &VehicleAudio::crashFullSpeed)
        .Field("crashes", &VehicleAudio::crashes)
        .Field("enginePitch", &VehicleAudio::enginePitch)
        .Field("engineLevel", &VehicleAudio::engineLevel);
}

// The clip is built on the first call and shared by every later caller.
std::shared_ptr<engine::AudioClip> VehicleAudio::SynthEngineLoop() {
    static const std::shared_ptr<engine::AudioClip> clip = [] {
        // Half a second of the harmonics of 20 Hz: every partial fits the loop a whole number
        // of times, so it repeats without a click. Every third partial (the 60 Hz firing
        // pulse and its overtones) is loudest; the others give the uneven rumble.
        constexpr int rate = engine::AudioClip::kMixRate;
        constexpr int frames = rate / 2;
        std::vector<float> s(frames);
        constexpr double base = 20.0;
        constexpr double twoPi = 6.283185307179586;
        for (int k = 1; k <= 24; ++k) {
            // Higher partials fade with k: the third gets about 0.37, the second about 0.19.
            const double amp = (k % 3 == 0 ? 1.0 : 0.35) / std::pow(double(k), 0.9);
            const double phase = 0.7 * k * k;  // fixed phases: deterministic, not too peaky
            for (int i = 0; i < frames; ++i)
                s[std::size_t(i)] += float(amp * std::sin(twoPi * base * k * i / rate + phase));
        }
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::abs(v));
        // Scales the loudest sample to 0.6, so a peak of 1.5 means a factor of 0.4. The floor
        // avoids dividing by zero.
        for (float& v : s) v *= 0.6f / std::max(peak, 1e-6f);
        return engine::AudioClip::FromSamples("engine-loop", rate, 1, std::move(s));
    }();
    return clip;
}

bool VehicleAudio::isPlaying() const {
    engine::AudioSystem* a = engine::AudioSystem::Get();
    return a && voice_ != engine::kNoVoice && a->Device().IsPlaying(voice_);
}

void VehicleAudio::OnLive() {
    pitch_ = minPitch;
    volume_ = idleVolume;
    OnFrame();  // settles the targets before the first sample plays
    engine::AudioSystem* a = engine::AudioSystem::Get();
    if (!a) return;
    auto clip = engineClip ? engineClip : SynthEngineLoop();
    voice_ = a->PlayAt(clip, transform().position(), volume_, true);
    Apply();
}

void VehicleAudio::OnDormant() {
    if (engine::AudioSystem* a = engine::AudioSystem::Get(); a && voice_ != engine::kNoVoice) a->Device().Stop(voice_);
    voice_ = engine::kNoVoice;
}

void VehicleAudio::OnFrame() {
    float rpmShare = 0, load = 0;
    auto* car = Get<VehicleController>();
    if (car && car->IsRunning()) {
        const float span = std::max(car->maxRpm - car->idleRpm, 1.f);
        rpmShare = (car->engineRpm() - car->idleRpm) / span;
        load = std::isfinite(car->throttle) ? std::min(std::abs(car->throttle), 1.f) : 0.f;
    } else if (auto* rb = Get<engine::Body>()) {
        // Driven by something else (traffic): the sound follows the road speed.
        rpmShare = glm::length(rb->velocity()) / 30.f;
        load = std::min(rpmShare * 2.f, 1.f);
    }
    rpmShare = std::isfinite(rpmShare) ? std::clamp(rpmShare, 0.f, 1.f) : 0.f;
    const float targetPitch = minPitch + (maxPitch - minPitch) * rpmShare;
    const float targetVolume = idleVolume + (volume - idleVolume) * load;
    const float dt = GetEngine().DeltaTime();
    const float k = std::clamp(response * dt, 0.f, 1.f);
    pitch_ += (targetPitch - pitch_) * k;
    volume_ += (targetVolume - volume_) * k;
    Apply();
}

void VehicleAudio::OnTouchStart(const engine::Collision& collision) {
    // The closing speed along the contact: scraping along a wall at speed is not a crash.
    const glm::vec3 n = collision.normal;
    const float closing = glm::length(n) > 0.5f ? std::abs(glm::dot(collision.relativeVelocity, glm::normalize(n)))
                                                : glm::length(collision.relativeVelocity);
    if (!std::isfinite(closing) || closing < crashMinSpeed) return;
    // One body meeting another touches with several colliders at once: one knock.
    const double now = GetEngine().Time();
    if (now - lastCrash_ < 0.3) return;
    lastCrash_ = now;
    ++crashes;
    const float span = std::max(crashFullSpeed - crashMinSpeed, 0.1f);
    const float level = std::clamp(0.35f + 0.65f * (closing - crashMinSpeed) / span, 0.f, 1.f);
    engine::WorldSound::PlayOnce(crashSound, collision.point, level);
}

void VehicleAudio::Apply() {
    enginePitch = pitch_;
    engineLevel = volume_;
    engine::AudioSystem* a = engine::AudioSystem::Get();
    if (!a || voice_ == engine::kNoVoice) return;
    a->Device().SetRate(voice_, pitch_);
    a->Move(voice_, transform().position(), volume_);
}

}  // namespace vehicle
