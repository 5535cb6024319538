#include "game/city/BridgeBuilder.h"

#include <algorithm>

#include "engine/core/Entity.h"

namespace game {

namespace {

const Color kAsphalt{0.20f, 0.20f, 0.22f, 1};
const Color kConcrete = Hex(0x9d9b95);
const Color kWhite{0.92f, 0.92f, 0.90f, 1};
const Color kYellow{0.95f, 0.78f, 0.15f, 1};

}  // namespace

void BridgeBuilder::BuildBridges() {
    const std::vector<Vec2>& path = k_.fastRoadPath;
    const std::vector<float>& h = k_.fastRoadHeight;
    int number = 0;
    if (path.size() == h.size()) {
        // Each run of points off the ground, with the point on the ground either side (the
        // course's ends are always on it).
        for (std::size_t q = 1; q + 1 < path.size(); ++q) {
            if (h[q] <= 0) continue;
            std::size_t last = q;
            while (last + 1 < path.size() && h[last] > 0) ++last;
            BuildDeck(q - 1, last, number++);
            q = last;
        }
    }
    BuildSpurEnds();
}

void BridgeBuilder::BuildDeck(std::size_t first, std::size_t last, int number) {
    const std::vector<Vec2>& path = k_.fastRoadPath;
    const CityDescription& d = k_.desc;
    const float hw = d.fastLanes * d.laneWidth;
    const float edge = hw + kShoulder, outer = edge + kParapetWidth;
    Piece p;
    // Centre and right-hand side at each point, the side square to the course there, so
    // the pieces between the points meet without gaps.
    std::vector<Vec3> c, r;
    for (std::size_t k = first; k <= last; ++k) {
        c.emplace_back(path[k].x, k_.fastRoadHeight[k], path[k].y);
        const Vec2 along = path[std::min(k + 1, path.size() - 1)] - path[k == 0 ? 0 : k - 1];
        r.push_back(traffic::RightOf(traffic::FlatDir(Vec3(along.x, 0, along.y))));
    }
    const Vec3 up(0, 1, 0), down(0, -1, 0);
    // A band at `lo`..`hi` from the centre line (negative: the left), lifted by `y`, over
    // the part t0..t1 of the piece between points k and k + 1.
    auto at = [&](std::size_t k, float t, float off, float y) {
        return glm::mix(c[k] + r[k] * off, c[k + 1] + r[k + 1] * off, t) + Vec3(0, y, 0);
    };
    auto band = [&](std::size_t k, float t0, float t1, float lo, float hi, float y, Color col) {
        p.look.Quad(at(k, t0, lo, y), at(k, t1, lo, y), at(k, t1, hi, y), at(k, t0, hi, y), up, col);
    };
    // From afar the deck is the same without its markings.
    auto both = [&](const Vec3& a, const Vec3& b, const Vec3& e, const Vec3& f, const Vec3& n, Color col) {
        p.look.Quad(a, b, e, f, n, col);
        p.far.Quad(a, b, e, f, n, col);
    };
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
        const float len = glm::length(traffic::Flat(c[k + 1] - c[k]));
        // The carriageway and the shoulders, and the deck's underside.
        both(at(k, 0, -edge, 0), at(k, 1, -edge, 0), at(k, 1, edge, 0), at(k, 0, edge, 0), up, kAsphalt);
        p.solid.Quad(at(k, 0, -outer, 0), at(k, 1, -outer, 0), at(k, 1, outer, 0), at(k, 0, outer, 0));
        both(at(k, 0, -outer, -kDeckDepth), at(k, 1, -outer, -kDeckDepth), at(k, 1, outer, -kDeckDepth),
             at(k, 0, outer, -kDeckDepth), down, kConcrete);
        for (float side : {1.f, -1.f}) {
            const Vec3 out = r[k] * side;
            // The parapet: its face towards the road, its top, and the deck's outer face.
            const float e = edge * side, o = outer * side;
            const Vec3 inner[4] = {at(k, 0, e, 0), at(k, 1, e, 0), at(k, 1, e, kParapetHeight), at(k, 0, e, kParapetHeight)};
            const Vec3 top[4] = {at(k, 0, e, kParapetHeight), at(k, 1, e, kParapetHeight), at(k, 1, o, kParapetHeight),
                                 at(k, 0, o, kParapetHeight)};
            const Vec3 face[4] = {at(k, 0, o, -kDeckDepth), at(k, 1, o, -kDeckDepth), at(k, 1, o, kParapetHeight),
                                  at(k, 0, o, kParapetHeight)};
            both(inner[0], inner[1], inner[2], inner[3], -out, kConcrete);
            both(top[0], top[1], top[2], top[3], up, Shade(kConcrete, 1.08f));
            both(face[0], face[1], face[2], face[3], out, kConcrete);
            for (const Vec3* q : {inner, top, face}) p.solid.Quad(q[0], q[1], q[2], q[3]);
            // Markings: the double centre line, the edge lines, dashes between lanes.
            band(k, 0, 1, side * 0.07f, side * 0.17f, 0.02f, kYellow);
            band(k, 0, 1, side * (hw - 0.2f), side * (hw - 0.05f), 0.02f, kWhite);
            for (int lane = 1; lane < d.fastLanes; ++lane)
                for (float s = 1.5f; s + 3.f < len; s += 9.f)
                    band(k, s / len, (s + 3.f) / len, side * (lane * d.laneWidth - 0.06f), side * (lane * d.laneWidth + 0.06f),
                         0.02f, kWhite);
        }
    }
    // Piers under the points high enough to need one, none on or beside a road below.
    for (std::size_t k = 1; k + 1 < c.size(); ++k) {
        const float height = c[k].y - kDeckDepth;
        if (height < 1.f) continue;
        bool clear = true;
        for (const auto& [a, b] : k_.spurLines) {
            float t;
            clear = clear && traffic::SegmentDistance(c[k], Vec3(a.x, 0, a.y), Vec3(b.x, 0, b.y), t) >
                                 d.lanes * d.laneWidth + d.sidewalk + 3.f;
        }
        if (!clear) continue;
        k_.Solid(p, Vec3(c[k].x, height * 0.5f, c[k].z), Vec3(2.2f, height, 1.4f), traffic::YawOf(r[k]), kConcrete);
        p.far.Box(Vec3(c[k].x, height * 0.5f, c[k].z), Vec3(2.2f, height, 1.4f), traffic::YawOf(r[k]), kConcrete);
    }
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Vec3& q : c) lo = glm::min(lo, Vec2(q.x, q.z) - Vec2(outer)), hi = glm::max(hi, Vec2(q.x, q.z) + Vec2(outer));
    k_.CullByDistance(k_.Finish(p, "Bridge" + std::to_string(number)), lo, hi);
}

void BridgeBuilder::BuildSpurEnds() {
    if (k_.spurLines.empty()) return;
    Piece p;
    for (const auto& [a, b] : k_.spurLines)
        p.look.Cylinder(Vec3(b.x, 0.02f, b.y), 2 * (2 * k_.desc.lanes * k_.desc.laneWidth + 2.f), 0.04f, kAsphalt);
    k_.Finish(p, "SpurEnds", "Untagged", false);
}

}  // namespace game
