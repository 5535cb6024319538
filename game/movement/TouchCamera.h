#pragma once
// Touch panning, pinch zoom and two-finger rotation for an orthographic camera.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

namespace game {

class TouchCamera : public engine::Component {
public:
    void OnLive() override;
    void OnFrame() override;

private:
    bool hasOld[2] = {false, false};
    engine::Vec2 oldTouchPositions[2] = {{0, 0}, {0, 0}};
    engine::Vec2 oldTouchVector{0, 0};
    float oldTouchDistance = 0;
    engine::Ref<engine::Camera> cam;
};

}  // namespace game
