/*
 * Loads and reads anchors as four numbers and places a rectangle inside its parent's.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"

namespace engine {

void FieldTraits<Anchors>::Load(Anchors& m, const nlohmann::json& j, LoadContext& ctx) {
    float v[4];
    if (!LoadNumbers(j, v, 4, ctx, "[minX, minY, maxX, maxY]")) return;
    m.min = {v[0], v[1]};
    m.max = {v[2], v[3]};
}

nlohmann::json FieldTraits<Anchors>::Read(const Anchors& m, PathCursor& c) {
    const float v[4] = {m.min.x, m.min.y, m.max.x, m.max.y};
    return ReadVector(v, 4, c);
}

QW_COMPONENT(UiRect) {
    type.Field("anchors", &UiRect::anchors)
        .Field("pivot", &UiRect::pivot)
        .Field("offset", &UiRect::offset)
        .Field("size", &UiRect::size);
}

LayoutRect UiRect::Compute(const LayoutRect& parent, float scale) const {
    const Vec2 parentSize = parent.Size();
    const Vec2 a0 = parent.min + anchors.min * parentSize;
    const Vec2 a1 = parent.min + anchors.max * parentSize;
    // Example on one axis: parent 0 to 800, anchors 0 and 1, size -20, scale 2. The extent is 800
    // - 40 = 760; with pivot 0.5 and offset 0 the pivot lies at 400, so the result runs from 20 to
    // 780.
    Vec2 extent = (a1 - a0) + size * scale;
    extent.x = std::max(extent.x, 0.f);
    extent.y = std::max(extent.y, 0.f);
    const Vec2 reference = a0 + (a1 - a0) * pivot;
    const Vec2 pivotAt = reference + offset * scale;
    LayoutRect r;
    r.min = pivotAt - extent * pivot;
    r.max = r.min + extent;
    return r;
}

}  // namespace engine
