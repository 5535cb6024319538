#include "game/city/OutskirtsBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "game/Layers.h"
#include "game/city/CityProps.h"

namespace game {

void OutskirtsBuilder::BuildOutskirts() {
    Piece p;
    const float maxX = k_.MaxX(), maxZ = k_.MaxZ();
    // The city's outer streets: the grid's, or the lattice's with districts round it.
    const bool grown = !k_.desc.districts.empty();
    const float x0 = grown ? k_.LoColumn() * k_.desc.block.x : 0, x1 = grown ? k_.HiColumn() * k_.desc.block.x : maxX;
    const float z0 = grown ? k_.LoRow() * k_.desc.block.y : 0, z1 = grown ? k_.HiRow() * k_.desc.block.y : maxZ;
    const float lw = k_.desc.laneWidth;
    const float hwW = grown ? k_.LanesV(k_.LoColumn(), k_.LoRow()) * lw : k_.HwCol(0);
    const float hwE = grown ? k_.LanesV(k_.HiColumn(), k_.LoRow()) * lw : k_.HwCol(k_.Cols() - 1);
    const float hwS = grown ? k_.LanesH(k_.LoColumn(), k_.LoRow()) * lw : k_.HwRow(0);
    const float hwN = grown ? k_.LanesH(k_.LoColumn(), k_.HiRow()) * lw : k_.HwRow(k_.Rows() - 1);
    // A grown city's backdrop draws from its own random source, so the parts built after it
    // come out as they always did.
    const engine::Random saved = k_.rng;
    if (grown) k_.rng = engine::Random(static_cast<std::uint64_t>(k_.desc.seed) * 2654435761u + 41);
    // A grown city's backdrop is long: it is kept in pieces of a few hundred metres, each
    // switched by the distance cull.
    constexpr float kChunk = 240.f;
    std::map<std::pair<int, int>, Piece> chunks;
    auto PieceAt = [&](Vec2 at) -> Piece& {
        if (!grown) return p;
        return chunks[{static_cast<int>(std::floor(at.x / kChunk)), static_cast<int>(std::floor(at.y / kChunk))}];
    };
    auto nearFastRoad = [&](Vec2 lo, Vec2 hi) {
        for (const Vec2& q : k_.fastRoadPath)
            if (q.x > lo.x - 22 && q.x < hi.x + 22 && q.y > lo.y - 22 && q.y < hi.y + 22) return true;
        // Nor over a spur out of the city (its carriageway and sidewalks).
        for (const auto& [a, b] : k_.spurLines) {
            float t;
            const Vec3 c((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f);
            const float reach = glm::length(hi - lo) * 0.5f + 12.f;
            if (traffic::SegmentDistance(c, Vec3(a.x, 0, a.y), Vec3(b.x, 0, b.y), t) < reach) return true;
        }
        return false;
    };
    const float inner = 2.f, outer = CityKit::kMargin - 0.5f;
    auto strip = [&](Vec2 a, Vec2 along, float length, Vec2 inward, float street) {
        float t = 0;
        const float depth = outer - street - inner;
        while (t < length - 4) {
            const float w = std::min(k_.rng.Range(12.f, 24.f), length - t);
            const Vec2 p0 = a + along * (t + 0.3f) + inward * (-(street + inner));
            const Vec2 p1 = a + along * (t + w - 0.3f) + inward * (-(street + inner + depth * k_.rng.Range(0.75f, 1.f)));
            if (!nearFastRoad(glm::min(p0, p1), glm::max(p0, p1)))
                props_.Building(PieceAt((p0 + p1) * 0.5f), glm::min(p0, p1), glm::max(p0, p1),
                                k_.rng.Range(k_.desc.outskirtsHeight.x, k_.desc.outskirtsHeight.y), k_.Facade(),
                                k_.rng.Range(0, 2) ? "tank" : "stepped", Vec3(inward.x, 0, inward.y), k_.rng.Range(0, 2) == 0);
            t += w;
        }
    };
    const std::string side = k_.desc.docks ? k_.desc.docksSide : "";
    // Each strip runs the whole side, corners included, unless the docks take that end.
    const float sLo = side == "south" ? z0 - (hwS + k_.desc.sidewalk) : z0 - CityKit::kMargin;
    const float sHi = side == "north" ? z1 + hwN + k_.desc.sidewalk : z1 + CityKit::kMargin;
    const float wLo = side == "west" ? x0 - (hwW + k_.desc.sidewalk) : x0 - CityKit::kMargin + outer - 0.5f;
    const float wHi = side == "east" ? x1 + hwE + k_.desc.sidewalk : x1 + CityKit::kMargin - outer + 0.5f;
    if (side != "west") strip({x0, sLo}, {0, 1}, sHi - sLo, {1, 0}, hwW + k_.desc.sidewalk);
    if (side != "east") strip({x1, sLo}, {0, 1}, sHi - sLo, {-1, 0}, hwE + k_.desc.sidewalk);
    // The south and north strips stop where the west and east strips already stand.
    const float xLo = side == "west" ? wLo : x0 - (hwW + k_.desc.sidewalk + inner);
    const float xHi = side == "east" ? wHi : x1 + hwE + k_.desc.sidewalk + inner;
    if (side != "south") strip({xLo, z0}, {1, 0}, xHi - xLo, {0, 1}, hwS + k_.desc.sidewalk);
    if (side != "north") strip({xLo, z1}, {1, 0}, xHi - xLo, {0, -1}, hwN + k_.desc.sidewalk);
    k_.rng = saved;
    k_.Finish(p, "Outskirts");
    int n = 0;
    for (auto& [cell, piece] : chunks) {
        const Vec2 lo(cell.first * kChunk, cell.second * kChunk);
        k_.CullByDistance(k_.Finish(piece, "Outskirts." + std::to_string(n++)), lo, lo + Vec2(kChunk));
    }
    // Land beyond, fading into the fog (not on the water side).
    engine::Entity* far = k_.Child("Countryside");
    Vec3 c((maxX)*0.5f, -0.3f, maxZ * 0.5f);
    Vec3 size(4000, 1, 2400);
    if (k_.hasShore) {
        const Vec3 edge = k_.shore.At(0.5f, 1);
        c = glm::dot(edge, k_.shore.out) * k_.shore.out * 1.f;  // the shore line on its axis
        c += (Vec3(maxX * 0.5f, 0, maxZ * 0.5f) - glm::dot(Vec3(maxX * 0.5f, 0, maxZ * 0.5f), k_.shore.out) * k_.shore.out);
        c -= k_.shore.out * 1200.f;
        c.y = -0.3f;
    }
    far->transform().SetLocalPosition(c);
    auto* mr = far->Add<engine::MeshDrawer>();
    mr->mesh = "plane";
    mr->size = size;
    mr->color = Color{0.40f, 0.47f, 0.33f, 1};  // the street ground's own green
    mr->castShadows = false;
    // Solid too: a hero who flies out over it lands on it instead of falling out of the
    // world.
    far->layer = layers::kCity;
    auto* ground = far->Add<engine::BoxShape>();
    ground->size = Vec3(size.x, 1, size.z);
    ground->center = Vec3(0, -0.5f, 0);
    (void)wLo, (void)wHi;
}

}  // namespace game
