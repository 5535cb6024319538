#pragma once
// The root of a UI tree: a screen-space layer drawn over the 3D scene. Layouts are made for
// a reference resolution; on a real screen the canvas scales by a blend of the width ratio
// and the height ratio (in log space, so 0.5 treats a screen twice as wide and half as tall
// as the reference like the reference itself), and anchored rectangles below it adapt to the
// aspect. Canvases draw by sort order (higher on top), ties in tree order. A canvas below
// another live canvas is just part of that one's tree.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
public:
    Vec2 designSize{1920, 1080};
    // 0 scales with the width, 1 with the height, between blends the two.
    float heightWeight = 0.5f;
    int sortOrder = 0;
    // Off: a fixed scale factor, whatever the screen.
    bool scaleWithScreenSize = true;
    float scaleFactor = 1.f;

    ~Canvas() override;
    void OnLive() override;
    void OnDormant() override;

    // Canvas units to pixels on a screen of this size.
    float ScaleFor(int screenWidth, int screenHeight) const;

    // Every enabled canvas on an active object, in the order they were enabled (all engines:
    // callers keep to their own).
    static const std::vector<Canvas*>& Live();

private:
    friend class UiLayout;
    std::vector<std::uint32_t> treeKey_;  // scratch for ordering canvases in tree order
    int liveIndex_ = -1;
};

}  // namespace engine
