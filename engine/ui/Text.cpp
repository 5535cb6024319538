/*
 * Draws a label by turning its string into positioned glyph quads and writing them to the overlay.
 * Emit asks Layout for the quads, and Layout calls LayoutText only when an input differs from the
 * stored key. The quads are relative to the label's corner, so moving a label without resizing it
 * reuses them. They also carry atlas pages and uvs, which is why the font generation is part of
 * the key.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Font.h"
#include "engine/ui/OverlayWriter.h"

namespace engine {
namespace {
std::uint64_t g_layoutsBuilt = 0;

// Not-a-number, infinite, negative and under half a pixel all give 0, which Layout treats as no
// text. 24 units at scale 1.5 give 36.
int ToPixels(float units, float scale) {
    const float v = units * scale;
    if (!std::isfinite(v) || v < 0.5f) return 0;
    return std::min(static_cast<int>(std::lround(v)), FontLibrary::kMaxPixelSize);
}
}  // namespace

QW_COMPONENT(Text) {
    type.Base("UiGraphic")
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::bold)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("bestFit", &Text::bestFit)
        .Field("bestFitMinSize", &Text::bestFitMinSize)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth);
}

std::uint64_t Text::LayoutsBuilt() { return g_layoutsBuilt; }

const TextLayoutResult& Text::Layout(float widthPx, float heightPx, float scale) {
    const int px = ToPixels(fontSize, scale);
    const int minPx = std::max(1, ToPixels(bestFitMinSize, scale));
    // A thin outline never rounds away: 0.2 units at scale 1 would give 0 pixels and is raised to
    // 1.
    const int outlinePx = outlineWidth > 0 ? std::clamp(ToPixels(outlineWidth, scale), 1, FontLibrary::kMaxOutlinePx) : 0;
    // Anything that affects the layout must be compared here and stored below, or edits to it show
    // stale text. Colours are left out because Emit applies them, so a fade costs no new layout.
    const bool same = valid_ && key_.pixelSize == px && key_.minPixelSize == minPx && key_.outlinePx == outlinePx &&
                      key_.width == widthPx && key_.height == heightPx && key_.lineSpacing == lineSpacing &&
                      key_.alignment == alignment && key_.wrap == wrap && key_.bestFit == bestFit && key_.bold == bold &&
                      key_.text == text && key_.fontGeneration == FontLibrary::Get().Generation();
    if (same) return layout_;
    key_.text = text;
    key_.fontGeneration = FontLibrary::Get().Generation();
    key_.pixelSize = px;
    key_.minPixelSize = minPx;
    key_.outlinePx = outlinePx;
    key_.width = widthPx;
    key_.height = heightPx;
    key_.lineSpacing = lineSpacing;
    key_.alignment = alignment;
    key_.wrap = wrap;
    key_.bestFit = bestFit;
    key_.bold = bold;
    valid_ = true;
    ++g_layoutsBuilt;
    if (px == 0) {
        layout_.glyphs.clear();
        layout_.outlines.clear();
        layout_.lines.clear();
        layout_.pixelSize = 0;
        return layout_;
    }
    TextLayoutParams p;
    p.text = text;
    p.font = &FontLibrary::Get().Face(bold);
    p.pixelSize = px;
    p.width = widthPx;
    p.height = heightPx;
    p.alignment = alignment;
    p.wrap = wrap;
    p.lineSpacing = lineSpacing;
    p.bestFit = bestFit;
    // The lower bound may not exceed the starting size: a minimum of 20 with a font size of 14
    // becomes 14.
    p.bestFitMinPixelSize = std::min(minPx, px);
    p.outlinePx = outlinePx;
    LayoutText(p, layout_);
    return layout_;
}

void Text::Emit(OverlayWriter& out, const ScreenRect& rect, float scale, const Color& tint) {
    const Color c = ui_detail::Multiply(color, tint);
    if (!(c.a > 0) || text.empty()) return;
    const TextLayoutResult& l = Layout(rect.width, rect.height, scale);
    // A whole-pixel origin keeps every glyph on the atlas texel grid.
    const Vec2 origin(std::round(rect.x), std::round(rect.y));
    FontLibrary& fonts = FontLibrary::Get();
    auto emit = [&](const std::vector<GlyphQuad>& quads, const Color& col) {
        for (const GlyphQuad& q : quads) {
            out.SetTexture(fonts.Page(q.page));
            ScreenRect r{origin.x + q.min.x, origin.y + q.min.y, q.max.x - q.min.x, q.max.y - q.min.y};
            out.Quad(r, q.uv0, q.uv1, col);
        }
    };
    if (!l.outlines.empty()) {
        Color oc = ui_detail::Multiply(outlineColor, tint);
        // The outline fades with the text: a text alpha of 0.5 halves the outline's too.
        oc.a *= color.a;
        if (oc.a > 0) emit(l.outlines, oc);
    }
    emit(l.glyphs, c);
}

}  // namespace engine
