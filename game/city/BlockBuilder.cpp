/*
 * Checks that a block's landmarks fit, fills one Piece according to the block's kind, adds the
 * landmarks and has the kit finish it. Kinds other than park, parking and plaza go to Buildings,
 * which lays four Rows of plots around a courtyard, leaving gaps for the alley and the landmarks.
 * Plot widths, heights and tree spots come from the kit's shared rng, so an added or removed draw
 * changes what is generated after it.
 */
#include "game/city/BlockBuilder.h"

#include <algorithm>

#include "game/city/CityProps.h"
#include "game/city/ParkBuilder.h"
#include "game/city/ParkingBuilder.h"
#include "game/city/PlazaBuilder.h"

namespace game {

engine::Entity* BlockBuilder::BuildBlock(const CityBlock& b, SolidMesh* solids) {
    const Vec2 lo = k_.InnerLo(b.column, b.row), hi = k_.InnerHi(b.column, b.row);
    for (const CityLandmark& l : b.landmarks) {
        const Vec2 c = lo + (hi - lo) * l.at;
        const Vec2 h(l.size.x * 0.5f, l.size.z * 0.5f);
        // The 0.01 margin keeps rounding from rejecting a landmark flush with the edge.
        if (c.x - h.x < lo.x - 0.01f || c.x + h.x > hi.x + 0.01f || c.y - h.y < lo.y - 0.01f || c.y + h.y > hi.y + 0.01f)
            k_.errors.push_back(l.path + ": landmark \"" + l.name + "\" (" + k_.Num(l.size.x) + " by " + k_.Num(l.size.z) +
                                " m at " + k_.Num(l.at.x) + ", " + k_.Num(l.at.y) +
                                ") reaches outside the block's inner area of " + k_.Num(hi.x - lo.x) + " by " +
                                k_.Num(hi.y - lo.y) + " m");
    }
    // The list is the kit's own, so an error recorded earlier, even for another block, stops this
    // one too.
    if (!k_.errors.empty()) return nullptr;
    Piece p;
    const std::string name = "Block" + std::to_string(b.column) + "_" + std::to_string(b.row);
    if (b.kind == "park")
        ParkBuilder(k_, props_).Park(p, b, lo, hi);
    else if (b.kind == "parking")
        ParkingBuilder(k_, props_).Parking(p, b, lo, hi);
    else if (b.kind == "plaza")
        PlazaBuilder(k_, props_).Plaza(p, b, lo, hi);
    else
        Buildings(p, b, lo, hi);
    for (const CityLandmark& l : b.landmarks) Landmark(p, l, lo, hi);
    // Has to follow the landmarks, or their solids would miss the shared mesh.
    if (solids) solids->Append(std::move(p.solid));
    return k_.Finish(p, name);
}

// Walks t along one side from a. The skip spans are distances along that walk, while keepOut holds
// low and high corners in the same plane as a.
void BlockBuilder::Row(Piece& p, const CityBlock& b, Vec2 a, Vec2 along, float length, float depth, Vec2 inward,
                       const std::vector<Vec2>& skip, const std::vector<std::pair<Vec2, Vec2>>& keepOut) {
    float t = 0;
    while (t < length - 3.f) {
        float w = std::min(k_.rng.Range(10.f, 19.f), length - t);
        // With length 40, t 20 and w 15, only 5 would remain, so the plot takes all 20.
        if (length - t - w < 6.f) w = length - t;  // no sliver at the end
        float end = t + w;
        bool skipped = false;
        for (const Vec2& s : skip) {
            // Inside a gap the walk jumps to its far end and draws a new width. For a gap from 27
            // to 33, a plot from 20 to 35 is first cut to end at 27, and the next step resumes at
            // 33.
            if (t >= s.x && t < s.y) {
                t = s.y;
                skipped = true;
                break;
            }
            if (end > s.x && t < s.x) end = s.x;
        }
        if (skipped) continue;
        if (end - t < 3.f) {
            t = end;
            continue;
        }
        const Vec2 p0 = a + along * (t + 0.25f), p1 = a + along * (end - 0.25f) + inward * depth;
        // Sorted because inward can point towards lower coordinates, which puts p1 below p0.
        const Vec2 lo = glm::min(p0, p1), hi = glm::max(p0, p1);
        bool blocked = false;
        for (const auto& k : keepOut) blocked = blocked || k_.Overlaps(lo, hi, k.first - Vec2(1), k.second + Vec2(1));
        if (!blocked) {
            float h = k_.rng.Range(b.height.x, b.height.y);
            // An occasional tower: with heights 8 to 20, a drawn 20 grows to 30 and is capped at
            // 28.
            if (k_.rng.Range(0, 6) == 0) h = std::min(b.height.y * 1.4f, h * 1.5f);
            const char* roofs[] = {"plain", "tank", "stepped", "plain"};
            props_.Building(p, lo, hi, h, k_.Facade(), roofs[k_.rng.Range(0, 4)], Vec3(-inward.x, 0, -inward.y),
                            k_.rng.Range(0, 3) != 0);
        }
        t = end;
    }
}

void BlockBuilder::Buildings(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi) {
    k_.Slab(p, lo, hi, Hex(0x8f8a80));
    const float w = hi.x - lo.x, dz = hi.y - lo.y;
    // At most 36% per side, so at least 28% of each dimension stays open in the middle.
    const float depth = std::min({16.f, w * 0.36f, dz * 0.36f});
    constexpr float kAlley = 6.f;
    std::vector<Vec2> skipX, skipZ;
    if (b.alley == "ns") skipX.push_back(Vec2(w * 0.5f - kAlley * 0.5f, w * 0.5f + kAlley * 0.5f));
    // The side rows start at depth, not at the block's edge, hence the subtraction: with dz 60 and
    // depth 16 the gap is 11 to 17 along the row, which is 27 to 33 in the block.
    if (b.alley == "ew") skipZ.push_back(Vec2(dz * 0.5f - depth - kAlley * 0.5f, dz * 0.5f - depth + kAlley * 0.5f));
    std::vector<std::pair<Vec2, Vec2>> keepOut;
    for (const CityLandmark& l : b.landmarks) {
        const Vec2 c = lo + (hi - lo) * l.at;
        keepOut.emplace_back(c - Vec2(l.size.x, l.size.z) * 0.5f, c + Vec2(l.size.x, l.size.z) * 0.5f);
    }
    Row(p, b, lo, {1, 0}, w, depth, {0, 1}, skipX, keepOut);
    Row(p, b, {lo.x, hi.y}, {1, 0}, w, depth, {0, -1}, skipX, keepOut);
    // The first two rows own the corners, so these are shorter by a depth at both ends.
    Row(p, b, {lo.x, lo.y + depth}, {0, 1}, dz - 2 * depth, depth, {1, 0}, skipZ, keepOut);
    Row(p, b, {hi.x, lo.y + depth}, {0, 1}, dz - 2 * depth, depth, {-1, 0}, skipZ, keepOut);
    // The courtyard: a few trees, and bins and crates along the alley.
    const Vec2 c = (lo + hi) * 0.5f;
    for (int k = 0; k < 3; ++k) {
        const Vec2 q =
            c + Vec2(k_.rng.Range(-1.f, 1.f) * (w * 0.5f - depth - 4), k_.rng.Range(-1.f, 1.f) * (dz * 0.5f - depth - 4));
        if (glm::length(q - c) < 6) continue;
        props_.Tree(p, Vec3(q.x, 0, q.y), 1.0f);
    }
    if (b.alley == "ns" || b.alley == "ew") {
        const bool ns = b.alley == "ns";
        for (int k = 0; k < 5; ++k) {
            // For a 60 m run the offsets are -19.2, -9.6, 0, 9.6 and 19.2; the zero one is dropped
            // below.
            const float along = (k - 2) * (ns ? dz : w) * 0.16f;
            const float side = (k % 2 ? 1.f : -1.f) * (kAlley * 0.5f - 0.7f);
            const Vec3 q = ns ? Vec3(c.x + side, 0, c.y + along) : Vec3(c.x + along, 0, lo.y + dz * 0.5f + side);
            if (std::abs(along) < 4) continue;  // the middle of the alley stays open
            if (k % 2)
                k_.Solid(p, q + Vec3(0, 0.65f, 0), ns ? Vec3(1.0f, 1.3f, 1.9f) : Vec3(1.9f, 1.3f, 1.0f), 0, Hex(0x2f6a4a));
            else
                k_.Solid(p, q + Vec3(0, 0.45f, 0), Vec3(0.9f, 0.9f, 0.9f), 0.3f, Hex(0x9a7a4f));
        }
    }
}

void BlockBuilder::Landmark(Piece& p, const CityLandmark& l, Vec2 lo, Vec2 hi) {
    // Must match the centre used for keepOut in Buildings, or plots would overlap the landmark.
    const Vec2 c = lo + (hi - lo) * l.at;
    const Vec2 h(l.size.x * 0.5f, l.size.z * 0.5f);
    const Color body = l.hasColor ? l.color : k_.Facade();
    props_.Building(p, c - h, c + h, l.size.y, body, l.roof, Vec3(0), false);
    // Recorded for anchors of kind "roof", which look the landmark up by name.
    k_.roofs[l.name] = Vec3(c.x, l.size.y + 0.15f, c.y);
}

}  // namespace game
