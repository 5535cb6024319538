#pragma once
// The two small components that make a marker move: Indicator turns its object towards a
// target every frame; Pointer bobs it between two local positions, changing end each second.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace game {

class Indicator : public engine::Component {
public:
    engine::Ref<engine::Entity> target;  // none: keep the last orientation
    void OnFrame() override;
};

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
