#include "game/city/DistanceCull.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"

namespace game {

QW_COMPONENT(DistanceCull) {
    type.Field("range", &DistanceCull::range).Field("checkInterval", &DistanceCull::checkInterval);
}

std::size_t DistanceCull::Add(std::vector<engine::MeshDrawer*> near, std::vector<engine::MeshDrawer*> far,
                              engine::Vec3 centre, float radius, float top, float ownRange) {
    Part p;
    for (engine::MeshDrawer* d : near)
        if (d) p.near.emplace_back(d);
    for (engine::MeshDrawer* d : far)
        if (d) p.far.emplace_back(d);
    p.centre = centre, p.radius = radius, p.top = top, p.range = ownRange;
    parts_.push_back(std::move(p));
    return parts_.size() - 1;
}

void DistanceCull::AddGroup(const std::vector<std::size_t>& parts, engine::MeshDrawer& merged) {
    Group g;
    g.merged = &merged;
    // Unknown numbers and parts that already have a group are skipped, so the first group to claim
    // a part keeps it.
    for (std::size_t i : parts)
        if (i < parts_.size() && parts_[i].group < 0) {
            parts_[i].group = static_cast<int>(groups_.size());
            g.parts.push_back(i);
        }
    groups_.push_back(std::move(g));
}

void DistanceCull::Apply(const engine::Vec3& eye) {
    shown_ = 0;
    auto show = [](const std::vector<engine::Ref<engine::MeshDrawer>>& drawers, bool on) {
        for (const auto& r : drawers)
            if (engine::MeshDrawer* d = r.Get(); d && d->enabled() != on) d->SetEnabled(on);
    };
    for (Part& p : parts_) {
        const float above = std::max(eye.y - p.top, 0.f);
        const engine::Vec3 off(p.centre.x - eye.x, above, p.centre.z - eye.z);
        // Measured to the part's edge: 230 m away with a radius of 40 gives 190, which is within a
        // range of 200.
        p.shown = glm::length(off) - p.radius <= (p.range > 0 ? p.range : range);
        show(p.near, p.shown);
        shown_ += p.shown ? 1 : 0;
    }
    std::vector<bool> groupFar(groups_.size());
    for (std::size_t k = 0; k < groups_.size(); ++k) {
        const Group& g = groups_[k];
        groupFar[k] = std::none_of(g.parts.begin(), g.parts.end(), [&](std::size_t i) { return parts_[i].shown; });
        if (engine::MeshDrawer* d = g.merged.Get(); d && d->enabled() != groupFar[k]) d->SetEnabled(groupFar[k]);
    }
    for (const Part& p : parts_) show(p.far, !p.shown && !(p.group >= 0 && groupFar[static_cast<std::size_t>(p.group)]));
}

void DistanceCull::OnFrame() {
    const double now = GetEngine().UnscaledTime();
    if (now < next_) return;
    next_ = now + checkInterval;
    const engine::Camera* cam = engine::Camera::Main(GetEngine());
    if (!cam) return;
    Apply(cam->entity().transform().position());
}

}  // namespace game
