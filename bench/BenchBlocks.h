#pragma once
// Buildings and trees in the blocks of a benchmark's grid of roads, so that a benchmark of
// rendering or physics has a city's worth of static geometry: plots of box buildings with
// window bands along the four sides of every block, each with its own box collider, and a
// row of trees along the sidewalks, one batched mesh a block.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "packages/traffic/MeshBatch.h"
#include "packages/traffic/RoadNetwork.h"

namespace bench {

// The blocks of the grid `n` was built from (under the network's object), laid out from
// `seed`.
inline void BuildBlocks(engine::Engine& e, traffic::RoadNetwork& n, int seed = 7) {
    using engine::Color;
    using engine::Vec3;
    using traffic::MeshBatch;
    if (n.gridColumns <= 0 || n.gridRows <= 0 || !n.nodes.empty()) return;
    engine::Entity* root = e.CreateObject("Blocks", &n.entity());
    const int gridColumns = n.gridColumns, gridRows = n.gridRows, gridLanes = n.gridLanes;
    const engine::Vec2 blockSize = n.blockSize;
    engine::Random rng(static_cast<std::uint64_t>(seed) * 2654435761u + 11);
    const Color palette[] = {{0.78f, 0.72f, 0.62f, 1}, {0.62f, 0.66f, 0.72f, 1}, {0.72f, 0.52f, 0.44f, 1},
                             {0.85f, 0.83f, 0.78f, 1}, {0.55f, 0.58f, 0.55f, 1}, {0.80f, 0.66f, 0.50f, 1},
                             {0.48f, 0.52f, 0.60f, 1}, {0.90f, 0.88f, 0.84f, 1}};
    const Vec3 origin = n.transform().position();
    const float hw = std::max(gridLanes, 1) * 3.5f;
    const float inset = hw + 3.f + 1.5f;  // road, sidewalk, a strip of ground
    for (int j = 0; j + 1 < gridRows; ++j)
        for (int i = 0; i + 1 < gridColumns; ++i) {
            const Vec3 lo = origin + Vec3(i * blockSize.x + inset, 0, j * blockSize.y + inset);
            const Vec3 hi = origin + Vec3((i + 1) * blockSize.x - inset, 0, (j + 1) * blockSize.y - inset);
            if (hi.x - lo.x < 6 || hi.z - lo.z < 6) continue;
            MeshBatch block;
            engine::Entity* blockObj = e.CreateObject("Block", root);
            // Buildings along the four sides, split into plots.
            const float depth = std::min({14.f, (hi.x - lo.x) * 0.45f, (hi.z - lo.z) * 0.45f});
            auto building = [&](Vec3 center, Vec3 size) {
                const Color c = palette[rng.Range(0, static_cast<int>(std::size(palette)))];
                block.Box(center + Vec3(0, size.y * 0.5f, 0), size, 0, c);
                block.Box(center + Vec3(0, size.y + 0.25f, 0), Vec3(size.x * 0.9f, 0.5f, size.z * 0.9f), 0,
                          Color{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1});
                // Window bands on the street faces.
                for (float fy = 3.f; fy < size.y - 1.5f; fy += 3.2f)
                    block.Box(center + Vec3(0, fy, 0), Vec3(size.x + 0.06f, 1.1f, size.z + 0.06f), 0,
                              Color{0.32f, 0.40f, 0.48f, 1});
                auto* col = e.CreateObject("Building", blockObj)->Add<engine::BoxShape>();
                col->transform().SetPosition(center + Vec3(0, size.y * 0.5f, 0));
                col->size = size;
            };
            auto row = [&](Vec3 start, Vec3 along, float length, Vec3 inward) {
                float t = 0;
                while (t < length - 4) {
                    const float w = std::min(rng.Range(9.f, 18.f), length - t);
                    const float h = rng.Range(7.f, 30.f);
                    const Vec3 c = start + along * (t + w * 0.5f) + inward * (depth * 0.5f);
                    const Vec3 size = glm::abs(along) * (w - 0.6f) + glm::abs(inward) * depth + Vec3(0, h, 0);
                    building(c, size);
                    t += w;
                }
            };
            const float w = hi.x - lo.x, dz = hi.z - lo.z;
            row(lo, Vec3(1, 0, 0), w, Vec3(0, 0, 1));
            row(Vec3(lo.x, 0, hi.z), Vec3(1, 0, 0), w, Vec3(0, 0, -1));
            if (dz - 2 * depth > 6) {
                row(Vec3(lo.x, 0, lo.z + depth), Vec3(0, 0, 1), dz - 2 * depth, Vec3(1, 0, 0));
                row(Vec3(hi.x, 0, lo.z + depth), Vec3(0, 0, 1), dz - 2 * depth, Vec3(-1, 0, 0));
            }
            // Trees along the sidewalks of the block.
            const float treeOff = hw + 3.f - 0.45f;
            const Vec3 n0 = origin + Vec3(i * blockSize.x, 0, j * blockSize.y);
            const Vec3 n1 = origin + Vec3((i + 1) * blockSize.x, 0, (j + 1) * blockSize.y);
            for (float x = n0.x + hw + 12; x < n1.x - hw - 8; x += 16)
                for (float zz : {n0.z + treeOff, n1.z - treeOff}) {
                    block.Cylinder(Vec3(x, 1.1f, zz), 0.28f, 2.2f, Color{0.36f, 0.26f, 0.18f, 1});
                    block.Sphere(Vec3(x, 3.2f, zz), Vec3(2.6f, 2.4f, 2.6f), Color{0.24f, 0.46f, 0.22f, 1});
                }
            for (float z = n0.z + hw + 12; z < n1.z - hw - 8; z += 16)
                for (float xx : {n0.x + treeOff, n1.x - treeOff}) {
                    block.Cylinder(Vec3(xx, 1.1f, z), 0.28f, 2.2f, Color{0.36f, 0.26f, 0.18f, 1});
                    block.Sphere(Vec3(xx, 3.2f, z), Vec3(2.6f, 2.4f, 2.6f), Color{0.26f, 0.48f, 0.22f, 1});
                }
            if (!block.Empty()) {
                auto* mr = blockObj->Add<engine::MeshDrawer>();
                mr->SetCustomMesh(block.Finish());
            }
        }
}

}  // namespace bench
