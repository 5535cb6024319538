#include "game/city/FurnitureBuilder.h"

#include <cmath>
#include <map>

#include "game/city/CityProps.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

void FurnitureBuilder::BuildFurniture(traffic::RoadNetwork& n) {
    Piece grid;
    // The districts' furniture goes in pieces of a couple of blocks, each switched by the
    // distance cull; the grid's stays one piece, built first as it always was.
    const Vec2 chunk = k_.desc.block * 2.f;
    std::map<std::pair<int, int>, Piece> chunks;
    for (std::size_t ri = 0; ri < n.roads.size(); ++ri) {
        const traffic::Road& r = n.roads[ri];
        const traffic::NodeInfo& a = n.Nodes()[static_cast<std::size_t>(r.from)];
        const traffic::NodeInfo& b = n.Nodes()[static_cast<std::size_t>(r.to)];
        const Vec3 pa = a.position - k_.Origin(), pb = b.position - k_.Origin();
        const Vec3 dir = traffic::FlatDir(pb - pa), right(dir.z, 0, -dir.x);
        const float len = glm::length(traffic::Flat(pb - pa));
        const float hw = r.lanes * r.laneWidth;
        const float yaw = traffic::YawOf(dir);
        const Vec3 middle = (pa + pb) * 0.5f;
        Piece& p = ri < k_.gridRoads ? grid
                                     : chunks[{static_cast<int>(std::floor(middle.x / chunk.x)),
                                               static_cast<int>(std::floor(middle.z / chunk.y))}];
        const bool walkway = r.sidewalk > 0;
        int k = 0;
        // The districts' streets are lined more sparsely than the grid's own.
        const float step = ri < k_.gridRoads ? 17.f : 29.f;
        for (float t = a.stopDistance + 6; t < len - b.stopDistance - 5; t += step, ++k)
            for (float side : {1.f, -1.f}) {
                if (k_.NearObstacle(pa + dir * t, 3.5f)) continue;
                // Up a ramp the kerb rises with the road.
                const Vec3 curb = pa + dir * t + right * (side * (hw + 0.4f)) + Vec3(0, (pb.y - pa.y) * (t / len), 0);
                // Nothing tall under a deck.
                if (k_.DeckOver(curb, 1.f) > curb.y + 0.5f) continue;
                if (k % 2 == 0) {
                    k_.Solid(p, curb + Vec3(0, 3.f, 0), Vec3(0.18f, 6.f, 0.18f), 0, Hex(0x3a3d42));
                    p.look.Box(curb + Vec3(0, 6.f, 0) - right * (side * 0.7f), Vec3(0.1f, 0.1f, 1.5f), yaw + 1.5707963f,
                               Hex(0x3a3d42));
                    p.look.Box(curb + Vec3(0, 5.92f, 0) - right * (side * 1.35f), Vec3(0.32f, 0.14f, 0.6f), yaw + 1.5707963f,
                               Hex(0xf0ead0));
                } else if (walkway) {
                    p.look.Box(curb + right * (side * 0.3f) + Vec3(0, 0.07f, 0), Vec3(1.3f, 0.04f, 1.3f), 0, Hex(0x4a3a2c));
                    props_.Tree(p, curb + right * (side * 0.3f), 0.95f);
                }
                // Benches and bins by the buildings, now and then.
                if (k % 4 == 1 && walkway) {
                    const Vec3 wall = pa + dir * (t + 4) + right * (side * (hw + k_.desc.sidewalk - 0.5f));
                    props_.Bench(p, wall, yaw + (side > 0 ? -1.5707963f : 1.5707963f));
                    const Vec3 bin = wall + dir * 1.7f;
                    k_.Solid(p, bin + Vec3(0, 0.45f, 0), Vec3(0.5f, 0.9f, 0.5f), yaw, Hex(0x2f5a3a));
                }
            }
    }
    k_.Finish(grid, "StreetFurniture");
    int count = 0;
    for (auto& [cell, piece] : chunks) {
        const Vec2 lo(cell.first * chunk.x, cell.second * chunk.y);
        k_.CullByDistance(k_.Finish(piece, "StreetFurniture." + std::to_string(count++)), lo, lo + chunk);
    }
}

}  // namespace game
