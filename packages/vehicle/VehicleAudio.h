#pragma once
// The car's engine sound: a loop whose pitch follows the engine speed of the car's
// controller (or the wheels' speed when no controller is live) and whose volume rises
// with the throttle. Plays while enabled, heard from where the vehicle is: its level and
// balance follow the distance and side from the listener.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace vehicle {

class VehicleAudio : public engine::Component {
public:
    std::shared_ptr<engine::AudioClip> engineClip;  // empty: the built-in synthesized engine loop
    float volume = 0.8f;       // at full throttle
    float idleVolume = 0.35f;  // with no throttle
    float minPitch = 0.6f;     // at idle
    float maxPitch = 2.2f;     // at the engine's limit
    float response = 8;        // how fast pitch and volume follow, per second
    // A knock into something at a closing speed of at least crashMinSpeed (m/s) is heard,
    // at full level from crashFullSpeed on.
    std::shared_ptr<engine::AudioClip> crashSound;
    float crashMinSpeed = 2.5f;
    float crashFullSpeed = 12.f;
    int crashes = 0;           // knocks heard so far

    // What the sound is set to now (also as fields, for the script driver).
    float pitch() const { return pitch_; }
    float currentVolume() const { return volume_; }
    float enginePitch = 1;
    float engineLevel = 0;
    bool isPlaying() const;
    engine::VoiceId voice() const { return voice_; }

    void OnLive() override;
    void OnDormant() override;
    void OnFrame() override;
    void OnTouchStart(const engine::Collision& collision) override;

    // The built-in loop: a low four-stroke rumble, made once per process.
    static std::shared_ptr<engine::AudioClip> SynthEngineLoop();

private:
    void Apply();
    engine::VoiceId voice_ = engine::kNoVoice;
    float pitch_ = 1;
    float volume_ = 0;
    double lastCrash_ = -1e9;
};

}  // namespace vehicle
