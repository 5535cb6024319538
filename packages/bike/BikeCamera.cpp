/*
 * Places the camera after each frame, behind and above its target. The first frame after going
 * live snaps it into place; later frames shift it by the target's movement since lastTarget_, then
 * ease it towards Desired.
 */
#include "packages/bike/BikeCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"

namespace bike {

using engine::Vec3;

QW_COMPONENT(BikeCamera) {
    type.Field("target", &BikeCamera::target)
        .Field("followDistance", &BikeCamera::followDistance)
        .Field("height", &BikeCamera::height)
        .Field("lookHeight", &BikeCamera::lookHeight)
        .Field("smoothing", &BikeCamera::smoothing)
        .Op("Snap", &BikeCamera::Snap);
}

Vec3 BikeCamera::Desired() const {
    const engine::Transform& t = target->transform();
    Vec3 back = t.forward();
    back.y = 0;
    // With the target pointing straight up or down, nothing is left of the flattened direction to
    // normalise, so +Z is used.
    back = glm::length(back) > 1e-4f ? glm::normalize(back) : Vec3(0, 0, 1);
    return t.position() - back * followDistance + Vec3(0, height, 0);
}

// Forces a fresh Snap, since lastTarget_ may be out of date after a dormant spell.
void BikeCamera::OnLive() { snapped_ = false; }

void BikeCamera::Snap() {
    if (!target) return;
    transform().SetPosition(Desired());
    transform().LookAt(target->transform().position() + Vec3(0, lookHeight, 0));
    lastTarget_ = target->transform().position();
    snapped_ = true;
}

void BikeCamera::OnAfterFrame() {
    if (!target) return;
    if (!snapped_) {
        Snap();
        return;
    }
    const float dt = GetEngine().DeltaTime();
    // The exponential keeps the easing independent of frame rate: smoothing 6 over 1/60 s gives
    // about 0.095.
    const float k = 1.f - std::exp(-std::max(smoothing, 0.f) * dt);
    // Carried along with the bike, then eased towards the place behind it: no trailing
    // at speed, smooth through turns.
    const Vec3 now = target->transform().position();
    const Vec3 carried = transform().position() + (now - lastTarget_);
    lastTarget_ = now;
    transform().SetPosition(glm::mix(carried, Desired(), k));
    transform().LookAt(target->transform().position() + Vec3(0, lookHeight, 0));
}

}  // namespace bike
