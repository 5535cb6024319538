#pragma once
// Holds a car's brake and reverse light objects for whoever switches them; it does nothing
// by itself.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class CarLights : public engine::Component {
public:
    engine::Ref<engine::Entity> BrakeLights;
    engine::Ref<engine::Entity> ReverseLights;

    void OnFirstRun() override {}
    void OnAfterFrame() override {}
};

}  // namespace game
