#pragma once
// Level 6's parking lot: after a delivered car has waited, a parked copy of its colour is
// placed on the next free bay.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace game {

class SetCarsinParking : public engine::Component {
public:
    int count = 0;

    engine::Routine SpwanCars(engine::Ref<engine::GameObject> other);
};

}  // namespace game
