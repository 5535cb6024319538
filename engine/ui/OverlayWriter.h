#pragma once
// Appends UI shapes to an overlay list: plain and textured quads, rounded rectangles with a
// one-pixel soft edge (procedural, so buttons look finished without art), radial fills as a
// fan from the centre, and nine-slice sprites. Consecutive triangles with the same texture
// share a batch. Scratch buffers live in the writer, so a long-lived writer does not
// allocate once the shapes of a screen have been seen.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Overlay.h"
#include "engine/ui/UiTypes.h"

namespace engine {

struct Image;

// How texture coordinates spread over a shape: `frame` maps to uv0..uv1 (so a fill that
// covers part of an image shows that part of its sprite).
struct UvFrame {
    ScreenRect frame;
    Vec2 uv0{0, 0}, uv1{1, 1};
    Vec2 At(Vec2 p) const {
        const float tx = frame.width != 0 ? (p.x - frame.x) / frame.width : 0;
        const float ty = frame.height != 0 ? (p.y - frame.y) / frame.height : 0;
        return {uv0.x + tx * (uv1.x - uv0.x), uv0.y + ty * (uv1.y - uv0.y)};
    }
};

class OverlayWriter {
public:
    void Begin(OverlayList& out) { out_ = &out; texture_ = nullptr; }
    OverlayList* List() const { return out_; }

    void SetTexture(const Image* texture) { texture_ = texture; }
    std::uint32_t Vertex(Vec2 position, Vec2 uv, const Color& color) {
        out_->vertices.push_back({position, uv, color});
        return static_cast<std::uint32_t>(out_->vertices.size() - 1);
    }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        auto& batches = out_->batches;
        const auto at = static_cast<std::uint32_t>(out_->indices.size());
        if (batches.empty() || batches.back().texture != texture_ || batches.back().firstIndex + batches.back().indexCount != at)
            batches.push_back({texture_, at, 0});
        out_->indices.insert(out_->indices.end(), {a, b, c});
        batches.back().indexCount += 3;
    }

    void Quad(const ScreenRect& r, Vec2 uv0, Vec2 uv1, const Color& color);
    void Quad(const ScreenRect& r, const UvFrame& uv, const Color& color);
    // Corner radius in pixels (clamped to half the shorter side); below half a pixel a quad.
    void RoundedRect(const ScreenRect& r, float radius, const UvFrame& uv, const Color& color);
    // A pie of `fill` (0..1) of the rectangle, starting at `origin`, clockwise or not. With
    // a corner radius the pie is cut from the rounded rectangle. 0 draws nothing; 1 draws
    // the whole shape.
    void RadialFill(const ScreenRect& r, float fill, FillOrigin origin, bool clockwise, float radius, const UvFrame& uv,
                    const Color& color);
    // Borders in pixels on screen (left, top, right, bottom) and as uv fractions of the sprite.
    void NineSlice(const ScreenRect& r, const std::array<float, 4>& borderPx, const std::array<float, 4>& borderUv,
                   const Color& color);

    // Segments of each rounded corner for a radius in pixels (the arc stays within a
    // quarter of a pixel of the true circle).
    static int CornerSegments(float radius);

private:
    // Room for n more vertices (written by the caller); `first` gets the index of the first.
    OverlayVertex* AddVertices(std::size_t n, std::uint32_t& first) {
        auto& v = out_->vertices;
        first = static_cast<std::uint32_t>(v.size());
        v.resize(v.size() + n);
        return v.data() + first;
    }
    // Room for n more triangles in the current texture's batch.
    std::uint32_t* AddTriangles(std::size_t n) {
        auto& batches = out_->batches;
        auto& ix = out_->indices;
        const auto at = static_cast<std::uint32_t>(ix.size());
        if (batches.empty() || batches.back().texture != texture_ || batches.back().firstIndex + batches.back().indexCount != at)
            batches.push_back({texture_, at, 0});
        batches.back().indexCount += static_cast<std::uint32_t>(3 * n);
        ix.resize(ix.size() + 3 * n);
        return ix.data() + at;
    }

    OverlayList* out_ = nullptr;
    const Image* texture_ = nullptr;
    std::vector<Vec2> ring_;    // scratch: perimeter points
    std::vector<Vec2> normal_;  // scratch: their outward directions
};

}  // namespace engine
