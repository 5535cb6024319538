#pragma once
// Keeps a car's body from rolling: the same bar as the player's controller has built in.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace vehicle {
class SuspensionWheel;
}

namespace traffic {

class AntiRollBar : public engine::Component {
public:
    engine::Ref<vehicle::SuspensionWheel> wheelLeft;
    engine::Ref<vehicle::SuspensionWheel> wheelRight;
    float antiRoll = 20000;  // N per metre of difference in suspension travel

    void OnPhysicsStep() override;
};

}  // namespace traffic
