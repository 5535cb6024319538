#pragma once
// The blow-up of a police car, authored disabled and enabled by an explosion: flames and
// the explosion effect come on, the detachable parts fly off (and go 4 s later), the car's
// own explosion goes off, and the car switches off 6 s later. A second explosion meanwhile
// does nothing more. Switched on again later (its spawner taking it back), the car comes
// back whole: no flames, every part in its place, ready to blow up again.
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
    void OnLive() override;
    void DestroyCar();
    void OffCar();

private:
    void BlowUp();
    void KeepSpareParts();
    void Restore();

    bool started_ = false;
    bool blownUp_ = false;
    std::vector<engine::Ref<engine::Entity>> spares_;  // by index of DetachableObjects
    std::vector<bool> spareShown_;
};

}  // namespace game
