/*
 * Builds a parking lot in one pass: ground, hedge, booth and sign first, then the marked bays,
 * their entities and the lamps. The gate position and the inward direction, both chosen from the
 * block's entrance, place everything near the gate and decide the order of the bays. If the lot
 * cannot hold the bays asked for, an error is recorded and the rest is left out.
 */
#include "game/city/ParkingBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "game/city/CityProps.h"

namespace game {

void ParkingBuilder::Parking(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi) {
    k_.Slab(p, lo, hi, Hex(0x3c3d42));
    const Color line = Hex(0xe8e6dc), hedge = Hex(0x2f6a2c);
    const Vec2 c = (lo + hi) * 0.5f;
    constexpr float kBayW = 2.8f, kBayD = 5.5f, kAisle = 7.f, kEdge = 1.2f, kGap = 10.f;
    // The hedge around the lot, open at the entrance.
    Vec2 gate;
    // Unit vector from the gate into the lot; booth, sign and entry point are offset along it.
    Vec3 inward;
    if (b.entrance == "north")
        gate = {c.x, hi.y}, inward = {0, 0, -1};
    else if (b.entrance == "south")
        gate = {c.x, lo.y}, inward = {0, 0, 1};
    else if (b.entrance == "east")
        gate = {hi.x, c.y}, inward = {-1, 0, 0};
    else
        gate = {lo.x, c.y}, inward = {1, 0, 0};
    auto hedgeLine = [&](Vec2 a, Vec2 z, bool hasGate) {
        const bool alongX = std::abs(z.y - a.y) < 0.01f;
        const float len = alongX ? z.x - a.x : z.y - a.y;
        const float mid = alongX ? (hasGate ? gate.x - a.x : -100.f) : (hasGate ? gate.y - a.y : -100.f);
        auto seg = [&](float t0, float t1) {
            // Also drops the negative lengths that arise when the gap reaches past the end of the
            // line.
            if (t1 - t0 < 0.5f) return;
            const float m = (t0 + t1) * 0.5f, l = t1 - t0;
            const Vec3 q = alongX ? Vec3(a.x + m, 0.45f, a.y) : Vec3(a.x, 0.45f, a.y + m);
            k_.Solid(p, q, alongX ? Vec3(l, 0.9f, 0.9f) : Vec3(0.9f, 0.9f, l), 0, hedge);
        };
        if (mid < 0)
            seg(0, len);
        else
            seg(0, mid - kGap * 0.5f), seg(mid + kGap * 0.5f, len);
    };
    hedgeLine({lo.x + 0.45f, lo.y + 0.45f}, {hi.x - 0.45f, lo.y + 0.45f}, b.entrance == "south");
    hedgeLine({lo.x + 0.45f, hi.y - 0.45f}, {hi.x - 0.45f, hi.y - 0.45f}, b.entrance == "north");
    // The side hedges start 1.0 in, just past the 0.9 that the hedges along x take up at the
    // corners.
    hedgeLine({lo.x + 0.45f, lo.y + 1.0f}, {lo.x + 0.45f, hi.y - 1.0f}, b.entrance == "west");
    hedgeLine({hi.x - 0.45f, lo.y + 1.0f}, {hi.x - 0.45f, hi.y - 1.0f}, b.entrance == "east");
    // The attendant's booth beside the gate.
    const Vec3 g3(gate.x, 0, gate.y);
    // Inward turned a quarter on the ground, so booth and sign stand on opposite sides of the gap
    // whichever way the gate faces.
    const Vec3 side = Vec3(inward.z, 0, -inward.x);
    const Vec3 booth = g3 + inward * 3.f + side * (kGap * 0.5f + 1.6f);
    k_.Solid(p, booth + Vec3(0, 1.3f, 0), Vec3(2.2f, 2.6f, 2.2f), 0, Hex(0xd8d2c0));
    p.look.Box(booth + Vec3(0, 2.7f, 0), Vec3(2.6f, 0.2f, 2.6f), 0, Hex(0x2f5c9a));
    // A "P" sign on a post on the other side of the gate.
    const Vec3 sign = g3 + inward * 1.2f - side * (kGap * 0.5f + 0.8f);
    k_.Solid(p, sign + Vec3(0, 1.5f, 0), Vec3(0.14f, 3.f, 0.14f), 0, Hex(0x6a6a6a));
    p.look.Box(sign + Vec3(0, 3.2f, 0), Vec3(1.2f, 1.2f, 1.2f), 0, Hex(0x2f5cb0));
    // Bays: rows along x on both sides of a middle aisle running along z, each row
    // opening onto an aisle; the nearest bays to the gate come first.
    struct Slot {
        Vec3 at;
        float yaw;
    };
    std::vector<Slot> slots;
    const float x0 = lo.x + kEdge + 1.0f, x1 = hi.x - kEdge - 1.0f;
    std::vector<float> rowsZ;  // the near edge of each row, with its facing
    std::vector<bool> facesNorth;
    // Each step is two rows of 5.5 and an aisle of 7, 18 in all, and the condition keeps an aisle
    // free after the last pair. A lot 47 deep starts at 8.2 and fits pairs there and at 26.2, so
    // four rows. The 0.01 absorbs rounding when the fit is exact.
    for (float z = lo.y + kEdge + kAisle; z + kBayD * 2 + kAisle <= hi.y - kEdge + 0.01f; z += kBayD * 2 + kAisle) {
        rowsZ.push_back(z), facesNorth.push_back(true);
        rowsZ.push_back(z + kBayD), facesNorth.push_back(false);
    }
    for (std::size_t r = 0; r < rowsZ.size(); ++r) {
        const float zc = rowsZ[r] + kBayD * 0.5f;
        for (float half : {-1.f, 1.f}) {
            const float a = half < 0 ? x0 : c.x + kAisle * 0.5f;
            const float z = half < 0 ? c.x - kAisle * 0.5f : x1;
            // Only whole bays count. In a lot 60 wide the left half runs from 2.2 to 26.5, and
            // 24.3 / 2.8 gives 8 bays with the remainder left unmarked.
            const int n = static_cast<int>((z - a) / kBayW);
            for (int k = 0; k < n; ++k) {
                const float xc = a + (k + 0.5f) * kBayW;
                slots.push_back({Vec3(xc, 0, zc), facesNorth[r] ? 0.f : 180.f});
            }
            // One line more than there are bays, since neighbours share a line.
            for (int k = 0; k <= n; ++k)
                p.look.Box(Vec3(a + k * kBayW, kMarkTop - 0.04f, zc), Vec3(0.14f, 0.08f, kBayD - 0.3f), 0, line);
        }
    }
    // By now the hedge, booth, sign and bay lines are already in the piece and stay there; the bay
    // entities, the lamps and the entrance entry are not made.
    if (static_cast<int>(slots.size()) < b.bays) {
        k_.errors.push_back((b.path.empty() ? k_.BlockPath(b) : b.path + "/bays") + ": the parking lot of block [" +
                            std::to_string(b.column) + ", " + std::to_string(b.row) + "] has room for " +
                            std::to_string(slots.size()) + " bays, not " + std::to_string(b.bays));
        return;
    }
    const Vec3 entry = g3 + inward * 4.f;
    // The sort is stable, so bays equally far from the entry keep the order they were generated in
    // and their numbers do not depend on the sort's internals.
    std::stable_sort(slots.begin(), slots.end(),
                     [&](const Slot& s1, const Slot& s2) { return glm::length(s1.at - entry) < glm::length(s2.at - entry); });
    engine::Entity* lot = k_.Child("Parking");
    // Slots beyond the requested number keep their painted lines but get no entity.
    for (int k = 0; k < b.bays; ++k) {
        engine::Entity* bay = k_.Child("Bay" + std::to_string(k), lot);
        bay->transform().SetLocalPosition(slots[static_cast<std::size_t>(k)].at);
        bay->transform().SetLocalRotation(engine::QuatFromEuler({0, slots[static_cast<std::size_t>(k)].yaw, 0}));
    }
    // Lamps down the middle aisle.
    for (float z = lo.y + 10; z < hi.y - 8; z += 16) {
        k_.Solid(p, Vec3(c.x, 3.5f, z), Vec3(0.2f, 7.f, 0.2f), 0, Hex(0x4a4d52));
        p.look.Box(Vec3(c.x, 7.0f, z), Vec3(2.4f, 0.16f, 0.4f), 0, Hex(0xe8e4d0));
    }
    k_.placeEntrance[{b.column, b.row}] = entry;
}

}  // namespace game
