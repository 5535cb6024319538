/*
 * Exposes the light's settings by name and keeps live lights in a process-wide list, in the order
 * they went live, which the sun lookup scans from the front.
 */
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"

namespace engine {

QW_COMPONENT(Light) {
    type.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowDistance", &Light::shadowDistance)
        .Field("shadowBias", &Light::shadowBias)
        .Field("shadowNormalBias", &Light::shadowNormalBias);
}

void Light::OnLive() { render_detail::LiveSet<Light>::Add(this); }
void Light::OnDormant() { render_detail::LiveSet<Light>::Remove(this); }

// The list spans every engine in the process, so a light counts only if it belongs to this one and
// is running.
Light* Light::Sun(const Engine& engine) {
    for (Light* l : render_detail::LiveSet<Light>::Items())
        if (&l->GetEngine() == &engine && l->IsRunning()) return l;
    return nullptr;
}

Vec3 Light::Direction() const { return glm::normalize(transform().rotation() * kForward); }

}  // namespace engine
