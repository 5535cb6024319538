#pragma once
// 2D drawing over the 3D scene, in pixels with the origin at the top-left of the screen.
// The UI layer fills an overlay list every rendered frame; the renderer draws the lists
// after the scene, in the order they were given.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Image;

struct OverlayVertex {
    Vec2 position;  // pixels
    Vec2 uv;        // into the batch's texture; any value when the batch has none
    Color color;    // multiplies the texture (straight alpha)
};

struct OverlayBatch {
    const Image* texture = nullptr;  // null: plain colour
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct OverlayList {
    std::vector<OverlayVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<OverlayBatch> batches;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

// Called once per rendered frame with the screen size in pixels.
using OverlayProvider = std::function<void(OverlayList& out, int screenWidth, int screenHeight)>;

}  // namespace engine
