#include "game/city/DistrictBuilder.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/render/MeshDrawer.h"
#include "game/city/BlockBuilder.h"
#include "game/city/CityProps.h"

namespace game {

void DistrictBuilder::BuildDistricts() {
    const engine::Random saved = k_.rng;
    for (const CityDistrict& d : k_.desc.districts) {
        k_.rng = engine::Random(static_cast<std::uint64_t>(d.seed) * 2654435761u + 29);
        BuildDistrict(d);
    }
    k_.rng = saved;
}

void DistrictBuilder::BuildDistrict(const CityDistrict& d) {
    BlockBuilder blocks(k_, props_);
    // The whole district's solids are one static collider: a few big shapes keep the
    // physics world's broad phase small and the memory in a few large pieces.
    Piece solids;
    for (int r = d.fromRow; r < d.toRow; ++r)
        for (int c = d.fromColumn; c < d.toColumn; ++c) {
            const Vec2 lo = k_.InnerLo(c, r), hi = k_.InnerHi(c, r);
            CityBlock b;
            b.column = c, b.row = r;
            b.height = d.height;
            b.path = d.path;
            b.kind = d.kind;
            for (const CityBlock& o : d.blocks)
                if (o.column == c && o.row == r) b.kind = o.kind;
            engine::Entity* piece = nullptr;
            const std::string name = "Block" + std::to_string(c) + "_" + std::to_string(r);
            if (b.kind == "houses" || b.kind == "warehouses") {
                Piece p;
                if (b.kind == "houses") Houses(p, d, c, r, lo, hi);
                else Warehouses(p, d, lo, hi);
                solids.solid.Append(std::move(p.solid));
                piece = k_.Finish(p, name);
            } else if (b.kind == "waterfront") {
                // Low sheds round a yard of stacked cargo.
                b.kind = "buildings";
                b.alley = (c + r) % 2 ? "ew" : "ns";
                Piece p;
                piece = blocks.BuildBlock(b, &solids.solid);
                Cargo(p, lo + Vec2(20), hi - Vec2(20), 6);
                solids.solid.Append(std::move(p.solid));
                // The cargo joins the block's own look: one draw call for the block.
                auto* mr = piece ? piece->Get<engine::MeshDrawer>() : nullptr;
                if (mr && mr->CustomMesh() && !p.look.Empty()) {
                    traffic::MeshBatch both;
                    both.Add(*mr->CustomMesh(), Vec3(0), Vec3(1), 0, Color{1, 1, 1, 1});
                    both.Add(*p.look.Finish(), Vec3(0), Vec3(1), 0, Color{1, 1, 1, 1});
                    mr->SetCustomMesh(both.Finish());
                } else {
                    k_.CullByDistance(k_.Finish(p, name + ".Cargo"), lo, hi);
                }
            } else {
                if (b.kind == "towers") {
                    b.kind = "buildings";
                    b.alley = (c + r) % 3 == 0 ? "ns" : (c + r) % 3 == 1 ? "ew" : "none";
                }
                b.trees = 36;
                b.pond = (c + r) % 2 == 0;
                b.bays = 20;
                piece = blocks.BuildBlock(b, &solids.solid);
            }
            k_.CullByDistance(piece, lo, hi);
        }
    k_.Finish(solids, d.name + ".Solids");
}

// Houses of one or two floors, each in its garden, facing the streets round the block;
// a block with a dead-end lane keeps its middle open for it and lines it with houses too.
void DistrictBuilder::Houses(Piece& p, const CityDistrict& d, int c, int r, Vec2 lo, Vec2 hi) {
    k_.Slab(p, lo, hi, Hex(0x6f9d4f));
    const bool deadEnd =
        std::find(k_.deadEndBlocks.begin(), k_.deadEndBlocks.end(), std::make_pair(c, r)) != k_.deadEndBlocks.end();
    const float mid = (c + 0.5f) * k_.desc.block.x;
    const float laneEnd = r * k_.desc.block.y + k_.desc.block.y * 0.55f;
    // The dead-end lane's carriageway and sidewalks, and room to turn at its end.
    const float laneHalf = k_.desc.laneWidth + k_.desc.sidewalk + 1.5f;
    auto inLane = [&](Vec2 a, Vec2 b) {
        return deadEnd && CityKit::Overlaps(a, b, Vec2(mid - laneHalf, lo.y - 1), Vec2(mid + laneHalf, laneEnd + 14));
    };
    const float setback = 4.5f, depth = 9.f;
    auto row = [&](Vec2 a, Vec2 along, float length, Vec2 inward) {
        float t = 2;
        while (t < length - 9) {
            const float w = k_.rng.Range(8.f, 12.f);
            if (t + w > length - 2) break;
            const Vec2 p0 = a + along * t + inward * setback, p1 = a + along * (t + w) + inward * (setback + depth);
            const Vec2 blo = glm::min(p0, p1), bhi = glm::max(p0, p1);
            if (!inLane(blo - Vec2(1), bhi + Vec2(1))) {
                const float h = k_.rng.Range(d.height.x, d.height.y);
                props_.Building(p, blo, bhi, h, k_.Facade(), k_.rng.Range(0, 3) ? "stepped" : "plain",
                                Vec3(-inward.x, 0, -inward.y), false);
                // A tree in the front garden.
                const Vec2 g = a + along * (t + w * 0.5f) + inward * (setback * 0.5f);
                if (k_.rng.Range(0, 2) == 0) props_.Tree(p, Vec3(g.x, 0, g.y), 0.8f);
            }
            t += w + k_.rng.Range(3.f, 6.f);
        }
    };
    const float w = hi.x - lo.x, dz = hi.y - lo.y;
    const float side = setback + depth + 3;
    row(lo, {1, 0}, w, {0, 1});
    row({lo.x, hi.y}, {1, 0}, w, {0, -1});
    row({lo.x, lo.y + side}, {0, 1}, dz - 2 * side, {1, 0});
    row({hi.x, lo.y + side}, {0, 1}, dz - 2 * side, {-1, 0});
    if (deadEnd) {
        // Houses along both sides of the lane, and a turning circle at its end.
        const float laneLen = laneEnd - lo.y;
        row({mid - laneHalf + 0.5f, lo.y + side}, {0, 1}, laneLen - side - 2, {-1, 0});
        row({mid + laneHalf - 0.5f, lo.y + side}, {0, 1}, laneLen - side - 2, {1, 0});
        p.look.Cylinder(Vec3(mid, 0.02f, laneEnd), 9.f, 0.04f, Hex(0x55585c));
    }
    // Hedges between the gardens and the back yards.
    const Vec2 c0 = lo + Vec2(side + 1), c1 = hi - Vec2(side + 1);
    if (c1.x > c0.x + 4 && c1.y > c0.y + 4 && !inLane(c0, c1)) {
        for (int k = 0; k < 4; ++k)
            props_.Tree(p, Vec3(k_.rng.Range(c0.x, c1.x), 0, k_.rng.Range(c0.y, c1.y)), k_.rng.Range(0.8f, 1.2f));
    }
}

// One or two big low sheds in a concrete yard, with cargo stacked in the rest.
void DistrictBuilder::Warehouses(Piece& p, const CityDistrict& d, Vec2 lo, Vec2 hi) {
    k_.Slab(p, lo, hi, Hex(0x9a978f));
    const float w = hi.x - lo.x, dz = hi.y - lo.y;
    const bool two = k_.rng.Range(0, 2) == 0;
    const float split = dz * k_.rng.Range(0.45f, 0.6f);
    const Color walls[] = {Hex(0xa4a7a8), Hex(0x8f6a52), Hex(0x6f7f8c), Hex(0xb9ae96)};
    auto shed = [&](Vec2 a, Vec2 b) {
        const float h = k_.rng.Range(d.height.x, d.height.y);
        const Color col = walls[k_.rng.Range(0, 4)];
        const Vec2 m = (a + b) * 0.5f, s = b - a;
        k_.Solid(p, Vec3(m.x, h * 0.5f, m.y), Vec3(s.x, h, s.y), 0, col);
        p.far.Box(Vec3(m.x, h * 0.5f, m.y), Vec3(s.x, h, s.y), 0, col);
        // A shallow roof ridge and loading doors along the yard side.
        p.look.Box(Vec3(m.x, h + 0.4f, m.y), Vec3(s.x - 1, 0.8f, s.y * 0.5f), 0, Shade(col, 0.8f));
        for (float x = a.x + 6; x < b.x - 6; x += 12)
            p.look.Box(Vec3(x, 2.2f, b.y + 0.06f), Vec3(4.f, 4.2f, 0.1f), 0, Hex(0x4c5358));
    };
    if (two) {
        shed(lo + Vec2(4, 4), Vec2(lo.x + w * 0.5f - 3, lo.y + split));
        shed(Vec2(lo.x + w * 0.5f + 3, lo.y + 4), Vec2(hi.x - 4, lo.y + split));
    } else {
        shed(lo + Vec2(4, 4), Vec2(hi.x - 4, lo.y + split));
    }
    Cargo(p, Vec2(lo.x + 6, lo.y + split + 6), Vec2(hi.x - 6, hi.y - 10), 5);
}

// Stacks of shipping containers in rows, solid, leaving lanes between them.
void DistrictBuilder::Cargo(Piece& p, Vec2 lo, Vec2 hi, int stacks) {
    if (hi.x - lo.x < 8 || hi.y - lo.y < 4) return;
    const Color cols[] = {Hex(0xb0452f), Hex(0x2f6fa0), Hex(0x3f8a4a), Hex(0xc9a23a), Hex(0x7a7d80)};
    for (int k = 0; k < stacks; ++k) {
        const Vec2 q(k_.rng.Range(lo.x + 4, hi.x - 4), k_.rng.Range(lo.y + 2, hi.y - 2));
        const int high = k_.rng.Range(1, 4);
        for (int h = 0; h < high; ++h)
            k_.Solid(p, Vec3(q.x, 1.3f + h * 2.6f, q.y), Vec3(6.f, 2.6f, 2.4f), 0, cols[k_.rng.Range(0, 5)]);
    }
}

}  // namespace game
