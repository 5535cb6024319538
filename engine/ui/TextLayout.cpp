/*
 * Decodes UTF-8 text, breaks it into lines and places a quad for each visible glyph, in pixels
 * from the box's top left corner. LayoutText decodes once, then for each size it tries runs
 * BreakLines, Place and Fits in that order, since Place reads the lines and Fits reads the
 * measured width and height. The steps share one result object, so each trial overwrites the one
 * before and the caller gets the last one run.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Font.h"

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000; }
bool IsBreak(char32_t c) { return c == U'\n'; }

// The pen step for one code point, with kerning against its predecessor unless it starts the line.
// Place repeats the same sums when drawing, so a change to tabs, kerning or carriage returns must
// be made in both, or measured widths stop matching the drawn text.
float Advance(Font& font, const std::u32string& cps, std::uint32_t i, std::uint32_t lineStart, int px) {
    const char32_t c = cps[i];
    if (c == U'\r' || IsBreak(c)) return 0;
    float a = font.Glyph(c == U'\t' ? U' ' : c, px).advance;
    if (i > lineStart) a += font.Kerning(cps[i - 1], c, px);
    return a;
}

// Breaks the decoded text into lines at this pixel size; returns the widest line.
float BreakLines(Font& font, const TextLayoutParams& p, int px, TextLayoutResult& out) {
    const std::u32string& cps = out.codepoints;
    out.lines.clear();
    out.brokeInsideWord = false;
    const auto n = static_cast<std::uint32_t>(cps.size());
    // With wrapping off the limit is infinite, so only line feeds end a line.
    const float limit = p.wrap ? std::max(p.width, 0.f) : INFINITY;
    if (n == 0) return 0;
    std::uint32_t start = 0;
    float widest = 0;
    auto measure = [&](std::uint32_t a, std::uint32_t b) {
        float w = 0;
        while (b > a && (IsSpace(cps[b - 1]) || cps[b - 1] == U'\r')) --b;  // trailing spaces hang
        for (std::uint32_t i = a; i < b; ++i) w += Advance(font, cps, i, a, px);
        return w;
    };
    // Measures the range afresh instead of using the pen, which includes trailing spaces; those
    // would push centred and right-aligned lines off their place.
    auto push = [&](std::uint32_t a, std::uint32_t b) {
        TextLine line;
        line.first = a;
        line.end = b;
        line.width = measure(a, b);
        widest = std::max(widest, line.width);
        out.lines.push_back(line);
    };
    // Runs once more when start equals n, so a final line feed yields an empty last line: "a\n"
    // gives two lines.
    while (start <= n) {
        float pen = 0;
        std::uint32_t i = start, lastSpace = UINT32_MAX;
        bool ended = false;
        for (; i < n; ++i) {
            const char32_t c = cps[i];
            if (IsBreak(c)) {
                push(start, i);
                start = i + 1;
                ended = true;
                break;
            }
            const float a = Advance(font, cps, i, start, px);
            if (IsSpace(c)) {
                lastSpace = i;
                pen += a;  // spaces may hang past the edge
                continue;
            }
            // With a limit of 50 and every character 10 wide, "abc defg" reaches 50 after the d;
            // the e would make 60, so the line ends at the space and the next starts at the d.
            // Requiring i > start leaves at least one character on a line, so even a zero width
            // makes progress.
            if (pen + a > limit && i > start) {
                // Break after the last space on the line, else inside the word.
                std::uint32_t breakAt = i, next = i;
                if (lastSpace != UINT32_MAX && lastSpace >= start) {
                    breakAt = lastSpace;
                    next = lastSpace + 1;
                } else {
                    // Fits rejects a size that cuts a word, so best fit goes smaller rather than
                    // split it.
                    out.brokeInsideWord = true;
                }
                push(start, breakAt);
                while (next < n && IsSpace(cps[next])) ++next;
                start = next;
                ended = true;
                break;
            }
            pen += a;
        }
        if (!ended) {
            push(start, n);
            break;
        }
        if (start == n && !IsBreak(cps[n - 1])) break;  // a wrap that consumed the rest
    }
    return widest;
}

void Place(Font& font, const TextLayoutParams& p, int px, TextLayoutResult& out) {
    const std::u32string& cps = out.codepoints;
    const FontMetrics m = font.MetricsAt(px);
    const float spacing = std::isfinite(p.lineSpacing) ? p.lineSpacing : 1.f;
    // A whole-pixel step, added to a rounded first baseline, keeps every baseline on a whole
    // pixel.
    const float lineStep = std::round(m.LineHeight() * spacing);
    const auto count = static_cast<float>(out.lines.size());
    // Spacing counts only between lines: three lines take two steps plus one ascent and descent.
    const float height = out.lines.empty() ? 0 : (count - 1) * lineStep + m.ascent + m.descent;
    out.contentHeight = height;

    // Relies on the anchor values running row by row, three to a row: 5 gives column 2 and row 1,
    // the right end of the middle row.
    const int a = static_cast<int>(p.alignment);
    const int column = a % 3, row = a / 3;
    float top = 0;
    // Text taller than the box makes top negative, so it spills equally above and below.
    if (row == 1) top = (p.height - height) * 0.5f;
    else if (row == 2) top = p.height - height;

    out.glyphs.clear();
    out.outlines.clear();
    float baseline = std::round(top + m.ascent);
    for (TextLine& line : out.lines) {
        float x = 0;
        if (column == 1) x = (p.width - line.width) * 0.5f;
        else if (column == 2) x = p.width - line.width;
        line.x = x;
        line.baseline = baseline;
        float pen = std::round(x);
        for (std::uint32_t i = line.first; i < line.end; ++i) {
            const char32_t c = cps[i];
            if (c == U'\r') continue;
            if (i > line.first) pen += font.Kerning(cps[i - 1], c, px);
            const char32_t drawn = c == U'\t' ? U' ' : c;
            const GlyphInfo& g = font.Glyph(drawn, px);
            // Only the drawn position is rounded. The pen keeps its fraction, so rounding errors
            // do not add up along the line.
            const float gx = std::round(pen);
            // A glyph without a page gets no quad but still moves the pen.
            if (g.page >= 0 && !IsSpace(c)) {
                GlyphQuad q;
                q.min = Vec2(gx + static_cast<float>(g.x0), baseline + static_cast<float>(g.y0));
                q.max = q.min + Vec2(static_cast<float>(g.width), static_cast<float>(g.height));
                q.uv0 = g.uv0;
                q.uv1 = g.uv1;
                q.page = g.page;
                out.glyphs.push_back(q);
                if (p.outlinePx > 0) {
                    const GlyphInfo& o = font.Glyph(drawn, px, p.outlinePx);
                    if (o.page >= 0) {
                        GlyphQuad oq;
                        oq.min = Vec2(gx + static_cast<float>(o.x0), baseline + static_cast<float>(o.y0));
                        oq.max = oq.min + Vec2(static_cast<float>(o.width), static_cast<float>(o.height));
                        oq.uv0 = o.uv0;
                        oq.uv1 = o.uv1;
                        oq.page = o.page;
                        out.outlines.push_back(oq);
                    }
                }
            }
            pen += g.advance;
        }
        baseline += lineStep;
    }
}

// Half a pixel of tolerance keeps fractional box sizes from rejecting text that practically fits.
bool Fits(const TextLayoutParams& p, const TextLayoutResult& r) {
    return r.contentHeight <= p.height + 0.5f && r.contentWidth <= p.width + 0.5f && !r.brokeInsideWord;
}

}  // namespace

// Bad input never stops decoding: it yields one replacement character and moves on a single byte,
// so the next valid character is still found. The bytes C0 80, an overlong zero, therefore give
// two replacements.
void DecodeUtf8(std::string_view s, std::u32string& out) {
    out.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        // A length of 0 means a stray continuation byte or an invalid lead. The bounds test must
        // come before the loop below, which reads len - 1 bytes ahead.
        if (len == 0 || i + static_cast<std::size_t>(len) > n) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
}

void LayoutText(const TextLayoutParams& p, TextLayoutResult& out) {
    DecodeUtf8(p.text, out.codepoints);
    out.glyphs.clear();
    out.outlines.clear();
    out.lines.clear();
    out.contentWidth = out.contentHeight = 0;
    out.fits = true;
    out.brokeInsideWord = false;
    const int maxPx = std::clamp(p.pixelSize, 1, FontLibrary::kMaxPixelSize);
    out.pixelSize = maxPx;
    // Without a usable font the result has no lines or glyphs, and fits stays true.
    if (!p.font || !p.font->Ok()) return;
    Font& font = *p.font;

    auto layoutAt = [&](int px) {
        out.pixelSize = px;
        out.contentWidth = BreakLines(font, p, px, out);
        Place(font, p, px, out);
        out.fits = Fits(p, out);
    };
    // Halving assumes that if a size fits, smaller ones do too. From 10 to 32 with 24 the largest
    // that fits, it tries 21, 27, 24 and 25.
    if (p.bestFit) {
        // The largest size that fits; the smallest allowed when none does.
        int lo = std::clamp(p.bestFitMinPixelSize, 1, maxPx), hi = maxPx, best = lo;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            layoutAt(mid);
            if (out.fits) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // The last trial need not be the best one: above, it ends on 25, so 24 is laid out again.
        if (out.pixelSize != best || !out.fits) layoutAt(best);
    } else {
        layoutAt(maxPx);
    }
    // Without wrapping only the height and an overlong line count against fitting.
    if (!p.wrap) out.fits = out.contentHeight <= p.height + 0.5f && out.contentWidth <= p.width + 0.5f;
}

}  // namespace engine
