#pragma once
// Billboard effects: smoke, fire, sparks, explosion flashes. Camera-facing quads with soft
// procedural textures, emitted at a rate, living for a while, changing colour and size over
// their life. Simulated in OnFrame (game time) from the effect's own random source, seeded
// from the engine's, so a seed gives the same effect in every run, drawn or not.
//
// `preset` picks the look; every numeric field left unset (in the content or in code) takes
// the preset's value, so changing `preset` later changes the look at once. Settings() gives
// the values in force.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {

enum class ParticleTexture { Smoke = 0, Fire = 1, Spark = 2, Flash = 3 };

// The values in force: the preset's, with every field the effect sets laid over them.
struct ParticleSettings {
    bool looping = true;
    float duration = 1, emissionRate = 10;
    int burst = 0, maxParticles = 100;
    float lifetime = 1, startSize = 0.5f, endSize = 0.5f, speed = 1, spread = 20, radius = 0.1f;
    float gravity = 0, drag = 0, stretch = 0;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
    ParticleTexture texture = ParticleTexture::Smoke;
    bool additive = false;
    // Colour at a fraction of a particle's life (0 born, 1 gone), with a short fade-in.
    Color ColorAt(float lifeFraction) const;
};

struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
    float size0 = 1, size1 = 1;
    float rotation = 0, spin = 0;  // radians, radians per second
};

class ParticleEffect : public Component {
public:
    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

    std::string preset = "smoke";  // "smoke", "fire", "sparks", "flash", "explosion", or "" (fields only)
    bool playOnLive = true;
    bool looping = true;           // false: emits for `duration` seconds (and the burst), then stops;
                                   // one-shot presets (flash, explosion) never loop
    float duration = kUnset;       // seconds of emission of a non-looping effect
    float emissionRate = kUnset;   // particles per second
    int burst = -1;                // particles emitted at once when the effect starts
    int maxParticles = -1;
    float lifetime = kUnset;       // seconds
    float startSize = kUnset, endSize = kUnset;  // quad width in world units
    float speed = kUnset;          // initial speed along the object's +Y, spread in a cone
    float spread = kUnset;         // cone half-angle, degrees (180: every direction)
    float radius = kUnset;         // emission sphere radius
    float gravity = kUnset;        // multiples of 9.81 downwards (negative rises)
    float drag = kUnset;           // velocity falls by 1 / (1 + drag * dt) each step
    float stretch = kUnset;        // sparks: quad length per unit of speed (0: round)
    Color startColor{kUnset, kUnset, kUnset, kUnset};  // colour over life, start to end
    Color endColor{kUnset, kUnset, kUnset, kUnset};
    int texture = -1;              // ParticleTexture
    int additive = -1;             // 1: adds light (fire, sparks), 0: blends (smoke)

    void Play();   // starts emitting (again), the burst first (at the next step)
    void Stop();   // stops emitting; living particles fade out
    void Clear();  // removes every particle
    void Emit(int count);
    bool IsPlaying() const { return playing_; }
    bool IsAlive() const { return playing_ || !particles_.empty(); }

    const std::vector<Particle>& Particles() const { return particles_; }
    ParticleSettings Settings() const;
    static bool IsKnownPreset(const std::string& name);

    void OnCreate() override;
    void OnLive() override;
    void OnDormant() override;
    void OnFrame() override;
    // Advances the simulation (OnFrame calls it with the frame's game-time step).
    void Simulate(float dt);

    int liveIndex_ = -1;

private:
    void Spawn(const ParticleSettings& s);
    std::vector<Particle> particles_;
    Random random_;
    bool seeded_ = false;
    bool reportedPreset_ = false;
    bool playing_ = false;
    bool burstPending_ = false;
    float emitAccumulator_ = 0;
    float elapsed_ = 0;
};

}  // namespace engine
