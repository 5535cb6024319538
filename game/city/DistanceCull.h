#pragma once
// Switches the drawers of the far parts of a big city off and on by their distance from
// the main camera, so a view from anywhere draws about as much as one of the old district
// did. Only the looks go: colliders stay, so cars and the hero meet a block they cannot
// see the same as one they can. A part may have a cheap stand-in (its buildings as plain
// boxes, its streets as flat pavement) that is shown exactly while its full look is not,
// so the skyline stays out to the fog. The stand-ins of neighbouring parts can also be
// merged into one drawer that is shown instead of theirs while every one of those parts is
// far: a whole distant stretch of the city in one draw call. A few times a second is
// enough; a part comes back before it is near enough to be made out through the fog.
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

    // A part to switch, with the middle and the radius of what it draws (ground plane):
    // `near` within range, `far` (may be empty) beyond it. A camera higher than the part's
    // `top` (world height) counts the height above it too: a traffic light is as small
    // seen from a roof as from down the street. `ownRange`, when positive, replaces `range`
    // for this part (small things go nearer).
    // Returns the part's number.
    std::size_t Add(std::vector<engine::MeshDrawer*> near, std::vector<engine::MeshDrawer*> far, engine::Vec3 centre,
                    float radius, float top = 1e6f, float ownRange = 0);
    std::size_t Add(engine::MeshDrawer& drawer, engine::Vec3 centre, float radius) { return Add({&drawer}, {}, centre, radius); }
    // `merged` (the stand-ins of `parts` in one mesh) is shown, and theirs are not, while
    // all of those parts are far. A part belongs to one group at most.
    void AddGroup(const std::vector<std::size_t>& parts, engine::MeshDrawer& merged);
    // One look now: switches by the distance from `eye`.
    void Apply(const engine::Vec3& eye);
    // Parts shown in full after the last look.
    int Shown() const { return shown_; }
    std::size_t Count() const { return parts_.size(); }

    void OnFrame() override;

private:
    struct Part {
        std::vector<engine::Ref<engine::MeshDrawer>> near, far;
        engine::Vec3 centre;
        float radius, top, range;
        int group = -1;
        bool shown = true;  // after the last look
    };
    struct Group {
        std::vector<std::size_t> parts;
        engine::Ref<engine::MeshDrawer> merged;
    };
    std::vector<Part> parts_;
    std::vector<Group> groups_;
    double next_ = -1;
    int shown_ = 0;
};

}  // namespace game
