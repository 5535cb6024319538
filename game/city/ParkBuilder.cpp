/*
 * Lays out one park block from the centre of its rectangle outwards. Shapes go into the piece's
 * look, collision into its solid part, and benches and trees come from the shared props. Ground,
 * paths and pond are placed first, because the tree loop tests its random spots against the same
 * ring and pond positions. Those spots come from the kit's shared random source, so a change in
 * the number of draws also shifts whatever draws from it later.
 */
#include "game/city/ParkBuilder.h"

#include <cmath>

#include "game/city/CityProps.h"

namespace game {

void ParkBuilder::Park(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi) {
    k_.Slab(p, lo, hi, Hex(0x5d9a45));
    const Vec2 c = (lo + hi) * 0.5f;
    const Color path = Hex(0xcdb98f);
    // Paths: a cross through the middle, a ring, and the round square where they meet.
    p.look.Box(Vec3(c.x, kMarkTop - 0.04f, c.y), Vec3(hi.x - lo.x, 0.08f, 3.2f), 0, path);
    p.look.Box(Vec3(c.x, kMarkTop - 0.04f, c.y), Vec3(3.2f, 0.08f, hi.y - lo.y), 0, path);
    const float rx = (hi.x - lo.x) * 0.32f, rz = (hi.y - lo.y) * 0.32f;
    for (float s : {-1.f, 1.f}) {
        // The ring is a rectangle of four strips whose ends overlap, so its corners have no holes.
        p.look.Box(Vec3(c.x, kMarkTop - 0.04f, c.y + s * rz), Vec3(rx * 2 + 3.2f, 0.08f, 2.6f), 0, path);
        p.look.Box(Vec3(c.x + s * rx, kMarkTop - 0.04f, c.y), Vec3(2.6f, 0.08f, rz * 2 + 2.6f), 0, path);
    }
    p.look.Cylinder(Vec3(c.x, 0.07f, c.y), 11.f, 0.14f, Hex(0xd8c8a2));
    for (int k = 0; k < 4; ++k) {
        const float a = k * 1.5707963f + 0.785f;
        props_.Bench(p, Vec3(c.x + std::sin(a) * 4.4f, 0.14f, c.y + std::cos(a) * 4.4f), a + 3.14159f);
    }
    // A pond in one quarter.
    if (b.pond) {
        const Vec3 q(c.x + rx * 0.5f, 0, c.y - rz * 0.5f);
        p.look.Cylinder(q + Vec3(0, 0.2f, 0), 12.f, 0.4f, Hex(0x9a958a));
        // The water's top is at 0.44, just above the 0.4 rim disc that would otherwise cover it.
        p.look.Cylinder(q + Vec3(0, 0.22f, 0), 11.f, 0.44f, Hex(0x3f7f9f));
        p.solid.Box(q + Vec3(0, 0.2f, 0), Vec3(11.f, 0.4f, 11.f));
        k_.AddFootprint(q + Vec3(0, 0.2f, 0), Vec3(12.f, 0.4f, 12.f), 0);
    }
    // Trees away from the paths.
    int placed = 0;
    // At most eight tries per tree, so a crowded or small park ends with fewer trees instead of
    // looping forever.
    for (int tries = 0; tries < b.trees * 8 && placed < b.trees; ++tries) {
        const Vec2 q(k_.rng.Range(lo.x + 2.5f, hi.x - 2.5f), k_.rng.Range(lo.y + 2.5f, hi.y - 2.5f));
        const Vec2 d = q - c;
        // The margins are wider than the paths: the cross reaches 1.6 from its axis, trees keep
        // 3.5.
        const bool onPath = std::abs(d.x) < 3.5f || std::abs(d.y) < 3.5f ||
                            (std::abs(std::abs(d.y) - rz) < 3.f && std::abs(d.x) < rx + 3) ||
                            (std::abs(std::abs(d.x) - rx) < 3.f && std::abs(d.y) < rz + 3) || glm::length(d) < 9;
        const bool inPond = b.pond && glm::length(q - Vec2(c.x + rx * 0.5f, c.y - rz * 0.5f)) < 8.5f;
        if (onPath || inPond) continue;
        props_.Tree(p, Vec3(q.x, kSlabTop, q.y), k_.rng.Range(0.85f, 1.35f));
        ++placed;
    }
    // A low hedge around the park, open where the paths meet the streets.
    const Color hedge = Hex(0x2f6a2c);
    for (float s : {-1.f, 1.f}) {
        const float half = (hi.x - lo.x) * 0.5f;
        for (float side : {-1.f, 1.f}) {
            const float len = half - 2.5f;
            k_.Solid(p, Vec3(c.x + side * (2.5f + len * 0.5f), 0.4f, s > 0 ? hi.y - 0.5f : lo.y + 0.5f), Vec3(len, 0.8f, 0.8f), 0,
                     hedge);
        }
        const float halfZ = (hi.y - lo.y) * 0.5f;
        for (float side : {-1.f, 1.f}) {
            // One metre shorter than the x hedges' formula, so these stop before the corners those
            // already fill.
            const float len = halfZ - 2.5f - 1.0f;
            k_.Solid(p, Vec3(s > 0 ? hi.x - 0.5f : lo.x + 0.5f, 0.4f, c.y + side * (2.5f + len * 0.5f)), Vec3(0.8f, 0.8f, len), 0,
                     hedge);
        }
    }
}

}  // namespace game
