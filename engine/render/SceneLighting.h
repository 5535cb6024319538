#pragma once
// The look of a scene: ambient light, distance fog and the sky gradient. One per scene;
// the first live one counts, and a scene without one gets the defaults below (a bright
// day). Colours are as authored (sRGB).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Engine;

class SceneLighting : public Component {
public:
    Color ambientColor{0.56f, 0.62f, 0.72f, 1};        // light from the sky, on upward faces
    Color ambientGroundColor{0.40f, 0.38f, 0.36f, 1};  // bounce light, on downward faces
    bool fog = true;
    Color fogColor{0.80f, 0.87f, 0.93f, 1};
    float fogStart = 60;
    float fogEnd = 320;
    Color skyTopColor{0.30f, 0.56f, 0.90f, 1};
    Color skyHorizonColor{0.80f, 0.87f, 0.93f, 1};
    Color skyBottomColor{0.55f, 0.58f, 0.62f, 1};
    float sunDiscSize = 1.0f;  // 0 hides the sun in the sky

    // The values in force for the engine: the first live component's, or the defaults.
    static const SceneLighting& Active(const Engine& engine);

    void OnLive() override;
    void OnDormant() override;
    int liveIndex_ = -1;
};

}  // namespace engine
