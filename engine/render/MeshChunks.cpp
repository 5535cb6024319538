#include "engine/render/MeshChunks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "engine/render/RenderQuality.h"

namespace engine {

namespace {

struct Parts {
    std::vector<std::uint32_t> parent;
    explicit Parts(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    std::uint32_t Root(std::uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Root(a), b = Root(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

// Corners at the same place (to a millimetre) are one corner: faces of a box have their
// own vertices for their normals, yet belong to one part.
std::int64_t PlaceKey(const Vec3& p) {
    const auto q = [](float v) { return static_cast<std::int64_t>(std::llround(static_cast<double>(v) * 1000.0)) & 0x1FFFFF; };
    return (q(p.x) << 42) | (q(p.y) << 21) | q(p.z);
}

}  // namespace

std::vector<MeshChunk> CutIntoChunks(const std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices, float cell) {
    const std::size_t triangles = indices.size() / 3;
    std::vector<MeshChunk> chunks;
    if (triangles == 0 || vertices.empty() || cell <= 0) return chunks;
    for (std::uint32_t i : indices)
        if (i >= vertices.size()) return chunks;  // a broken list is drawn as it is, whole

    // Parts: corners welded by place, then joined along each triangle.
    Parts parts(vertices.size());
    std::unordered_map<std::int64_t, std::uint32_t> first;
    first.reserve(vertices.size());
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        auto [it, fresh] = first.emplace(PlaceKey(vertices[v].position), v);
        if (!fresh) parts.Join(v, it->second);
    }
    for (std::size_t t = 0; t < triangles; ++t) {
        parts.Join(indices[3 * t], indices[3 * t + 1]);
        parts.Join(indices[3 * t], indices[3 * t + 2]);
    }

    // Each part's box.
    struct Box {
        Vec3 lo{1e30f}, hi{-1e30f};
    };
    std::unordered_map<std::uint32_t, Box> boxes;
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        Box& b = boxes[parts.Root(v)];
        b.lo = glm::min(b.lo, vertices[v].position);
        b.hi = glm::max(b.hi, vertices[v].position);
    }

    // A piece per (cell, small or not); triangles sorted into them, in their old order.
    using Key = std::tuple<int, int, bool>;
    std::map<Key, std::vector<std::uint32_t>> pieces;
    std::map<Key, Box> pieceBoxes;
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t root = parts.Root(indices[3 * t]);
        const Box& b = boxes[root];
        const Vec3 size = b.hi - b.lo, mid = (b.lo + b.hi) * 0.5f;
        float e[3] = {size.x, size.y, size.z};
        std::sort(e, e + 3);
        // Small: a thing within a small sphere, or a thin post or pole (two narrow sides).
        const bool small = glm::length(size) * 0.5f <= kSmallPropRadius || (e[1] <= 0.5f && e[2] <= 8.f);
        const Key key{static_cast<int>(std::floor(mid.x / cell)), static_cast<int>(std::floor(mid.z / cell)), small};
        auto& list = pieces[key];
        list.insert(list.end(), indices.begin() + static_cast<std::ptrdiff_t>(3 * t),
                    indices.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
        Box& pb = pieceBoxes[key];
        pb.lo = glm::min(pb.lo, b.lo);
        pb.hi = glm::max(pb.hi, b.hi);
    }
    indices.clear();
    for (auto& [key, list] : pieces) {
        MeshChunk c;
        c.firstIndex = static_cast<std::uint32_t>(indices.size());
        c.indexCount = static_cast<std::uint32_t>(list.size());
        const Box& b = pieceBoxes[key];
        c.center = (b.lo + b.hi) * 0.5f;
        c.radius = glm::length(b.hi - b.lo) * 0.5f;
        c.smallProps = std::get<2>(key);
        indices.insert(indices.end(), list.begin(), list.end());
        chunks.push_back(c);
    }
    return chunks;
}

}  // namespace engine
