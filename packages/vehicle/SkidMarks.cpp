/*
 * Lays skid marks as thin boxes, each a child object of one shared component that is found or
 * created on demand. Pieces are added until maxMarks is reached; after that the ring index picks
 * an existing piece to move. New or reused, a piece then gets its colour, size and pose the same
 * way.
 */
#include "packages/vehicle/SkidMarks.h"

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshDrawer.h"

namespace vehicle {

using engine::Vec3;

QW_COMPONENT(SkidMarks) {
    type.Field("maxMarks", &SkidMarks::maxMarks).Field("width", &SkidMarks::width).Field("color", &SkidMarks::color);
}

SkidMarks* SkidMarks::For(engine::Engine& engine) {
    if (auto* m = engine.FindFirst<SkidMarks>()) return m;
    engine::Entity* o = engine.CreateObject("SkidMarks");
    return o->Add<SkidMarks>();
}

engine::Entity* SkidMarks::Add(const Vec3& from, const Vec3& to, const Vec3& normal) {
    const Vec3 along = to - from;
    const float length = glm::length(along);
    // The negated test also rejects a NaN length, and it keeps the later division by length sound.
    if (!(length > 1e-3f) || maxMarks <= 0) return nullptr;
    engine::Entity* o = nullptr;
    if (marks_.size() < static_cast<std::size_t>(maxMarks)) {
        o = GetEngine().CreateObject("Mark", &entity());
        auto* mr = o->Add<engine::MeshDrawer>();
        mr->mesh = "box";
        mr->castShadows = false;
        marks_.push_back(o);
    } else {
        // Wraps the index: with 400 pieces, 400 becomes 0. The list can't be empty here, since
        // maxMarks is above zero.
        next_ %= marks_.size();
        o = marks_[next_].Get();
        if (!o) {  // someone destroyed a piece: make it again
            o = GetEngine().CreateObject("Mark", &entity());
            o->Add<engine::MeshDrawer>()->castShadows = false;
            marks_[next_] = o;
        }
        ++next_;
    }
    auto* mr = o->Get<engine::MeshDrawer>();
    mr->color = color;
    // A piece slightly longer than the step, so the pieces of a curve overlap.
    mr->size = Vec3(width, 0.01f, length + width * 0.5f);
    // A missing or near-zero normal can't be normalized, so world up stands in.
    const Vec3 up = glm::length(normal) > 0.5f ? glm::normalize(normal) : Vec3(0, 1, 0);
    o->transform().SetPositionAndRotation((from + to) * 0.5f + up * 0.012f, engine::LookRotation(along / length, up));
    ++laid_;
    return o;
}

}  // namespace vehicle
