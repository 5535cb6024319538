/*
 * Turns code points into glyph bitmaps packed in shared atlas pages, and answers metrics and
 * kerning from the same loaded face. On a cache miss Font::Glyph rasterises with stb_truetype,
 * grows the bitmap if an outline is asked for, takes room from Allocate and copies the coverage
 * into the page's alpha. Cached glyphs hold page numbers and uvs, so glyph caches and pages must
 * be dropped together, as Trim does. Nothing here locks the caches or pages.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Image.h"

// The one place the font rasteriser is compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFaceFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
constexpr int kPadding = 1;  // empty texels between glyphs, so filtering never bleeds

// Code point in bits 0 to 20, pixel size from bit 21, outline from bit 40. Glyph clamps the size
// to 300 first, which needs 9 of the 19 bits between, so the fields cannot overlap.
std::uint64_t GlyphKey(char32_t cp, int px, int outline) {
    return static_cast<std::uint64_t>(cp & 0x1FFFFF) | (static_cast<std::uint64_t>(px) << 21) |
           (static_cast<std::uint64_t>(outline) << 40);
}

// Grows coverage by `r` pixels with a soft edge: the outline under a glyph.
void Dilate(const std::vector<unsigned char>& src, int w, int h, int r, std::vector<unsigned char>& dst) {
    const int ow = w + 2 * r, oh = h + 2 * r;
    dst.assign(static_cast<std::size_t>(ow) * oh, 0);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            float best = 0;
            for (int dy = -r - 1; dy <= r + 1; ++dy) {
                const int sy = y - r + dy;
                if (sy < 0 || sy >= h) continue;
                for (int dx = -r - 1; dx <= r + 1; ++dx) {
                    const int sx = x - r + dx;
                    if (sx < 0 || sx >= w) continue;
                    // Full weight up to distance r, then a one-pixel ramp: with r = 2, an offset
                    // of (2, 0) weighs 1, (2, 1) about 0.76 and (3, 0) nothing. Taking the maximum
                    // rather than a sum keeps the result within 255.
                    const float weight = std::clamp(static_cast<float>(r) + 1.f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.f, 1.f);
                    best = std::max(best, weight * src[static_cast<std::size_t>(sy) * w + sx]);
                }
            }
            dst[static_cast<std::size_t>(y) * ow + x] = static_cast<unsigned char>(std::lround(best));
        }
}

}  // namespace

// info points into data, so the bytes must stay in place while the face is in use.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
    float unitsAscent = 0, unitsDescent = 0, unitsGap = 0;
};

Font::Font(FontLibrary& library, std::string file) : library_(library), file_(std::move(file)), impl_(std::make_unique<Impl>()) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        Log::Error("UI font " + file_ + ": cannot be read; text will not be drawn (install fonts-dejavu-core)");
        return;
    }
    impl_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = impl_->data.size() > 12 ? stbtt_GetFontOffsetForIndex(impl_->data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->data.data(), offset)) {
        Log::Error("UI font " + file_ + ": not a TrueType font; text will not be drawn");
        impl_->data.clear();
        return;
    }
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    impl_->unitsAscent = static_cast<float>(a);
    // The font stores its descent as a negative number; FontMetrics wants it positive.
    impl_->unitsDescent = static_cast<float>(-d);
    impl_->unitsGap = static_cast<float>(g);
    impl_->ok = true;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

bool Font::Ok() const { return impl_->ok; }

FontMetrics Font::MetricsAt(int pixelSize) const {
    if (!impl_->ok) return {};
    const float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixelSize));
    return {impl_->unitsAscent * s, impl_->unitsDescent * s, impl_->unitsGap * s};
}

// Cached per code point, whatever the size. Both callers check ok first, since info is unset for a
// face that failed to load. A code point the font lacks gets index 0, the missing-glyph shape.
int Font::GlyphIndex(char32_t cp) {
    if (auto it = glyphIndex_.find(cp); it != glyphIndex_.end()) return it->second;
    const int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    glyphIndex_.emplace(cp, g);
    return g;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    if (!impl_->ok) return 0;
    const float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixelSize));
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, GlyphIndex(left), GlyphIndex(right))) * s;
}

// The returned reference survives later insertions, because unordered_map does not move its
// elements when it rehashes, but Trim ends it.
const GlyphInfo& Font::Glyph(char32_t cp, int pixelSize, int outlinePx) {
    pixelSize = std::clamp(pixelSize, 1, FontLibrary::kMaxPixelSize);
    outlinePx = std::clamp(outlinePx, 0, FontLibrary::kMaxOutlinePx);
    const std::uint64_t key = GlyphKey(cp, pixelSize, outlinePx);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    GlyphInfo g;
    if (!impl_->ok) return glyphs_.emplace(key, g).first->second;

    const int index = GlyphIndex(cp);
    const float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(pixelSize));
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * s;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, index, s, s, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // Spaces skip this block: only their advance is set, and page stays -1.
    if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&impl_->info, index)) {
        std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * h, 0);
        stbtt_MakeGlyphBitmap(&impl_->info, bitmap.data(), w, h, w, s, s, index);
        int bw = w, bh = h;
        if (outlinePx > 0) {
            std::vector<unsigned char> grown;
            Dilate(bitmap, w, h, outlinePx, grown);
            bitmap.swap(grown);
            bw += 2 * outlinePx;
            bh += 2 * outlinePx;
            // The bitmap grew on every side, so its corner moves up and left by the outline width.
            // The advance stays as it was, so outline and glyph share a pen position.
            x0 -= outlinePx;
            y0 -= outlinePx;
        }
        int page = 0, px = 0, py = 0;
        // A bitmap too big for a page is cached with its advance but nothing to draw.
        if (library_.Allocate(bw, bh, page, px, py)) {
            Image& img = *library_.pages_[static_cast<std::size_t>(page)].image;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    std::uint8_t* p = img.Pixel(px + x, py + y);
                    p[0] = p[1] = p[2] = 255;
                    p[3] = bitmap[static_cast<std::size_t>(y) * bw + x];
                }
            ++img.version;
            const float inv = 1.f / static_cast<float>(FontLibrary::kPageSize);
            g.x0 = x0;
            g.y0 = y0;
            g.width = bw;
            g.height = bh;
            g.uv0 = Vec2(static_cast<float>(px), static_cast<float>(py)) * inv;
            g.uv1 = Vec2(static_cast<float>(px + bw), static_cast<float>(py + bh)) * inv;
            g.page = page;
            ++library_.rasterised_;
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// ---- library -----------------------------------------------------------------------------

FontLibrary& FontLibrary::Get() {
    static FontLibrary library;
    return library;
}

// The system path is returned unchecked; if the file is missing there too, the Font constructor
// logs it.
std::string FontLibrary::Locate(const std::string& fileName) {
    std::error_code ec;
    if (Engine* e = Engine::Current()) {
        const auto own = e->ContentDir() / "fonts" / fileName;
        if (std::filesystem::is_regular_file(own, ec)) return own.string();
    }
    return std::string(kSystemFontDir) + fileName;
}

// Loaded on first use and kept through Trim, so a face that failed to load is not tried again.
Font& FontLibrary::Face(bool bold) {
    auto& slot = faces_[bold ? 1 : 0];
    if (!slot) slot.reset(new Font(*this, Locate(kFaceFiles[bold ? 1 : 0])));
    return *slot;
}

// Four pages stay, a fifth drops them all. Glyph references and Page pointers taken earlier dangle
// after that, and the new generation tells layouts so. Faces and their glyph indices do not depend
// on pages and are kept.
void FontLibrary::Trim() {
    if (pages_.size() <= static_cast<std::size_t>(kMaxPages)) return;
    for (auto& face : faces_)
        if (face) face->glyphs_.clear();
    pages_.clear();
    ++generation_;
}

const Image* FontLibrary::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)].image.get() : nullptr;
}

bool FontLibrary::Allocate(int w, int h, int& page, int& x, int& y) {
    const int pw = w + kPadding, ph = h + kPadding;
    if (pw > kPageSize || ph > kPageSize) return false;
    // Shelves: rows of glyphs of similar height; a glyph takes the first shelf it fits.
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        // A shelf must be high enough but at most a third higher than the glyph, which bounds the
        // wasted rows: a shelf of 40 takes padded heights 30 to 40, while 29 is passed over (29 *
        // 4 = 116 < 120).
        PageState& s = pages_[p];
        for (Shelf& shelf : s.shelves)
            if (ph <= shelf.height && ph * 4 >= shelf.height * 3 && shelf.x + pw <= kPageSize) {
                page = static_cast<int>(p);
                x = shelf.x;
                y = shelf.y;
                shelf.x += pw;
                return true;
            }
        if (s.nextY + ph <= kPageSize) {
            s.shelves.push_back({s.nextY, ph, pw});
            page = static_cast<int>(p);
            x = 0;
            y = s.nextY;
            s.nextY += ph;
            return true;
        }
    }
    // The page cap is not applied here, so a frame in progress can go past it without losing
    // glyphs already placed.
    PageState s;
    s.image = std::make_unique<Image>(kPageSize, kPageSize);
    s.image->name = "ui-font-atlas-" + std::to_string(pages_.size());
    // Transparent white, so filtering at glyph edges fades to the text's colour, not black.
    for (std::size_t i = 0; i < s.image->rgba.size(); i += 4) s.image->rgba[i] = s.image->rgba[i + 1] = s.image->rgba[i + 2] = 255;
    s.shelves.push_back({0, ph, pw});
    s.nextY = ph;
    // Growing pages_ moves the PageStates but not the Images, which sit behind unique_ptr, so
    // pointers from Page stay valid until Trim.
    pages_.push_back(std::move(s));
    page = static_cast<int>(pages_.size() - 1);
    x = 0;
    y = 0;
    return true;
}

}  // namespace engine
