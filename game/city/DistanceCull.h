#pragma once
// Switches the drawers of the far parts of a big city off and on by their distance from
// the main camera, so a view from anywhere draws about as much as one of the old district
// did. Only the looks go: colliders stay, so cars and the hero meet a block they cannot
// see the same as one they can. A few times a second is enough; a part comes back before
// it is near enough to be made out through the fog.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class MeshDrawer;
}

namespace game {

class DistanceCull : public engine::Component {
public:
    float range = 200;           // metres from the camera to a part's edge
    float checkInterval = 0.2f;  // seconds of real time between looks

    // A drawer to switch, with the middle and the radius of what it draws (ground plane).
    void Add(engine::MeshDrawer& drawer, engine::Vec3 centre, float radius);
    // One look now: switches by the distance from `eye`.
    void Apply(const engine::Vec3& eye);
    int Shown() const { return shown_; }
    std::size_t Count() const { return parts_.size(); }

    void OnFrame() override;

private:
    struct Part {
        engine::Ref<engine::MeshDrawer> drawer;
        engine::Vec3 centre;
        float radius;
    };
    std::vector<Part> parts_;
    double next_ = -1;
    int shown_ = 0;
};

}  // namespace game
