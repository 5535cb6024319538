#pragma once
// Holds a car's brake and reverse light objects for whoever switches them; it does nothing
// by itself.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class CarLights : public engine::Component {
public:
    engine::Ref<engine::GameObject> BrakeLights;
    engine::Ref<engine::GameObject> ReverseLights;

    void Start() override {}
    void LateUpdate() override {}
};

}  // namespace game
