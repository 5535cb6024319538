#pragma once
// Makes a marker bob: moves its object between two local positions, changing end each
// second.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace game {

class Pointer : public engine::Component {
public:
    engine::Vec3 initPosition{0, 0, 0};   // parent's local space
    engine::Vec3 finalPosition{0, 0, 0};

    void OnFirstRun() override;
    void OnFrame() override;
    void ResetPosition();

private:
    engine::Vec3 temp{0, 0, 0};
    bool isUp = false;
};

}  // namespace game
