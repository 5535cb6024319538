#pragma once
// A large merged mesh (a district's street furniture, its outskirts) cut into pieces the
// renderer can leave out one by one: by ground cell, so what lies outside the view or the
// shadow's reach is not drawn, and with the small parts of each cell (lamps, posts,
// bollards, benches) in a piece of their own, so they can be dropped by distance.
#include <cstdint>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

struct MeshChunk {
    std::uint32_t firstIndex = 0;  // into the reordered index list
    std::uint32_t indexCount = 0;
    Vec3 center{0, 0, 0};  // bounding sphere, in the mesh's own space
    float radius = 0;
    bool smallProps = false;  // only parts of at most kSmallPropRadius (or thin posts)
};

// Meshes at least this large (bounding radius, metres) are worth cutting.
constexpr float kChunkedMeshRadius = 40.f;
// The side of a ground cell, metres.
constexpr float kChunkCell = 48.f;

// Reorders `indices` so that each piece's triangles follow each other and returns the
// pieces, which together hold every triangle exactly once. A part is the set of
// triangles joined through shared corners (at equal positions); a part lies in the cell of
// its middle, so no part is ever cut in two.
std::vector<MeshChunk> CutIntoChunks(const std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
                                     float cell = kChunkCell);

}  // namespace engine
