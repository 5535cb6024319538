/*
 * Turns the body's horizontal speed into a phase and swings four limbs by its sine, each leg
 * against the arm on its side.
 */
#include "packages/traffic/WalkCycle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "packages/vehicle/Sight.h"

namespace traffic {

QW_COMPONENT(WalkCycle) {
    type.Field("leftLeg", &WalkCycle::leftLeg)
        .Field("rightLeg", &WalkCycle::rightLeg)
        .Field("leftArm", &WalkCycle::leftArm)
        .Field("rightArm", &WalkCycle::rightArm)
        .Field("stride", &WalkCycle::stride)
        .Field("armSwing", &WalkCycle::armSwing)
        .Field("stepLength", &WalkCycle::stepLength)
        .Field("walkPace", &WalkCycle::walkPace);
}

void WalkCycle::OnAfterFrame() {
    float speed = 0;
    engine::Body* rb = body_.Get(*this);
    // Returning before the phase moves freezes the pose, and the walk resumes from there.
    if (vehicle::OutOfSight(GetEngine(), rb ? rb->position() : transform().position(), 1.f)) return;
    if (rb) {
        const engine::Vec3 v = rb->velocity();
        speed = std::sqrt(v.x * v.x + v.z * v.z);
    }
    const float dt = GetEngine().DeltaTime();
    // Half a cycle per step.
    phase_ = std::fmod(phase_ + speed / std::max(stepLength, 0.05f) * 3.14159265f * dt, 6.2831853f);
    // Half the walking pace gives half the swing; at rest, or without a body, the limbs hang at
    // zero rotation.
    const float amount = std::clamp(speed / std::max(walkPace, 0.1f), 0.f, 1.f);
    const float s = std::sin(phase_) * amount;
    auto swing = [](engine::Entity* o, float degrees) {
        if (o) o->transform().SetLocalRotation(engine::QuatFromEuler({degrees, 0, 0}));
    };
    swing(leftLeg.Get(), s * stride);
    swing(rightLeg.Get(), -s * stride);
    swing(leftArm.Get(), -s * armSwing);
    swing(rightArm.Get(), s * armSwing);
}

}  // namespace traffic
