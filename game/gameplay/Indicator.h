#pragma once
// Turns its object towards a target every frame: the guidance arrows over the hero and
// his vehicle point the way with it.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class Indicator : public engine::Component {
public:
    engine::Ref<engine::Entity> target;  // none: keep the last orientation
    void OnFrame() override;
};

}  // namespace game
