/*
 * Paves one block and furnishes it at fixed shares of its size, with no random draws of its own.
 * Drawn shapes and collision are added separately for the fountain, whose round parts get square
 * solids.
 */
#include "game/city/PlazaBuilder.h"

#include "game/city/CityProps.h"

namespace game {

void PlazaBuilder::Plaza(Piece& p, const CityBlock&, Vec2 lo, Vec2 hi) {
    k_.Slab(p, lo, hi, Hex(0xc9beaa));
    const Vec2 c = (lo + hi) * 0.5f;
    // Bands are 8 apart: a plaza 40 wide gets them at 6, 14, 22 and 30 from its edge.
    for (float x = lo.x + 6; x < hi.x - 3; x += 8)
        p.look.Box(Vec3(x, kMarkTop - 0.04f, c.y), Vec3(1.2f, 0.08f, hi.y - lo.y - 4), 0, Hex(0xa89c88));
    // The fountain, north of the middle.
    const Vec3 f(c.x, 0, lo.y + (hi.y - lo.y) * 0.58f);
    p.look.Cylinder(f + Vec3(0, 0.3f, 0), 10.f, 0.6f, Hex(0xb0a894));
    // Its top at 0.66 clears the basin disc's 0.6, so the water shows.
    p.look.Cylinder(f + Vec3(0, 0.33f, 0), 9.f, 0.66f, Hex(0x4f98c0));
    p.look.Cylinder(f + Vec3(0, 1.4f, 0), 1.2f, 2.8f, Hex(0xb0a894));
    p.look.Cylinder(f + Vec3(0, 2.9f, 0), 3.4f, 0.35f, Hex(0xb0a894));
    p.solid.Box(f + Vec3(0, 0.3f, 0), Vec3(9.4f, 0.6f, 9.4f));
    p.solid.Box(f + Vec3(0, 1.6f, 0), Vec3(1.2f, 3.2f, 1.2f));
    k_.AddFootprint(f + Vec3(0, 0.3f, 0), Vec3(10.f, 0.6f, 10.f), 0);
    for (int k = 0; k < 6; ++k) {
        // Steps of 60 degrees, in radians.
        const float a = k * 1.0471976f;
        props_.Bench(p, f + Vec3(std::sin(a) * 7.5f, kSlabTop, std::cos(a) * 7.5f), a + 3.14159f);
    }
    // Planted trees in a ring of tubs, and a kiosk.
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            for (int k = 0; k < 2; ++k) {
                // Tubs stand at 38% and 26% of the width either side of the centre: 19 and 13 in a
                // plaza 50 wide.
                const Vec3 q(c.x + sx * ((hi.x - lo.x) * (0.38f - k * 0.12f)), kSlabTop, c.y + sz * ((hi.y - lo.y) * 0.36f));
                k_.Solid(p, q + Vec3(0, 0.35f, 0), Vec3(1.6f, 0.7f, 1.6f), 0, Hex(0x7a6a58));
                props_.Tree(p, q + Vec3(0, 0.7f, 0), 0.9f);
            }
    const Vec3 k(lo.x + (hi.x - lo.x) * 0.2f, 0, lo.y + (hi.y - lo.y) * 0.55f);
    k_.Solid(p, k + Vec3(0, 1.4f, 0), Vec3(3.2f, 2.8f, 2.4f), 0, Hex(0x2f6c8a));
    p.look.Box(k + Vec3(0, 2.95f, 0), Vec3(3.8f, 0.3f, 3.0f), 0, Hex(0xe8e0d0));
}

}  // namespace game
