/*
 * Registers the lighting's fields by name and picks the lighting an engine draws with. Components
 * join and leave a live set as they go live and dormant; Active walks that set and takes the first
 * running entry that belongs to the engine asked about, so lightings of other engines are passed
 * over.
 */
#include "engine/render/SceneLighting.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"

namespace engine {

QW_COMPONENT(SceneLighting) {
    type.Field("ambientColor", &SceneLighting::ambientColor)
        .Field("ambientGroundColor", &SceneLighting::ambientGroundColor)
        .Field("fog", &SceneLighting::fog)
        .Field("fogColor", &SceneLighting::fogColor)
        .Field("fogStart", &SceneLighting::fogStart)
        .Field("fogEnd", &SceneLighting::fogEnd)
        .Field("skyTopColor", &SceneLighting::skyTopColor)
        .Field("skyHorizonColor", &SceneLighting::skyHorizonColor)
        .Field("skyBottomColor", &SceneLighting::skyBottomColor)
        .Field("sunDiscSize", &SceneLighting::sunDiscSize);
}

void SceneLighting::OnLive() { render_detail::LiveSet<SceneLighting>::Add(this); }
void SceneLighting::OnDormant() { render_detail::LiveSet<SceneLighting>::Remove(this); }

const SceneLighting& SceneLighting::Active(const Engine& engine) {
    for (SceneLighting* s : render_detail::LiveSet<SceneLighting>::Items())
        if (&s->GetEngine() == &engine && s->IsRunning()) return *s;
    // Built once and kept for the process (a component owns a reference slot, which must
    // outlive every engine).
    static const SceneLighting* const defaults = new SceneLighting();
    // One object serves each engine that has no running lighting, hence the const: a change to it
    // would show in all of them.
    return *defaults;
}

}  // namespace engine
