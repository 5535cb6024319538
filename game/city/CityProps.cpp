#include "game/city/CityProps.h"

#include <algorithm>
#include <cmath>

namespace game {

void CityProps::Building(Piece& p, Vec2 lo, Vec2 hi, float h, Color body, const std::string& roof, Vec3 out, bool shops) {
    const Vec3 c((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f);
    const Vec3 s(hi.x - lo.x, h, hi.y - lo.y);
    // The roof slab is centred at h + 0.05 and is 0.2 thick, so its upper face lies at h + 0.15.
    // Collider and footprint end there, and the roof fittings stand on it.
    const float roofTop = h + 0.15f;
    p.look.Box(c + Vec3(0, h * 0.5f, 0), s, 0, body);
    p.solid.Box(c + Vec3(0, roofTop * 0.5f, 0), Vec3(s.x, roofTop, s.z));
    k_.footprints.push_back({lo, hi, roofTop});
    // From afar: the walls in the tone the window bands give them, under a plain roof.
    p.far.Box(c + Vec3(0, h * 0.5f, 0), s, 0, Mix(body, Hex(0x3a4d60), 0.3f));
    p.far.Top(c + Vec3(0, h + 0.05f, 0), Vec3(s.x, 0.2f, s.z), 0, Hex(0x5a5c60));
    // Ground floor, window bands and the piers between the windows.
    const Color base = shops ? Shade(body, 0.72f) : Shade(body, 0.86f);
    p.look.Box(c + Vec3(0, 1.6f, 0), Vec3(s.x + 0.12f, 3.1f, s.z + 0.12f), 0, base);
    // One step brightens all three channels alike. Range leaves out its upper bound, so the step
    // is at most 23 and no channel carries into the next: 0x60 + 23 is 0x77.
    const Color glass = Hex(0x3a4d60 + 0x010101 * static_cast<unsigned>(k_.rng.Range(0, 24)));
    // One band per 3.2 m floor, ending clear of the cornice. With h = 12 the bands sit at 4.6 and
    // 7.8; the next, at 11.0, fails because 11.6 is not below 11.1.
    for (float y = 4.6f; y + 0.6f < h - 0.9f; y += 3.2f)
        p.windows.Box(c + Vec3(0, y, 0), Vec3(s.x + 0.1f, 1.25f, s.z + 0.1f), 0, glass);
    if (h > 6) {
        // The piers run from 3.2, just above the ground floor, up to h - 0.4, just below the
        // cornice.
        const float ph = h - 3.6f, py = 3.2f + ph * 0.5f;
        const int nx = std::max(1, static_cast<int>(s.x / 3.2f)), nz = std::max(1, static_cast<int>(s.z / 3.2f));
        // One box runs through the whole building and makes a pier on both opposite walls. It
        // stands out 0.08 from the wall and the glass 0.05, so the pier covers the band. A 20 m
        // side has 6 bays and so 5 piers.
        for (int k = 1; k < nx; ++k) p.windows.Box(Vec3(lo.x + s.x * k / nx, py, c.z), Vec3(0.45f, ph, s.z + 0.16f), 0, body);
        for (int k = 1; k < nz; ++k) p.windows.Box(Vec3(c.x, py, lo.y + s.z * k / nz), Vec3(s.x + 0.16f, ph, 0.45f), 0, body);
    }
    // Cornice and roof.
    const Color rim = Shade(body, 0.78f);
    p.look.Box(c + Vec3(0, h - 0.05f, 0), Vec3(s.x + 0.3f, 0.24f, s.z + 0.3f), 0, rim);
    p.look.Box(c + Vec3(0, h + 0.05f, 0), Vec3(s.x - 0.1f, 0.2f, s.z - 0.1f), 0, Hex(0x5a5c60));
    // The draw happens only for roofs that are neither flat nor garden; one in three of those gets
    // a parapet.
    const bool parapet = roof == "flat" || roof == "garden" || k_.rng.Range(0, 3) == 0;
    if (parapet) {
        const float y = roofTop + 0.35f;
        for (float side : {-1.f, 1.f}) {
            k_.Solid(p, Vec3(c.x, y, c.z + side * (s.z * 0.5f - 0.15f)), Vec3(s.x, 0.7f, 0.3f), 0, rim);
            // Shortened by the thickness of the two walls along x (2 x 0.3), so the corners do not
            // overlap.
            k_.Solid(p, Vec3(c.x + side * (s.x * 0.5f - 0.15f), y, c.z), Vec3(0.3f, 0.7f, s.z - 0.6f), 0, rim);
        }
    }
    if (roof == "garden") {
        p.look.Box(c + Vec3(0, roofTop + 0.05f, 0), Vec3(s.x - 2.4f, 0.1f, s.z - 2.4f), 0, Hex(0x5f8f45));
        for (float sx : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f}) {
                const Vec3 q = c + Vec3(sx * (s.x * 0.5f - 1.3f), roofTop, sz * (s.z * 0.5f - 1.3f));
                k_.Solid(p, q + Vec3(0, 0.3f, 0), Vec3(1.2f, 0.6f, 1.2f), 0, Hex(0x8a6a4a));
                p.look.Sphere(q + Vec3(0, 1.3f, 0), Vec3(1.6f, 1.5f, 1.6f), Hex(0x3f7a36));
            }
    } else if (roof == "tank") {
        const Vec3 q = c + Vec3(s.x * 0.25f, roofTop, s.z * 0.2f);
        k_.Solid(p, q + Vec3(0, 0.6f, 0), Vec3(2.2f, 1.2f, 2.2f), 0, Hex(0x4a4640));
        p.look.Cylinder(q + Vec3(0, 2.5f, 0), 2.6f, 2.6f, Hex(0x8a6546));
        p.look.Cylinder(q + Vec3(0, 3.9f, 0), 2.8f, 0.25f, Hex(0x5a4030));
        // A square collider round the barrel, from 1.2 to 3.8 above the roof like the barrel
        // itself.
        p.solid.Box(q + Vec3(0, 2.5f, 0), Vec3(2.6f, 2.6f, 2.6f));
    } else if (roof == "stepped" && s.x > 8 && s.z > 8) {
        const Vec3 q = c + Vec3(-s.x * 0.1f, roofTop, s.z * 0.1f);
        const Vec3 us(s.x * 0.55f, std::min(6.f, h * 0.3f), s.z * 0.55f);
        k_.Solid(p, q + Vec3(0, us.y * 0.5f, 0), us, 0, Shade(body, 1.06f));
        for (float y = 1.4f; y + 0.6f < us.y - 0.4f; y += 3.2f)
            p.windows.Box(q + Vec3(0, y, 0), Vec3(us.x + 0.1f, 1.2f, us.z + 0.1f), 0, glass);
        p.look.Box(q + Vec3(0, us.y + 0.05f, 0), Vec3(us.x + 0.3f, 0.2f, us.z + 0.3f), 0, rim);
    }
    if (roof != "flat" && roof != "garden") {
        // Air conditioning units and a stair hut.
        const int units = k_.rng.Range(1, 4);
        for (int k = 0; k < units; ++k) {
            // The max keeps the range from turning inside out on a narrow building: 2 m wide gives
            // lo + 1.5 to lo + 1.6.
            const Vec3 q(k_.rng.Range(lo.x + 1.5f, std::max(lo.x + 1.6f, hi.x - 1.5f)), roofTop + 0.45f,
                         k_.rng.Range(lo.y + 1.5f, std::max(lo.y + 1.6f, hi.y - 1.5f)));
            k_.Solid(p, q, Vec3(1.4f, 0.9f, 1.0f), 0, Hex(0xa8acae));
        }
        if (s.x > 9 && s.z > 9 && roof != "stepped") {
            // Placed towards the corner opposite the water tank, so the two do not meet.
            const Vec3 q = c + Vec3(-s.x * 0.3f, roofTop + 1.3f, -s.z * 0.3f);
            k_.Solid(p, q, Vec3(2.6f, 2.6f, 3.0f), 0, Shade(body, 0.9f));
        }
        if (h > 30) p.look.Cylinder(c + Vec3(0, roofTop + 4, 0), 0.15f, 8, Hex(0x9a9a9a));
    } else if (roof == "flat") {
        // One small unit in a corner; the rest of the roof stays clear for landing.
        const Vec3 q(hi.x - 1.4f, roofTop + 0.45f, hi.y - 1.4f);
        k_.Solid(p, q, Vec3(1.2f, 0.9f, 1.0f), 0, Hex(0xa8acae));
    }
    // Shop fronts on the street side: a door and an awning.
    if (shops && glm::length(out) > 0.5f) {
        // A street side facing along z has its front running along x, which decides how the awning
        // and door boxes are turned.
        const bool alongX = std::abs(out.z) > 0.5f;
        const float facade = alongX ? s.x : s.z;
        const Vec3 face = c + Vec3(out.x * s.x * 0.5f, 0, out.z * s.z * 0.5f);
        const Color awnings[] = {Hex(0xb8433a), Hex(0x2f7a58), Hex(0x2f5c9a), Hex(0xd08a2c), Hex(0x7a3f7a)};
        const Color aw = awnings[k_.rng.Range(0, 5)];
        const float len = facade * 0.7f;
        p.look.Box(face + out * 0.8f + Vec3(0, 3.45f, 0), alongX ? Vec3(len, 0.12f, 1.5f) : Vec3(1.5f, 0.12f, len), 0, aw);
        p.look.Box(face + out * 0.1f + Vec3(0, 1.2f, 0), alongX ? Vec3(1.6f, 2.4f, 0.1f) : Vec3(0.1f, 2.4f, 1.6f), 0,
                   Hex(0x3a2e28));
    }
}

void CityProps::Tree(Piece& p, Vec3 at, float scale) {
    const float hTrunk = 2.4f * scale;
    p.look.Cylinder(at + Vec3(0, hTrunk * 0.5f, 0), 0.32f * scale, hTrunk, Hex(0x5c4331));
    // Only the trunk is solid; the crown is look alone and can be passed through.
    p.solid.Box(at + Vec3(0, hTrunk * 0.5f, 0), Vec3(0.36f * scale, hTrunk, 0.36f * scale));
    k_.AddFootprint(at + Vec3(0, hTrunk * 0.5f, 0), Vec3(0.36f * scale, hTrunk, 0.36f * scale), 0);
    const Color greens[] = {Hex(0x3f7a36), Hex(0x4d8a3a), Hex(0x356b30), Hex(0x5a9443)};
    const Color g = greens[k_.rng.Range(0, 4)];
    p.look.Sphere(at + Vec3(0, hTrunk + 1.2f * scale, 0), Vec3(3.2f, 2.8f, 3.2f) * scale, g);
    // The height is already scaled, so the factor is 1 for y and only the sideways offsets are
    // scaled here. At scale 0.8 the offset is (0.4, 3.76, -0.24).
    p.look.Sphere(at + Vec3(0.5f, hTrunk + 2.3f * scale, -0.3f) * Vec3(scale, 1, scale), Vec3(2.2f, 2.0f, 2.2f) * scale,
                  Shade(g, 1.1f));
}

void CityProps::Bench(Piece& p, Vec3 at, float yaw) {
    k_.Solid(p, at + Vec3(0, 0.45f, 0), Vec3(1.8f, 0.12f, 0.55f), yaw, Hex(0x8a5a34));
    // Solid from the ground to the seat and up the backrest: a thin seat alone lets a
    // character's feet slip under it and its body into the backrest.
    p.solid.Box(at + Vec3(0, 0.255f, 0), Vec3(1.8f, 0.51f, 0.55f), yaw);
    // The backrest is off the centre, so its offset has to be turned by yaw as well as the box
    // itself.
    p.solid.Box(at + Rotate(Vec3(0, 0.8f, -0.25f), yaw), Vec3(1.8f, 0.45f, 0.08f), yaw);
    p.look.Box(at + Rotate(Vec3(0, 0.8f, -0.25f), yaw), Vec3(1.8f, 0.45f, 0.08f), yaw, Hex(0x8a5a34));
    for (float s : {-0.75f, 0.75f}) p.look.Box(at + Rotate(Vec3(s, 0.22f, 0), yaw), Vec3(0.1f, 0.44f, 0.5f), yaw, Hex(0x2c2c2e));
}

void CityProps::JerseyBarrier(Piece& p, Vec3 at, float length, float yaw) {
    p.look.Box(at + Vec3(0, 0.4f, 0), Vec3(0.55f, 0.8f, length), yaw, Hex(0xc8c4b8));
    p.look.Box(at + Vec3(0, 0.72f, 0), Vec3(0.57f, 0.16f, length + 0.02f), yaw, Hex(0xc83a2e));
    // Slightly wider and higher than the drawn barrier. The length runs along z before yaw is
    // applied.
    p.solid.Box(at + Vec3(0, 0.42f, 0), Vec3(0.6f, 0.84f, length), yaw);
    k_.AddFootprint(at + Vec3(0, 0.42f, 0), Vec3(0.6f, 0.84f, length), yaw);
}

}  // namespace game
