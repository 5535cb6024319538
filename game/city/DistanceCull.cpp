#include "game/city/DistanceCull.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"

namespace game {

QW_COMPONENT(DistanceCull) {
    type.Field("range", &DistanceCull::range).Field("checkInterval", &DistanceCull::checkInterval);
}

void DistanceCull::Add(engine::MeshDrawer& drawer, engine::Vec3 centre, float radius) {
    parts_.push_back({engine::Ref<engine::MeshDrawer>(&drawer), centre, radius});
}

void DistanceCull::Apply(const engine::Vec3& eye) {
    shown_ = 0;
    for (const Part& p : parts_) {
        engine::MeshDrawer* d = p.drawer.Get();
        if (!d) continue;
        const engine::Vec2 off(p.centre.x - eye.x, p.centre.z - eye.z);
        const bool near = glm::length(off) - p.radius <= range;
        if (d->enabled() != near) d->SetEnabled(near);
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
