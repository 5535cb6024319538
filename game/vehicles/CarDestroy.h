#pragma once
// The blow-up of a police car, authored disabled and enabled by an explosion: flames and
// the explosion effect come on, the detachable parts fly off (and go 4 s later), and the
// car switches off 6 s later. It runs once: a component starts only the first time it is
// enabled.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class CarDestroy : public engine::Component {
public:
    engine::Ref<engine::Entity> fire;
    engine::Ref<engine::Entity> Explosion;
    std::vector<engine::Ref<engine::Entity>> DetachableObjects;

    static constexpr float kPartsLifetime = 4, kOffDelay = 6;

    void OnFirstRun() override;
    void DestroyCar();
    void OffCar();
};

}  // namespace game
