#pragma once
// The anchored rectangle of a UI object. Layout space is y-up in canvas units, (0, 0) the
// bottom-left corner of the parent's rectangle and (1, 1) its top-right:
//   - anchors.min and anchors.max pick two points of the parent rectangle (as fractions);
//     equal anchors pin the element to a point, different anchors stretch it with the
//     parent. Content files give the four numbers [minX, minY, maxX, maxY];
//   - size is the element's size minus the distance between the anchors (so with equal
//     anchors it is just the size);
//   - pivot is the point of the element (fractions of its own size) that sits at
//     offset, which is measured from the anchors' reference point (the anchors
//     blended by the pivot).
// An object without a UiRect inside a canvas covers its parent's rectangle.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine {

// A rectangle in layout space: pixels, y up from the bottom of the screen.
struct LayoutRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 Size() const { return max - min; }
    ScreenRect ToScreen(float screenHeight) const {
        return {min.x, screenHeight - max.y, max.x - min.x, max.y - min.y};
    }
};

// The two anchor points of a rectangle, as fractions of its parent's rectangle.
struct Anchors {
    Vec2 min{0.5f, 0.5f};
    Vec2 max{0.5f, 0.5f};
};

template <>
struct FieldTraits<Anchors> {
    static const char* Kind() { return "anchors"; }
    static void Load(Anchors& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(Anchors& d, const Anchors& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const Anchors& m, PathCursor& c);
};

class UiRect : public Component {
public:
    Anchors anchors;
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 100};

    // This rectangle inside `parent` with canvas units scaled to pixels by `scale`. A size
    // that would come out negative is zero (the element collapses on its pivot).
    LayoutRect Compute(const LayoutRect& parent, float scale) const;

    // Shorthand for code that builds layouts: both anchors at once.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchors.min = min;
        anchors.max = max;
    }
};

}  // namespace engine
