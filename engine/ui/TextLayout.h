#pragma once
// Lays a UTF-8 string out in a box: lines broken at spaces (or inside a word that is wider
// than the box), explicit line breaks, nine-way alignment, line spacing, and an optional
// best fit that picks the largest pixel size at which the text fits. Glyph quads come out
// in whole pixels relative to the box's top-left corner, so text drawn at a whole-pixel
// origin maps its atlas texels one to one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class Font;

struct GlyphQuad {
    Vec2 min{0, 0}, max{0, 0};  // pixels from the box's top-left corner
    Vec2 uv0{0, 0}, uv1{0, 0};
    int page = 0;
};

struct TextLine {
    std::uint32_t first = 0, end = 0;  // code point range (without the break)
    float width = 0;                   // pixels, trailing spaces not counted
    float x = 0;                       // left edge from the box
    float baseline = 0;                // from the box's top
};

struct TextLayoutParams {
    std::string_view text;
    Font* font = nullptr;
    int pixelSize = 16;
    float width = 0, height = 0;  // the box in pixels
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1.f;
    bool bestFit = false;
    int bestFitMinPixelSize = 8;  // best fit never goes below this (nor above pixelSize)
    int outlinePx = 0;            // also lay out the outline glyphs
};

struct TextLayoutResult {
    std::vector<GlyphQuad> glyphs;
    std::vector<GlyphQuad> outlines;  // drawn first, under the glyphs
    std::vector<TextLine> lines;
    std::u32string codepoints;        // the decoded text (invalid UTF-8 reads as U+FFFD)
    int pixelSize = 0;                // the size used (best fit may shrink it)
    float contentWidth = 0, contentHeight = 0;
    bool fits = true;  // every line within the width (when wrapping) and the lines within the height
    bool brokeInsideWord = false;
};

// Fills `out` (reusing its buffers).
void LayoutText(const TextLayoutParams& params, TextLayoutResult& out);

// UTF-8 to code points; a malformed byte or sequence becomes U+FFFD and decoding goes on.
void DecodeUtf8(std::string_view text, std::u32string& out);

}  // namespace engine
