#pragma once
// The sun: a directional light shining along its object's +Z. The first live light of the
// scene lights it and casts the shadows.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Engine;

class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.90f, 1};
    float intensity = 1.1f;
    bool shadows = true;
    float shadowStrength = 0.85f;  // 0: no darkening, 1: shadowed parts get ambient light only
    float shadowDistance = 70;     // shadows are drawn up to this far from the camera
    float shadowBias = 0.0008f;    // depth bias (fraction of the shadow volume's depth)
    float shadowNormalBias = 1.5f;  // receiver offset along its normal, in shadow-map texels

    // The engine's sun (the first live light), or null.
    static Light* Sun(const Engine& engine);
    Vec3 Direction() const;  // where the light travels, unit length

    void OnLive() override;
    void OnDormant() override;
    int liveIndex_ = -1;
};

}  // namespace engine
