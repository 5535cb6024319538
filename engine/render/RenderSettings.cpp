/*
 * Chooses the look in force for an engine. Live components enter a set on enable and leave it on
 * disable; Active() walks that set, skips components of other engines or inactive ones, and takes
 * the first left, or a default-built component when there is none.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"

namespace engine {

QW_COMPONENT(RenderSettings) {
    type.Field("ambientColor", &RenderSettings::ambientColor)
        .Field("ambientGroundColor", &RenderSettings::ambientGroundColor)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogStart", &RenderSettings::fogStart)
        .Field("fogEnd", &RenderSettings::fogEnd)
        .Field("skyTopColor", &RenderSettings::skyTopColor)
        .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
        .Field("skyBottomColor", &RenderSettings::skyBottomColor)
        .Field("sunDiscSize", &RenderSettings::sunDiscSize);
}

void RenderSettings::OnEnable() { render_detail::LiveSet<RenderSettings>::Add(this); }
// Active() takes the first match, so the order of the set decides which component wins;
// RemoveUnordered, used by the mesh and particle components, is not used here.
void RenderSettings::OnDisable() { render_detail::LiveSet<RenderSettings>::Remove(this); }

const RenderSettings& RenderSettings::Active(const Engine& engine) {
    for (RenderSettings* s : render_detail::LiveSet<RenderSettings>::Items())
        if (&s->GetEngine() == &engine && s->isActiveAndEnabled()) return *s;
    // Built once and kept for the process (a component owns a reference slot, which must
    // outlive every engine).
    static const RenderSettings* const defaults = new RenderSettings();
    return *defaults;
}

}  // namespace engine
