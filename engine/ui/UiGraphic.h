#pragma once
// The base of everything a canvas draws (images and text): a colour, and whether the
// element takes pointer events. Only graphics are hit by the pointer; a button reacts
// when one of the graphics on its object or below it is hit.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class OverlayWriter;

class UiGraphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool takesPointer = true;

    // Adds the element's triangles. `rect` is its rectangle in pixels, `scale` turns canvas
    // units into pixels, `tint` multiplies the colour (a button's state).
    virtual void Emit(OverlayWriter& out, const ScreenRect& rect, float scale, const Color& tint) = 0;

private:
    friend class UiSystem;
    Color tint_{1, 1, 1, 1};
    std::uint64_t tintStamp_ = 0;  // tint_ holds for the overlay build with this stamp
};

}  // namespace engine
