/*
 * Draws the overlay's triangles into an image on the CPU, blending each over what is already
 * there. Batches and triangles are drawn in list order, so later ones end up on top. For each
 * pixel centre, edge functions decide coverage and also give the weights that blend vertex colours
 * and texture positions.
 */
#include "engine/ui/OverlayRaster.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Image.h"

namespace engine {
namespace {

Vec4 Sample(const Image& img, Vec2 uv) {
    // Texel centres lie at half positions, hence the 0.5: in a texture 4 wide, u = 0.5 gives 1.5,
    // an even mix of texels 1 and 2. Neighbours outside the image are clamped to its border.
    const float fx = uv.x * static_cast<float>(img.width) - 0.5f;
    const float fy = uv.y * static_cast<float>(img.height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, img.width - 1);
        y = std::clamp(y, 0, img.height - 1);
        const std::uint8_t* p = img.Pixel(x, y);
        return Vec4(p[0], p[1], p[2], p[3]) / 255.f;
    };
    const Vec4 top = glm::mix(texel(x0, y0), texel(x0 + 1, y0), tx);
    const Vec4 bottom = glm::mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx);
    return glm::mix(top, bottom, ty);
}

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line p lies,
// and zero means on it.
float Edge(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Of two triangles sharing an edge exactly one owns the pixels on it.
bool OwnsTies(Vec2 a, Vec2 b) {
    // Once both triangles have the same winding they run along their shared edge in opposite
    // directions, so this holds for just one of them. Without it, translucent shapes would show a
    // seam blended twice.
    const Vec2 d = b - a;
    return d.y > 0 || (d.y == 0 && d.x > 0);
}

}  // namespace

void RasterizeOverlay(const OverlayList& list, Image& target) {
    if (target.width <= 0 || target.height <= 0) return;
    for (const OverlayBatch& batch : list.batches) {
        const Image* tex = batch.texture;
        // A texture whose size and pixel data disagree is ignored, and the batch is drawn in its
        // vertex colours.
        if (tex && (tex->width <= 0 || tex->height <= 0 || tex->rgba.size() != static_cast<std::size_t>(tex->width) * tex->height * 4))
            tex = nullptr;
        const std::size_t end = std::min<std::size_t>(list.indices.size(), std::size_t{batch.firstIndex} + batch.indexCount);
        for (std::size_t i = batch.firstIndex; i + 3 <= end; i += 3) {
            const std::uint32_t ia = list.indices[i], ib = list.indices[i + 1], ic = list.indices[i + 2];
            if (ia >= list.vertices.size() || ib >= list.vertices.size() || ic >= list.vertices.size()) continue;
            const OverlayVertex* v[3] = {&list.vertices[ia], &list.vertices[ib], &list.vertices[ic]};
            float area = Edge(v[0]->position, v[1]->position, v[2]->position);
            if (area == 0 || !std::isfinite(area)) continue;
            // Swapping two corners gives every triangle positive area, so the inside test needs
            // only one sign.
            if (area < 0) {
                std::swap(v[1], v[2]);
                area = -area;
            }
            const Vec2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;
            const int minX = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
            const int maxX = std::min(target.width - 1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
            const int minY = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
            const int maxY = std::min(target.height - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
            for (int y = minY; y <= maxY; ++y)
                for (int x = minX; x <= maxX; ++x) {
                    const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    const float w0 = Edge(p1, p2, p), w1 = Edge(p2, p0, p), w2 = Edge(p0, p1, p);
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    if ((w0 == 0 && !OwnsTies(p1, p2)) || (w1 == 0 && !OwnsTies(p2, p0)) || (w2 == 0 && !OwnsTies(p0, p1)))
                        continue;
                    // Each weight belongs to the corner opposite its edge, and together they add
                    // up to 1.
                    const float b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
                    const Color& c0 = v[0]->color;
                    const Color& c1 = v[1]->color;
                    const Color& c2 = v[2]->color;
                    Vec4 col(c0.r * b0 + c1.r * b1 + c2.r * b2, c0.g * b0 + c1.g * b1 + c2.g * b2,
                             c0.b * b0 + c1.b * b1 + c2.b * b2, c0.a * b0 + c1.a * b1 + c2.a * b2);
                    if (tex) col *= Sample(*tex, v[0]->uv * b0 + v[1]->uv * b1 + v[2]->uv * b2);
                    col = glm::clamp(col, Vec4(0), Vec4(1));
                    std::uint8_t* d = target.Pixel(x, y);
                    // Colour is not premultiplied, so it is scaled by alpha here: white at 0.5
                    // over black gives 127.5, rounded to 128.
                    const float a = col.a;
                    for (int k = 0; k < 3; ++k)
                        d[k] = static_cast<std::uint8_t>(std::lround((col[k] * a + (d[k] / 255.f) * (1 - a)) * 255.f));
                    d[3] = static_cast<std::uint8_t>(std::lround((a + (d[3] / 255.f) * (1 - a)) * 255.f));
                }
        }
    }
}

}  // namespace engine
