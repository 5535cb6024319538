#pragma once
// The car-follow camera: yaw smoothed towards the car's (critically damped), pitch fixed,
// pulled closer when something on the line-of-sight layers is in the way; C cycles through
// fixed viewpoints.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace game {

class VehicleCamera : public engine::Component {
public:
    engine::Ref<engine::Entity> target;
    float smooth = 0.3f;
    float distance = 5.0f;
    float height = 1.0f;
    float Angle = 20.0f;
    std::vector<engine::Ref<engine::Entity>> cameraSwitchView;
    int lineOfSightMask = 0;  // layer bits; none by default
    float yVelocity = 0;
    int Switch = 0;

    void OnAfterFrame() override;
    void CamSwitch();
    float AdjustLineOfSight(const engine::Vec3& target, const engine::Vec3& direction) const;
};

}  // namespace game
