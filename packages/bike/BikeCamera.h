#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Entity;
}

namespace bike {

// Follows the bike from behind and above, looking at it.
class BikeCamera : public engine::Component {
public:
    engine::Ref<engine::Entity> target;
    float followDistance = 6.8f;
    float height = 2.2f;        // above the target
    float lookHeight = 1.0f;    // the point looked at, above the target
    float smoothing = 6;        // how fast the camera catches up, per second

    void OnLive() override;
    void OnAfterFrame() override;
    // Puts the camera at its resting place behind the target at once.
    void Snap();

private:
    engine::Vec3 Desired() const;
    bool snapped_ = false;
    engine::Vec3 lastTarget_{0, 0, 0};
};

}  // namespace bike
