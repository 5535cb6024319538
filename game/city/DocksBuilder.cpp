#include "game/city/DocksBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "game/Layers.h"
#include "game/city/CityProps.h"
#include "game/city/SeaWater.h"

namespace game {

void DocksBuilder::CheckDocks() {
    if (!k_.desc.docks) return;
    Shore s;
    const std::string& side = k_.desc.docksSide;
    const float maxX = k_.MaxX(), maxZ = k_.MaxZ();
    float street;  // from the outer node line to the outer edge of its sidewalk
    if (side == "north" || side == "south") {
        street = (side == "north" ? k_.HwRow(k_.Rows() - 1) : k_.HwRow(0)) + k_.desc.sidewalk;
        s.along = {1, 0, 0};
        s.out = side == "north" ? Vec3(0, 0, 1) : Vec3(0, 0, -1);
        s.length = maxX + 2 * CityKit::kMargin;
        s.origin = side == "north" ? Vec3(-CityKit::kMargin, 0, maxZ + street) : Vec3(-CityKit::kMargin, 0, -street);
    } else {
        street = (side == "east" ? k_.HwCol(k_.Cols() - 1) : k_.HwCol(0)) + k_.desc.sidewalk;
        s.along = {0, 0, 1};
        s.out = side == "east" ? Vec3(1, 0, 0) : Vec3(-1, 0, 0);
        s.length = maxZ + 2 * CityKit::kMargin;
        s.origin = side == "east" ? Vec3(maxX + street, 0, -CityKit::kMargin) : Vec3(-street, 0, -CityKit::kMargin);
    }
    s.depth = k_.desc.docksDepth;
    if (street + s.depth < CityKit::kMargin + 0.5f)
        k_.errors.push_back("/docks/depth: the quay ends " + k_.Num(street + s.depth) +
                            " m beyond the outer road, inside the street ground (" + k_.Num(CityKit::kMargin) +
                            " m); make it at least " + k_.Num(CityKit::kMargin + 0.5f - street) + " m deep");
    k_.shore = s;
    k_.hasShore = true;
}

void DocksBuilder::BuildDocks() {
    if (!k_.hasShore) return;
    const Shore& s = k_.shore;
    Piece p;
    const float yaw = s.Yaw();
    const Vec3 mid = s.At(0.5f, 0.5f);
    // The quay: a slab with a lip over the wall, and its collider down to the seabed, so
    // nothing that went into the water can slip under the quay and out of the world.
    const float lip = 0.15f;
    p.look.Box(s.At(0.5f, 0, kSlabTop - 0.05f) + s.out * ((s.depth + lip) * 0.5f), Vec3(s.length, 0.1f, s.depth + lip), yaw,
               Hex(0xa8a59c));
    p.look.Box(s.At(0.5f, 1, kMarkTop - 0.04f) - s.out * (kKerbWidth + 0.15f), Vec3(s.length, 0.08f, 0.3f), yaw, Hex(0xe0b43a));
    p.look.Box(s.At(0.5f, 1, -1.8f) - s.out * 0.6f, Vec3(s.length, 3.6f, 1.2f), yaw, Hex(0x6d6a62));
    p.solid.Box(mid + Vec3(0, -kSeabedTop * 0.5f, 0), Vec3(s.length, kSeabedTop, s.depth), yaw);
    // The kerb along the whole edge: a car that rolls up to it stops against its sloped
    // face; only one driven at it with speed rides up and over into the sea.
    Kerb(p, s.At(0.5f, 1) - s.out * (kKerbWidth * 0.5f), s.length, yaw);
    // Bollards along the edge.
    for (float u = 0.04f; u < 0.97f; u += 8.f / s.length) {
        const Vec3 q = s.At(u, 1) - s.out * 1.1f;
        p.look.Cylinder(q + Vec3(0, 0.35f, 0), 0.4f, 0.6f, Hex(0x2c2c2e));
        p.solid.Box(q + Vec3(0, 0.35f, 0), Vec3(0.4f, 0.6f, 0.4f), yaw);
        k_.AddFootprint(q + Vec3(0, 0.35f, 0), Vec3(0.45f, 0.6f, 0.45f), yaw);
    }
    // Containers stacked at both ends of the quay.
    const Color boxes[] = {Hex(0xb8433a), Hex(0x2f5c9a), Hex(0x2f7a58), Hex(0xd08a2c),
                           Hex(0x707478), Hex(0x2f8a8a), Hex(0x8a3f5f)};
    int left = k_.desc.crates;
    for (int end = 0; end < 2 && left > 0; ++end) {
        const float u0 = end == 0 ? 0.07f : 0.70f;
        for (int row = 0; row < 4 && left > 0; ++row)
            for (int col = 0; col < 5 && left > 0; ++col) {
                const float u = u0 + col * (7.2f / s.length);
                if (u > u0 + 0.23f) break;
                const float v = 0.16f + row * (3.4f / s.depth);
                if (v > 0.62f) break;
                const int stack = std::min(left, k_.rng.Range(1, 4));
                left -= stack;
                const Vec3 q = s.At(u, v);
                for (int k = 0; k < stack; ++k)
                    p.look.Box(q + Vec3(0, 1.3f + k * 2.62f, 0), Vec3(6.1f, 2.6f, 2.5f), yaw, boxes[k_.rng.Range(0, 7)]);
                p.solid.Box(q + Vec3(0, stack * 1.31f, 0), Vec3(6.1f, stack * 2.62f, 2.5f), yaw);
                k_.AddFootprint(q + Vec3(0, stack * 1.31f, 0), Vec3(6.1f, stack * 2.62f, 2.5f), yaw);
            }
    }
    // Gantry cranes on the quay edge, booms out over the water.
    for (int k = 0; k < k_.desc.cranes; ++k) {
        const float u = k_.desc.cranes == 1 ? 0.5f : 0.36f + 0.28f * k / (k_.desc.cranes - 1);
        const Color paint = k % 2 ? Hex(0xc8482e) : Hex(0xe0a82a);
        const float h = 20.f;
        for (float du : {-4.5f, 4.5f})
            for (float v : {0.7f, 0.96f}) {
                const Vec3 q = s.At(u, v) + s.along * du;
                k_.Solid(p, q + Vec3(0, h * 0.5f, 0), Vec3(0.9f, h, 0.9f), yaw, paint);
            }
        const Vec3 top = s.At(u, 0.83f) + Vec3(0, h + 0.8f, 0);
        for (float du : {-4.5f, 4.5f})
            p.look.Box(top + s.along * du + s.out * 12.f, Vec3(0.8f, 1.6f, s.depth * 0.3f + 28.f), yaw, paint);
        p.look.Box(top + Vec3(0, 0.9f, 0), Vec3(10.f, 0.6f, 1.2f), yaw, paint);
        p.look.Box(top + s.out * 3.f + Vec3(0, -1.8f, 0), Vec3(3.f, 2.4f, 3.f), yaw, Hex(0xe8e4d8));
        p.look.Box(top + s.out * 18.f + Vec3(0, -5.f, 0), Vec3(0.08f, 10.f, 0.08f), yaw, Hex(0x2c2c2e));
    }
    // Sheds close both ends of the quay.
    for (float u : {0.02f, 0.98f}) {
        const Vec3 q = s.At(u, 0.5f);
        const float w = std::min(2.f * CityKit::kMargin * 0.4f, s.length * 0.04f) * 2.f;
        k_.Solid(p, q + Vec3(0, 4.f, 0), Vec3(w, 8.f, s.depth - 1.f), yaw, Hex(0x8a7a66));
        p.look.Box(q + Vec3(0, 8.2f, 0), Vec3(w + 0.6f, 0.4f, s.depth - 0.4f), yaw, Hex(0x5a5048));
    }
    // Crash barriers at the edge in front of the open middle, where a car heads for the water.
    Piece barriers;
    for (float u = 0.40f; u < 0.60f; u += 5.f / s.length) {
        const Vec3 q = s.At(u, 1) - s.out * 2.2f;
        props_.JerseyBarrier(barriers, q, 4.f, traffic::YawOf(s.along));
    }
    k_.Finish(barriers, "QuayBarriers", "Crash");
    k_.Finish(p, "Docks");
    // Water, and a bed under it so nothing falls for ever.
    engine::Entity* water = k_.Child("Water");
    water->transform().SetLocalPosition(s.At(0.5f, 1, -kWaterTop) + s.out * 300.f);
    auto* mr = water->Add<engine::MeshDrawer>();
    mr->mesh = "plane";
    mr->size = std::abs(s.out.z) > 0.5f ? Vec3(4000, 1, 601.2f) : Vec3(601.2f, 1, 4000);
    mr->color = Hex(0x2f6f8a);
    mr->castShadows = false;
    // The bed and the deadly water reach as far along the shore as the countryside does,
    // so the sea off the land beyond the quay's ends is the same sea.
    const bool alongX = std::abs(s.out.z) > 0.5f;
    engine::Entity* bed = k_.Child("Seabed");
    bed->layer = layers::kCity;
    bed->transform().SetLocalPosition(s.At(0.5f, 1, -kSeabedTop - 1.f) + s.out * 300.f);
    auto* bc = bed->Add<engine::BoxShape>();
    bc->size = alongX ? Vec3(4000, 2, 600) : Vec3(600, 2, 4000);
    // The sea itself: from the surface down into the bed, out from the quay's edge.
    engine::Entity* sea = k_.Child("Sea", water);
    const float deep = kSeabedTop + 2.f - kWaterTop;
    sea->transform().SetLocalPosition(Vec3(0, -deep * 0.5f, 0));
    auto* zone = sea->Add<engine::BoxShape>();
    zone->isTrigger = true;
    zone->size = alongX ? Vec3(4000, deep, 600) : Vec3(600, deep, 4000);
    sea->Add<SeaWater>();
}

namespace {

// A unit prism along x: flat bottom, a vertical face at +z, a flat top over the outer
// part and a slope down to the bottom's -z edge; centred on the origin.
const engine::Mesh& KerbMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = [] {
        auto m = std::make_shared<engine::Mesh>();
        const float t = DocksBuilder::kKerbTop;  // where the top begins, across z
        const Vec3 a(0, -0.5f, -0.5f), b(0, -0.5f, 0.5f), c(0, 0.5f, 0.5f), d(0, 0.5f, t);
        const Vec3 x(0.5f, 0, 0);
        auto quad = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
            Vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
            const Vec3 centre = (p0 + p1 + p2 + p3) * 0.25f;
            if (glm::dot(n, centre) < 0) std::swap(p1, p3), n = -n;  // counter-clockwise from outside
            const auto base = static_cast<std::uint32_t>(m->vertices.size());
            for (const Vec3& q : {p0, p1, p2, p3}) m->vertices.push_back({q, n, {1, 1, 1, 1}});
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + i);
        };
        quad(a - x, b - x, b + x, a + x);  // bottom
        quad(b - x, c - x, c + x, b + x);  // the face over the water
        quad(c - x, d - x, d + x, c + x);  // top
        quad(d - x, a - x, a + x, d + x);  // slope
        // The two ends: the quadrilateral a b c d at either end.
        quad(a - x, b - x, c - x, d - x);
        quad(a + x, d + x, c + x, b + x);
        m->RecomputeBounds();
        return m;
    }();
    return *mesh;
}

}  // namespace

void DocksBuilder::Kerb(Piece& p, const Vec3& centre, float length, float yaw) {
    const Vec3 size(length, kKerbHeight, kKerbWidth);
    const Vec3 at = centre + Vec3(0, kKerbHeight * 0.5f, 0);
    p.look.Add(KerbMesh(), at, size, yaw, Hex(0xb4b0a4));
    // The same prism as a solid: corners of the unit shape, stretched and turned.
    const int base = static_cast<int>(p.solid.vertices.size());
    const float t = kKerbTop;
    const Vec3 unit[8] = {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, t},
                          {0.5f, -0.5f, -0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, t}};
    for (const Vec3& u : unit) p.solid.vertices.push_back(at + Rotate(u * size, yaw));
    static const int faces[12][3] = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
                                     {3, 0, 4}, {3, 4, 7}, {0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}};
    for (const auto& f : faces)
        for (int k : f) p.solid.triangles.push_back(base + k);
    k_.AddFootprint(at, size, yaw);
}

}  // namespace game
