#pragma once
// Fonts for UI text: DejaVu Sans and DejaVu Sans Bold, rasterised on demand at the exact
// pixel size a label needs (so text stays crisp at every canvas scale) into shared atlas
// pages. A page is an Image the renderer uploads; a new glyph bumps its page's version.
// Every new canvas scale (a window resize) brings new pixel sizes, so the pages are capped:
// once they overflow, the next frame starts them afresh (Trim, at the start of a frame, so
// the overlay batches of a frame always point at live pages) and the labels lay themselves
// out again from the new generation. Fonts are looked up in the content folder's fonts/
// first, then in the system's DejaVu folder.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Image;

struct GlyphInfo {
    float advance = 0;       // pixels to the next pen position
    int x0 = 0, y0 = 0;      // top-left of the bitmap from the pen on the baseline (y down)
    int width = 0, height = 0;
    Vec2 uv0{0, 0}, uv1{0, 0};
    int page = -1;           // -1: nothing to draw (a space, or no font)
};

struct FontMetrics {
    float ascent = 0;   // pixels above the baseline
    float descent = 0;  // pixels below it (positive)
    float lineGap = 0;
    float LineHeight() const { return ascent + descent + lineGap; }
};

class FontLibrary;

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Ok() const;
    const std::string& File() const { return file_; }
    FontMetrics MetricsAt(int pixelSize) const;
    // The glyph of a code point at a pixel size (em height); with outlinePx > 0 the glyph
    // dilated by that many pixels, for outlines drawn under the text.
    const GlyphInfo& Glyph(char32_t codepoint, int pixelSize, int outlinePx = 0);
    float Kerning(char32_t left, char32_t right, int pixelSize);

private:
    friend class FontLibrary;
    Font(FontLibrary& library, std::string file);
    int GlyphIndex(char32_t codepoint);

    struct Impl;
    FontLibrary& library_;
    std::string file_;
    std::unique_ptr<Impl> impl_;
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs_;
    std::unordered_map<char32_t, int> glyphIndex_;
};

class FontLibrary {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPixelSize = 300;  // larger labels are drawn at this size
    static constexpr int kMaxOutlinePx = 8;    // thicker outlines are drawn this thick
    // Pages kept from frame to frame (4 MiB each, and as much again on the graphics side).
    static constexpr int kMaxPages = 4;

    static FontLibrary& Get();
    Font& Face(bool bold);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    const Image* Page(int index) const;
    // Glyph bitmaps made so far (a cache that stops growing once a screen's text is known).
    std::size_t RasterisedGlyphs() const { return rasterised_; }
    // Bumped each time the pages start afresh: layouts made before it are stale.
    std::uint64_t Generation() const { return generation_; }
    // At the start of a frame: pages that overflowed the cap start afresh (glyph caches too).
    void Trim();

private:
    friend class Font;
    FontLibrary() = default;
    // Finds room for a w x h bitmap; writes its page and top-left corner.
    bool Allocate(int w, int h, int& page, int& x, int& y);
    static std::string Locate(const std::string& fileName);

    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct PageState {
        std::unique_ptr<Image> image;
        std::vector<Shelf> shelves;
        int nextY = 0;
    };
    std::vector<PageState> pages_;
    std::unique_ptr<Font> faces_[2];
    std::size_t rasterised_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace engine
