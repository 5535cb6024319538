#pragma once
// Tyre effects of a car: while a tyre slides (sideways beyond its grip, locked under the
// brake or spinning under the throttle) it lays a dark skid mark on the ground and puffs
// tyre smoke, and the car's tyres screech (a loop at the car, louder the harder they
// slide) while any of them slides. Runs while enabled; the marks stay on the road when the car drives on.
//
// Skid marks of every car share one SkidMarks object of the scene.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/vehicle/SkidMarks.h"

namespace engine {
class ParticleEffect;
}

namespace vehicle {

class SuspensionWheel;

class TyreEffects : public engine::Component {
public:
    float slipThreshold = 2.5f;   // m/s of sideways slide before a tyre marks the road
    float spinThreshold = 0.3f;   // share of lost grip along the tyre before it does
    bool skidMarks = true;
    bool smoke = true;
    float smokeRate = 28;         // puffs per second per tyre at a full slide
    float markStep = 0.35f;       // metres between mark pieces
    std::shared_ptr<engine::AudioClip> screechSound;
    float screechVolume = 0.7f;   // at a full slide

    // Tyres sliding in the last physics step.
    int SlippingCount() const;
    bool IsSlipping(std::size_t wheel) const { return wheel < state_.size() && state_[wheel].slipping; }
    std::size_t WheelCount() const { return state_.size(); }
    bool Screeching() const { return screech_.Playing(); }
    // The smoke emitter of a wheel (made when the effects first run).
    engine::ParticleEffect* Smoke(std::size_t wheel) const;

    void OnLive() override;
    void OnDormant() override;
    void OnPhysicsStep() override;

private:
    struct WheelState {
        engine::Ref<SuspensionWheel> wheel;
        engine::Ref<engine::ParticleEffect> smoke;
        bool slipping = false;
        bool hasLast = false;
        engine::Vec3 last{0, 0, 0};
        float intensity = 0;
    };
    void Collect();
    std::vector<WheelState> state_;
    engine::Ref<SkidMarks> marks_;
    engine::WorldSound screech_;
};

}  // namespace vehicle
