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

void DistanceCull::Add(std::vector<engine::MeshDrawer*> near, std::vector<engine::MeshDrawer*> far, engine::Vec3 centre,
                       float radius, float top, float ownRange) {
    Part p;
    for (engine::MeshDrawer* d : near)
        if (d) p.near.emplace_back(d);
    for (engine::MeshDrawer* d : far)
        if (d) p.far.emplace_back(d);
    p.centre = centre, p.radius = radius, p.top = top, p.range = ownRange;
    parts_.push_back(std::move(p));
}

void DistanceCull::Apply(const engine::Vec3& eye) {
    shown_ = 0;
    auto show = [](const std::vector<engine::Ref<engine::MeshDrawer>>& drawers, bool on) {
        for (const auto& r : drawers)
            if (engine::MeshDrawer* d = r.Get(); d && d->enabled() != on) d->SetEnabled(on);
    };
    for (const Part& p : parts_) {
        const float above = std::max(eye.y - p.top, 0.f);
        const engine::Vec3 off(p.centre.x - eye.x, above, p.centre.z - eye.z);
        const bool near = glm::length(off) - p.radius <= (p.range > 0 ? p.range : range);
        show(p.near, near);
        show(p.far, !near);
        shown_ += near ? 1 : 0;
    }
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
