/*
 * Resolves anchors, pivot and offsets into a pixel rectangle inside the parent's, one level at a
 * time.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"

namespace engine {

QW_COMPONENT(UiRect) {
    type.Field("anchorMin", &UiRect::anchorMin)
        .Field("anchorMax", &UiRect::anchorMax)
        .Field("pivot", &UiRect::pivot)
        .Field("anchoredPosition", &UiRect::anchoredPosition)
        .Field("sizeDelta", &UiRect::sizeDelta);
}

LayoutRect UiRect::Compute(const LayoutRect& parent, float scale) const {
    const Vec2 parentSize = parent.Size();
    const Vec2 a0 = parent.min + anchorMin * parentSize;
    const Vec2 a1 = parent.min + anchorMax * parentSize;
    // With a parent 800 wide, anchors 0 and 1, sizeDelta -40 and scale 2, the width is 800 - 80 =
    // 720; a centred pivot then puts it at 40 to 760.
    Vec2 size = (a1 - a0) + sizeDelta * scale;
    size.x = std::max(size.x, 0.f);
    size.y = std::max(size.y, 0.f);
    const Vec2 reference = a0 + (a1 - a0) * pivot;
    const Vec2 pivotAt = reference + anchoredPosition * scale;
    LayoutRect r;
    r.min = pivotAt - size * pivot;
    r.max = r.min + size;
    return r;
}

}  // namespace engine
