#pragma once
// A text label: UTF-8 text in DejaVu Sans (or Bold), sized in canvas units, aligned nine
// ways inside its rectangle, wrapped at its width, with line spacing, an optional best fit
// (shrinks down to bestFitMinSize until the text fits) and an optional outline that keeps
// it legible over the city. The laid-out glyphs are kept until the text, its size or its
// rectangle change, so a label that stays the same costs nothing to lay out again.
// Labels do not take pointer events unless takesPointer is switched on.
#include <cstdint>
#include <string>

#include "engine/ui/TextLayout.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

class Text : public UiGraphic {
public:
    std::string text;
    float fontSize = 32;  // canvas units (the em height)
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1.f;
    bool bestFit = false;
    float bestFitMinSize = 10;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  // canvas units; 0: no outline

    Text() { takesPointer = false; }

    // The layout inside a box of this many pixels at this canvas scale (cached).
    const TextLayoutResult& Layout(float widthPx, float heightPx, float scale);
    void Emit(OverlayWriter& out, const ScreenRect& rect, float scale, const Color& tint) override;

    // Layouts computed so far by every label (each cache miss counts one).
    static std::uint64_t LayoutsBuilt();

private:
    struct Key {
        std::string text;
        int pixelSize = 0, minPixelSize = 0, outlinePx = 0;
        float width = -1, height = -1, lineSpacing = 0;
        TextAnchor alignment{};
        bool wrap = false, bestFit = false, bold = false;
        std::uint64_t fontGeneration = 0;  // the atlas pages the glyphs point into
    };
    Key key_;
    bool valid_ = false;
    TextLayoutResult layout_;
};

}  // namespace engine
