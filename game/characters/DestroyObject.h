#pragma once
// Removes its own object `destroyDelay` seconds of game time after the component starts
// (short-lived objects such as effects).
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

class DestroyObject : public engine::Component {
public:
    float destroyDelay = 1;

    void OnFirstRun() override;

private:
    engine::Routine DestroyLater();
};

}  // namespace game
