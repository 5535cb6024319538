/*
 * Turns the description's sun, sky and fog settings into two child entities: one is rotated and
 * carries the light, the other holds the ambient colours, sky gradient and fog.
 */
#include "game/city/EnvironmentBuilder.h"

#include "engine/core/Entity.h"
#include "engine/render/Light.h"
#include "engine/render/SceneLighting.h"

namespace game {

void EnvironmentBuilder::BuildEnvironment() {
    engine::Entity* sun = k_.Child("Sun");
    sun->transform().SetLocalRotation(engine::QuatFromEuler(k_.desc.sunRotation));
    auto* light = sun->Add<engine::Light>();
    light->color = k_.desc.sunColor;
    light->intensity = k_.desc.sunIntensity;
    // Fixed here, unlike the colour and intensity, which come from the description.
    light->shadowDistance = 90;
    engine::Entity* sky = k_.Child("Sky");
    auto* rs = sky->Add<engine::SceneLighting>();
    rs->ambientColor = k_.desc.ambient;
    rs->ambientGroundColor = k_.desc.groundAmbient;
    rs->skyTopColor = k_.desc.skyTop;
    rs->skyHorizonColor = k_.desc.skyHorizon;
    rs->skyBottomColor = k_.desc.skyBottom;
    // Fog is on for every district; the description only sets its colour and range.
    rs->fog = true;
    rs->fogColor = k_.desc.fogColor;
    rs->fogStart = k_.desc.fogStart;
    rs->fogEnd = k_.desc.fogEnd;
}

}  // namespace game
