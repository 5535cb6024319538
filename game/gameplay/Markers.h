#pragma once
// The two small components that make a marker move: Indicator turns its object towards a
// target every frame; Pointer bobs it between two local positions, changing end each second.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

class Indicator : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;  // none: keep the last orientation
    void Update() override;
};

class Pointer : public engine::Component {
public:
    engine::Vec3 initPosition{0, 0, 0};   // parent's local space
    engine::Vec3 finalPosition{0, 0, 0};

    void Start() override;
    void Update() override;
    void ResetPosition();

private:
    engine::Vec3 temp{0, 0, 0};
    bool isUp = false;
};

}  // namespace game
