#pragma once
// A delayed blow-up with sound: enabling the component schedules it 0.5 s later.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class CarBlast : public engine::Component {
public:
    engine::Ref<engine::GameObject> Fire;
    engine::Ref<engine::GameObject> Smoke;
    std::vector<engine::Ref<engine::GameObject>> DetachableObjects;

    void OnEnable() override;
    void BlastVehicle();
};

}  // namespace game
