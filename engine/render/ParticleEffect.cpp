/*
 * Simulates a particle effect on the CPU and keeps its living particles in an unordered list that
 * the renderer reads. Settings() merges the preset table with the fields that are set, and is
 * worked out afresh on each step. Simulate() ages and moves what lives, then emits the pending
 * burst and the steady flow through Emit(), which holds the particle limit and calls Spawn().
 * Play() and Stop() only change the emission state, so particles already born live on.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"

namespace engine {

QW_COMPONENT(ParticleEffect) {
    type.Field("preset", &ParticleEffect::preset)
        .Field("playOnLive", &ParticleEffect::playOnLive)
        .Field("looping", &ParticleEffect::looping)
        .Field("duration", &ParticleEffect::duration)
        .Field("emissionRate", &ParticleEffect::emissionRate)
        .Field("burst", &ParticleEffect::burst)
        .Field("maxParticles", &ParticleEffect::maxParticles)
        .Field("lifetime", &ParticleEffect::lifetime)
        .Field("startSize", &ParticleEffect::startSize)
        .Field("endSize", &ParticleEffect::endSize)
        .Field("speed", &ParticleEffect::speed)
        .Field("spread", &ParticleEffect::spread)
        .Field("radius", &ParticleEffect::radius)
        .Field("gravity", &ParticleEffect::gravity)
        .Field("drag", &ParticleEffect::drag)
        .Field("stretch", &ParticleEffect::stretch)
        .Field("startColor", &ParticleEffect::startColor)
        .Field("endColor", &ParticleEffect::endColor)
        .Field("texture", &ParticleEffect::texture)
        .Field("additive", &ParticleEffect::additive)
        .Op("Play", &ParticleEffect::Play)
        .Op("Stop", &ParticleEffect::Stop)
        .Op("Clear", &ParticleEffect::Clear)
        .Op("Emit", &ParticleEffect::Emit);
}

namespace {

struct Preset {
    const char* name;
    bool looping;
    float duration, rate;
    int burst, maxParticles;
    float lifetime, startSize, endSize, speed, spread, radius, gravity, drag, stretch;
    Color start, end;
    ParticleTexture texture;
    bool additive;
};

// Tuned by eye: grey smoke that rises and spreads, flames that shrink as they cool, fast
// sparks that fall, a short bright flash, and a fireball for explosions.
const Preset kPresets[] = {
    {"smoke", true, 1, 10, 0, 80, 2.6f, 0.6f, 2.4f, 1.1f, 14, 0.25f, -0.04f, 0.6f, 0,
     {0.62f, 0.62f, 0.64f, 0.5f}, {0.86f, 0.86f, 0.88f, 0}, ParticleTexture::Smoke, false},
    {"fire", true, 1, 34, 0, 70, 0.75f, 0.75f, 0.2f, 1.5f, 12, 0.22f, -0.25f, 0.6f, 0,
     {1.0f, 0.85f, 0.35f, 1}, {1.0f, 0.25f, 0.05f, 0}, ParticleTexture::Fire, true},
    {"sparks", true, 1, 16, 0, 60, 0.6f, 0.09f, 0.04f, 5.0f, 45, 0.05f, 1.0f, 0.3f, 0.045f,
     {1.0f, 0.95f, 0.7f, 1}, {1.0f, 0.5f, 0.1f, 0}, ParticleTexture::Spark, true},
    {"flash", false, 0, 0, 1, 4, 0.28f, 2.5f, 7.0f, 0, 0, 0, 0, 0, 0,
     {1.0f, 0.95f, 0.8f, 1}, {1.0f, 0.55f, 0.2f, 0}, ParticleTexture::Flash, true},
    {"explosion", false, 0, 0, 28, 40, 0.9f, 1.3f, 3.6f, 6.5f, 180, 0.4f, -0.3f, 3.5f, 0,
     {1.0f, 0.9f, 0.6f, 1}, {0.9f, 0.25f, 0.05f, 0}, ParticleTexture::Fire, true},
};

// Taken for an empty or unknown preset name, so Settings() has a value for each field even then.
const Preset kFallback = {"", true, 1, 10, 0, 100, 1, 0.5f, 0.5f, 1, 20, 0.1f, 0, 0, 0,
                          {1, 1, 1, 1}, {1, 1, 1, 0}, ParticleTexture::Smoke, false};

// NaN marks an unset field. It differs from every value including itself, so isnan is needed where
// == would fail.
bool Unset(float v) { return std::isnan(v); }
// One unset channel makes the whole colour fall back to the preset's.
bool Unset(const Color& c) { return std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(c.a); }

// Caps what content or code may ask for in maxParticles.
constexpr int kHardMaxParticles = 2000;

}  // namespace

bool ParticleEffect::IsKnownPreset(const std::string& name) {
    if (name.empty()) return true;
    for (const Preset& p : kPresets)
        if (name == p.name) return true;
    return false;
}

ParticleSettings ParticleEffect::Settings() const {
    const Preset* p = &kFallback;
    for (const Preset& candidate : kPresets)
        if (preset == candidate.name) p = &candidate;
    ParticleSettings s;
    // Both must agree: a field can stop a looping preset but cannot make a one-shot preset loop.
    s.looping = looping && p->looping;
    s.duration = Unset(duration) ? p->duration : duration;
    s.emissionRate = std::max(Unset(emissionRate) ? p->rate : emissionRate, 0.f);
    // For the integer fields a negative value means unset, so 0 is a real choice here: no burst.
    s.burst = std::max(burst < 0 ? p->burst : burst, 0);
    s.maxParticles = std::clamp(maxParticles < 0 ? p->maxParticles : maxParticles, 0, kHardMaxParticles);
    // The floor keeps lifetimes above zero, as the age is later divided by them.
    s.lifetime = std::max(Unset(lifetime) ? p->lifetime : lifetime, 0.01f);
    s.startSize = Unset(startSize) ? p->startSize : startSize;
    s.endSize = Unset(endSize) ? p->endSize : endSize;
    s.speed = Unset(speed) ? p->speed : speed;
    s.spread = Unset(spread) ? p->spread : spread;
    s.radius = Unset(radius) ? p->radius : radius;
    s.gravity = Unset(gravity) ? p->gravity : gravity;
    s.drag = std::max(Unset(drag) ? p->drag : drag, 0.f);
    s.stretch = Unset(stretch) ? p->stretch : stretch;
    s.startColor = Unset(startColor) ? p->start : startColor;
    s.endColor = Unset(endColor) ? p->end : endColor;
    // A number outside 0 to 3 falls back to the preset, so the cast yields a declared texture.
    s.texture = texture >= 0 && texture <= 3 ? static_cast<ParticleTexture>(texture) : p->texture;
    s.additive = additive < 0 ? p->additive : additive > 0;
    return s;
}

// Seeds once even if it is called again, so the sequence never restarts.
void ParticleEffect::OnCreate() {
    if (!seeded_) {
        // One draw from the engine's source gives this effect its own sequence, so how many
        // particles it makes never shifts the game's other random draws.
        random_.Seed(GetEngine().Rng().NextU64());
        seeded_ = true;
    }
}

void ParticleEffect::OnLive() {
    render_detail::LiveSet<ParticleEffect>::Add(this);
    if (playOnLive) Play();
}

void ParticleEffect::OnDormant() {
    render_detail::LiveSet<ParticleEffect>::RemoveUnordered(this);
    // Going dormant drops the particles at once; a later OnLive starts empty and plays again only
    // with playOnLive.
    playing_ = false;
    particles_.clear();
}

void ParticleEffect::Play() {
    playing_ = true;
    elapsed_ = 0;
    emitAccumulator_ = 0;
    // The burst comes with the next step, so code that adds the effect and then picks its
    // preset still gets the preset's burst.
    burstPending_ = true;
}

void ParticleEffect::Stop() {
    playing_ = false;
    burstPending_ = false;
}
void ParticleEffect::Clear() { particles_.clear(); }

// Stops early at the particle limit; the particles left over are dropped, not postponed. It works
// without Play().
void ParticleEffect::Emit(int count) {
    if (count <= 0) return;
    const ParticleSettings s = Settings();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < s.maxParticles; ++i) Spawn(s);
}

void ParticleEffect::Spawn(const ParticleSettings& s) {
    Particle p;
    const Transform& t = transform();
    // A point in the emission sphere, and a direction in the cone around the object's up.
    Vec3 offset(random_.Range(-1.f, 1.f), random_.Range(-1.f, 1.f), random_.Range(-1.f, 1.f));
    // Points in the cube's corners are pulled onto the sphere's surface, so offsets stay within
    // one radius.
    if (glm::dot(offset, offset) > 1) offset = glm::normalize(offset);
    p.position = t.position() + offset * s.radius;
    const float cone = glm::radians(std::clamp(s.spread, 0.f, 180.f));
    // Drawing the cosine evenly spreads directions evenly over the cone's cap instead of crowding
    // its axis. With spread 180 the cosine runs from 1 to -1, the full sphere.
    const float cosT = 1 - random_.Value() * (1 - std::cos(cone));
    const float sinT = std::sqrt(std::max(0.f, 1 - cosT * cosT));
    const float phi = random_.Range(0.f, 6.2831853f);
    const Vec3 local(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
    p.velocity = t.rotation() * local * s.speed * random_.Range(0.7f, 1.3f);
    p.lifetime = s.lifetime * random_.Range(0.8f, 1.2f);
    // One factor for both sizes, so the particle keeps the preset's growth ratio.
    const float sizeJitter = random_.Range(0.8f, 1.2f);
    p.size0 = s.startSize * sizeJitter;
    p.size1 = s.endSize * sizeJitter;
    p.rotation = random_.Range(0.f, 6.2831853f);
    p.spin = random_.Range(-1.2f, 1.2f);
    particles_.push_back(p);
}

void ParticleEffect::OnFrame() { Simulate(GetEngine().DeltaTime()); }

void ParticleEffect::Simulate(float dt) {
    if (dt <= 0) return;
    if (!reportedPreset_ && !IsKnownPreset(preset)) {
        reportedPreset_ = true;
        Log::Error("ParticleEffect on '" + entity().Path() + "': unknown preset '" + preset + "'");
    }
    const ParticleSettings s = Settings();
    // Age and move; the dead go by swapping with the last (order does not matter, the
    // renderer sorts by depth).
    const float fall = 9.81f * s.gravity * dt;
    // Dividing keeps the factor between 0 and 1 however long the step: drag 3.5 over 0.1 s gives 1
    // / 1.35, about 0.74.
    const float slow = 1.f / (1.f + s.drag * dt);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put, so the particle moved into this place is aged in the same step.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= fall;
        p.velocity *= slow;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        ++i;
    }
    if (!playing_) return;
    // Comes before the duration check: "flash" has duration 0, so its first step emits the burst
    // and then ends the effect.
    if (burstPending_) {
        burstPending_ = false;
        Emit(s.burst);
    }
    elapsed_ += dt;
    if (!s.looping && elapsed_ >= s.duration) {
        playing_ = false;
        return;
    }
    // The fraction is carried over: rate 10 and a step of 0.25 give 2.5, so two particles now and
    // 0.5 kept for the next step.
    emitAccumulator_ += s.emissionRate * dt;
    const int due = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(due);
    Emit(due);
}

// Blends the two colours linearly, then scales alpha over the first 8 percent of life: at 0.04 it
// is half the blended alpha.
Color ParticleSettings::ColorAt(float f) const {
    f = std::clamp(f, 0.f, 1.f);
    Color c{startColor.r + (endColor.r - startColor.r) * f, startColor.g + (endColor.g - startColor.g) * f,
            startColor.b + (endColor.b - startColor.b) * f, startColor.a + (endColor.a - startColor.a) * f};
    // A quick fade-in so particles never pop into view.
    if (f < 0.08f) c.a *= f / 0.08f;
    return c;
}

}  // namespace engine
