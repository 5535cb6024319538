#pragma once
// A delayed blow-up with sound: enabling the component schedules it 0.5 s later. The
// blow-up lights the fire and smoke, switches off every behaviour on the object and its
// active children, throws the detachable parts off (gone 3 s later) and destroys the
// object 4 s later.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class CarBlast : public engine::Component {
public:
    engine::Ref<engine::Entity> Fire;
    engine::Ref<engine::Entity> Smoke;
    std::vector<engine::Ref<engine::Entity>> DetachableObjects;

    static constexpr float kDelay = 0.5f, kPartsLifetime = 3, kDestroyDelay = 4;

    void OnLive() override;
    void BlastVehicle();
};

// Shared by the blow-ups: gives each part a box collider (fitted to its drawn shape) and a
// rigid body, detaches it keeping its world placement, throws it with an explosion impulse
// of 7 from `origin` (radius 10, upward modifier 1) and destroys it `lifetime` s later.
void ThrowPartsOff(const std::vector<engine::Ref<engine::Entity>>& parts, const engine::Vec3& origin, float lifetime);

}  // namespace game
