/*
 * Turns each wheel's ground contact into one slide number per physics step, and from that number
 * drives the wheel's smoke emitter, its skid mark and a screech shared by the whole car. The
 * per-wheel list is checked against the car's current wheels before each step, so the step can
 * rely on it. Between steps the list remembers where the last mark piece ended. The query methods
 * read what the latest step left there.
 */
#include "packages/vehicle/TyreEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/ParticleEffect.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace vehicle {

using engine::Vec3;

QW_COMPONENT(TyreEffects) {
    type.Field("slipThreshold", &TyreEffects::slipThreshold)
        .Field("spinThreshold", &TyreEffects::spinThreshold)
        .Field("skidMarks", &TyreEffects::skidMarks)
        .Field("smoke", &TyreEffects::smoke)
        .Field("smokeRate", &TyreEffects::smokeRate)
        .Field("markStep", &TyreEffects::markStep)
        .Field("screechSound", &TyreEffects::screechSound)
        .Field("screechVolume", &TyreEffects::screechVolume);
}

int TyreEffects::SlippingCount() const {
    int n = 0;
    for (const auto& s : state_) n += s.slipping ? 1 : 0;
    return n;
}

engine::ParticleEffect* TyreEffects::Smoke(std::size_t wheel) const {
    return wheel < state_.size() ? state_[wheel].smoke.Get() : nullptr;
}

// Leaves the list alone while the wheels are the same ones in the same order, so ongoing slides
// and marks survive. Otherwise it builds a new list in which a known wheel keeps only its smoke
// emitter, while its slide state and last mark point start afresh.
void TyreEffects::Collect() {
    std::vector<SuspensionWheel*> wheels;
    if (auto* car = Get<VehicleController>()) wheels = car->Wheels();
    if (wheels.empty()) wheels = entity().FindAllInChildren<SuspensionWheel>(true);
    bool same = wheels.size() == state_.size();
    for (std::size_t i = 0; same && i < wheels.size(); ++i) same = state_[i].wheel.Get() == wheels[i];
    if (same) return;
    std::vector<WheelState> next;
    for (SuspensionWheel* w : wheels) {
        WheelState s;
        s.wheel = w;
        for (auto& old : state_)
            if (old.wheel.Get() == w) s.smoke = old.smoke;
        if (!s.smoke) {
            // A new emitter starts stopped and with a zero rate; OnPhysicsStep sets the rate and
            // starts it when the tyre slides.
            engine::Entity* o = GetEngine().CreateObject("TyreSmoke", &entity());
            auto* fx = o->Add<engine::ParticleEffect>();
            fx->preset = "smoke";
            fx->playOnLive = false;
            fx->emissionRate = 0;
            fx->lifetime = 1.6f;
            fx->startSize = 0.35f;
            fx->endSize = 2.2f;
            fx->speed = 0.7f;
            fx->spread = 60;
            fx->radius = 0.15f;
            fx->gravity = -0.03f;
            fx->drag = 1.2f;
            fx->maxParticles = 90;
            fx->startColor = engine::Color{0.86f, 0.86f, 0.86f, 0.55f};
            fx->endColor = engine::Color{0.92f, 0.92f, 0.92f, 0.f};
            fx->Stop();
            s.smoke = fx;
        }
        next.push_back(s);
    }
    state_ = std::move(next);
}

void TyreEffects::OnLive() { Collect(); }

void TyreEffects::OnDormant() {
    for (auto& s : state_) {
        if (auto* fx = s.smoke.Get()) fx->Stop();
        s.slipping = false;
        // Without this, the first mark after re-enabling would stretch from the old place to the
        // new one.
        s.hasLast = false;
    }
    screech_.Stop();
}

void TyreEffects::OnPhysicsStep() {
    Collect();
    float loudest = 0;
    for (auto& s : state_) {
        SuspensionWheel* w = s.wheel.Get();
        WheelHit hit;
        // The hit is filled in only for a live wheel on the ground. Later uses of it depend on
        // slipping, which can't be true without that contact.
        const bool onGround = w && w->IsRunning() && w->GetGroundHit(hit);
        float slide = 0;
        if (onGround) {
            // Sideways slide as a multiple of its threshold: 5 m/s against 2.5 gives 2, and
            // anything under 1 is dropped below.
            const float across = std::abs(hit.sidewaysSlip) / std::max(slipThreshold, 0.01f);
            const bool movingAlong = std::abs(hit.forwardSpeed) > 1.5f;
            // A locked wheel counts only above 1.5 m/s, so a parked car with its brakes on doesn't
            // smoke. A spinning wheel that isn't locked counts even at a standstill.
            const float along = hit.forwardSlip >= spinThreshold && (movingAlong || !w->isLocked()) ? hit.forwardSlip : 0.f;
            // The added 1 puts lengthwise slip on the sideways scale, where sliding starts at 1: a
            // slip of 0.3 gives 1.3. The stronger of the two wins.
            slide = std::max(across >= 1.f ? across : 0.f, along > 0 ? 1.f + along : 0.f);
        }
        s.slipping = slide > 0;
        s.intensity = std::min(slide, 2.f);
        loudest = std::max(loudest, s.intensity);
        if (auto* fx = s.smoke.Get()) {
            if (s.slipping && smoke) {
                fx->transform().SetPosition(hit.point + Vec3(0, 0.15f, 0));
                // At intensity 1 the rate is 60% of smokeRate, 16.8 puffs per second for 28; it is
                // full from about 1.67 up.
                fx->emissionRate = smokeRate * std::clamp(s.intensity * 0.6f, 0.3f, 1.f);
                if (!fx->IsPlaying()) fx->Play();
            } else if (fx->IsPlaying()) {
                fx->Stop();
            }
        }
        if (!s.slipping || !skidMarks) {
            s.hasLast = false;
            continue;
        }
        if (!s.hasLast) {
            s.last = hit.point;
            s.hasLast = true;
            continue;
        }
        // The last point moves only when a piece is laid, so short steps add up until markStep is
        // reached and the pieces join end to end.
        if (glm::length(hit.point - s.last) >= markStep) {
            if (!marks_) marks_ = SkidMarks::For(GetEngine());
            if (SkidMarks* m = marks_.Get()) m->Add(s.last, hit.point, hit.normal);
            s.last = hit.point;
        }
    }
    if (loudest > 0 && screechSound)
        screech_.Hold(screechSound, transform().position(), screechVolume * std::clamp(loudest * 0.5f, 0.35f, 1.f));
    else
        screech_.Stop();
}

}  // namespace vehicle
