#include "game/city/CityBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/SceneLighting.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/MeshBatch.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

QW_COMPONENT(CityBuilder) {
    type.Field("description", &CityBuilder::description).Op("Build", &CityBuilder::Build);
}

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Heights of the flat layers above the street ground (y = 0), far enough apart that the
// depth buffer keeps them apart from a camera high above the district.
constexpr float kSlabTop = 0.05f;  // courtyards, grass, parking asphalt, plaza, quay
constexpr float kMarkTop = 0.10f;  // paths, bay lines, paving bands
// How far the seabed lies below the street ground.
constexpr float kSeabedTop = 6.f;
// How close an obstacle may come to a lane's centre line: half a car and a margin.
constexpr float kLaneClearance = 1.2f;

Color Shade(Color c, float k) { return {std::min(c.r * k, 1.f), std::min(c.g * k, 1.f), std::min(c.b * k, 1.f), c.a}; }
Color Hex(unsigned rgb) { return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, 1}; }

Vec3 Rotate(const Vec3& p, float yaw) {
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    return {p.x * cs + p.z * sn, p.y, -p.x * sn + p.z * cs};
}

// Triangles for one MeshShape, gathered in the city's local space.
struct SolidMesh {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    void Box(const Vec3& c, const Vec3& size, float yaw = 0) {
        const int base = static_cast<int>(vertices.size());
        const Vec3 h = size * 0.5f;
        for (int i = 0; i < 8; ++i)
            vertices.push_back(c + Rotate(Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z), yaw));
        static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : faces)
            for (int k : f) triangles.push_back(base + k);
    }
    bool Empty() const { return triangles.empty(); }
};

// A solid's box on the ground plane, for checking where anchors stand.
struct Footprint {
    Vec2 lo, hi;
    float top;
};

// One part of the district: a batched look and a merged collider.
struct Piece {
    traffic::MeshBatch look;
    SolidMesh solid;
};

// An obstacle's footprint beside its road.
struct ObstacleShape {
    const CityObstacle* source;
    Vec3 center;  // on the ground
    Vec3 dir;     // along the road
    float halfAlong, halfAcross, height;
};

class Generator {
public:
    Generator(engine::Engine& e, engine::Entity& root, const CityDescription& d)
        : e_(e), root_(root), d_(d), rng_(static_cast<std::uint64_t>(d.seed) * 2654435761u + 17) {}

    std::vector<std::string> errors;

    bool Run(traffic::RoadNetwork*& network) {
        network = BuildStreets();
        CheckDocks();
        PlaceObstacles(*network);
        if (!errors.empty()) return false;
        for (int r = 0; r + 1 < d_.rows; ++r)
            for (int c = 0; c + 1 < d_.columns; ++c) BuildBlock(d_.BlockAt(c, r));
        BuildDocks();
        BuildOutskirts();
        BuildFurniture(*network);
        BuildObstacles();
        PlaceAnchors();
        if (!errors.empty()) return false;
        BuildEnvironment();
        return true;
    }

private:
    // ---- layout ----------------------------------------------------------------------
    int Cols() const { return d_.columns; }
    int Rows() const { return d_.rows; }
    bool WideRow(int j) const { return std::find(d_.wideRows.begin(), d_.wideRows.end(), j) != d_.wideRows.end(); }
    bool WideCol(int i) const { return std::find(d_.wideColumns.begin(), d_.wideColumns.end(), i) != d_.wideColumns.end(); }
    int LanesRow(int j) const { return WideRow(j) ? d_.wideLanes : d_.lanes; }
    int LanesCol(int i) const { return WideCol(i) ? d_.wideLanes : d_.lanes; }
    float HwRow(int j) const { return LanesRow(j) * d_.laneWidth; }
    float HwCol(int i) const { return LanesCol(i) * d_.laneWidth; }
    Vec3 Node(int i, int j) const { return {i * d_.block.x, 0, j * d_.block.y}; }
    int NodeIndex(int i, int j) const { return j * Cols() + i; }
    Vec2 InnerLo(int c, int r) const { return {c * d_.block.x + HwCol(c) + d_.sidewalk, r * d_.block.y + HwRow(r) + d_.sidewalk}; }
    Vec2 InnerHi(int c, int r) const {
        return {(c + 1) * d_.block.x - HwCol(c + 1) - d_.sidewalk, (r + 1) * d_.block.y - HwRow(r + 1) - d_.sidewalk};
    }
    float MaxX() const { return (Cols() - 1) * d_.block.x; }
    float MaxZ() const { return (Rows() - 1) * d_.block.y; }
    // The street ground the road network lays reaches this far beyond the outer nodes.
    static constexpr float kMargin = 30.f;

    Color Facade() { return d_.palette[static_cast<std::size_t>(rng_.Range(0, static_cast<int>(d_.palette.size())))]; }

    engine::Entity* Child(const std::string& name, engine::Entity* parent = nullptr) {
        return e_.CreateObject(name, parent ? parent : &root_);
    }

    // The look as one renderer on `name`, the solids as one collider on its child.
    engine::Entity* Finish(Piece& p, const std::string& name, const std::string& tag = "Untagged", bool shadows = true) {
        engine::Entity* o = Child(name);
        if (!p.look.Empty()) {
            auto* mr = o->Add<engine::MeshDrawer>();
            mr->SetCustomMesh(p.look.Finish());
            mr->castShadows = shadows;
        }
        if (!p.solid.Empty()) {
            // The collider puts the middle of its vertices' box at its object, so the
            // vertices are given centred on an object placed at that middle.
            Vec3 lo(1e30f), hi(-1e30f);
            for (const Vec3& v : p.solid.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
            const Vec3 mid = (lo + hi) * 0.5f;
            std::vector<Vec3> centred;
            centred.reserve(p.solid.vertices.size());
            for (const Vec3& v : p.solid.vertices) centred.push_back(v - mid);
            engine::Entity* c = Child("Collider", o);
            c->tag = tag;
            c->transform().SetLocalPosition(mid);
            auto* mc = c->Add<engine::MeshShape>();
            mc->SetMesh(std::move(centred), std::move(p.solid.triangles));
            mc->friction = 0.8f;
        }
        return o;
    }

    void Solid(Piece& p, const Vec3& c, const Vec3& size, float yaw, Color col) {
        p.look.Box(c, size, yaw, col);
        p.solid.Box(c, size, yaw);
        AddFootprint(c, size, yaw);
    }
    void AddFootprint(const Vec3& c, const Vec3& size, float yaw) {
        const Vec3 h = size * 0.5f;
        Vec2 lo(1e30f), hi(-1e30f);
        for (int i = 0; i < 4; ++i) {
            const Vec3 q = c + Rotate(Vec3(i & 1 ? h.x : -h.x, 0, i & 2 ? h.z : -h.z), yaw);
            lo = glm::min(lo, Vec2(q.x, q.z)), hi = glm::max(hi, Vec2(q.x, q.z));
        }
        footprints_.push_back({lo, hi, c.y + h.y});
    }

    // ---- streets ---------------------------------------------------------------------
    traffic::RoadNetwork* BuildStreets() {
        engine::Entity* o = Child("Roads");
        auto* n = o->Add<traffic::RoadNetwork>();
        for (int j = 0; j < Rows(); ++j)
            for (int i = 0; i < Cols(); ++i) {
                traffic::RoadNode node;
                node.position = Node(i, j);
                node.signals = std::find(d_.signals.begin(), d_.signals.end(), std::make_pair(i, j)) != d_.signals.end();
                n->nodes.push_back(node);
            }
        for (int j = 0; j < Rows(); ++j)
            for (int i = 0; i < Cols(); ++i) {
                traffic::Road r;
                r.laneWidth = d_.laneWidth;
                r.sidewalk = d_.sidewalk;
                r.speedLimit = d_.speedLimit;
                if (i + 1 < Cols()) {
                    r.from = NodeIndex(i, j), r.to = NodeIndex(i + 1, j);
                    r.lanes = LanesRow(j), r.major = WideRow(j);
                    n->roads.push_back(r);
                }
                if (j + 1 < Rows()) {
                    r.from = NodeIndex(i, j), r.to = NodeIndex(i, j + 1);
                    r.lanes = LanesCol(i), r.major = WideCol(i);
                    n->roads.push_back(r);
                }
            }
        n->Rebuild();
        return n;
    }

    // ---- blocks ----------------------------------------------------------------------
    void BuildBlock(const CityBlock& b) {
        const Vec2 lo = InnerLo(b.column, b.row), hi = InnerHi(b.column, b.row);
        for (const CityLandmark& l : b.landmarks) {
            const Vec2 c = lo + (hi - lo) * l.at;
            const Vec2 h(l.size.x * 0.5f, l.size.z * 0.5f);
            if (c.x - h.x < lo.x - 0.01f || c.x + h.x > hi.x + 0.01f || c.y - h.y < lo.y - 0.01f || c.y + h.y > hi.y + 0.01f)
                errors.push_back(l.path + ": landmark \"" + l.name + "\" (" + Num(l.size.x) + " by " + Num(l.size.z) +
                                 " m at " + Num(l.at.x) + ", " + Num(l.at.y) + ") reaches outside the block's inner area of " +
                                 Num(hi.x - lo.x) + " by " + Num(hi.y - lo.y) + " m");
        }
        if (!errors.empty()) return;
        Piece p;
        const std::string name = "Block" + std::to_string(b.column) + "_" + std::to_string(b.row);
        if (b.kind == "park") Park(p, b, lo, hi);
        else if (b.kind == "parking") Parking(p, b, lo, hi);
        else if (b.kind == "plaza") Plaza(p, b, lo, hi);
        else Buildings(p, b, lo, hi);
        for (const CityLandmark& l : b.landmarks) Landmark(p, l, lo, hi);
        Finish(p, name);
    }

    void Slab(Piece& p, Vec2 lo, Vec2 hi, Color c, float top = kSlabTop) {
        p.look.Box(Vec3((lo.x + hi.x) * 0.5f, top - 0.05f, (lo.y + hi.y) * 0.5f), Vec3(hi.x - lo.x, 0.1f, hi.y - lo.y), 0, c);
    }

    static bool Overlaps(Vec2 alo, Vec2 ahi, Vec2 blo, Vec2 bhi) {
        return alo.x < bhi.x && ahi.x > blo.x && alo.y < bhi.y && ahi.y > blo.y;
    }

    // A building on the rectangle lo-hi, `h` high; `out` is the street side (for shops).
    void Building(Piece& p, Vec2 lo, Vec2 hi, float h, Color body, const std::string& roof, Vec3 out, bool shops) {
        const Vec3 c((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f);
        const Vec3 s(hi.x - lo.x, h, hi.y - lo.y);
        const float roofTop = h + 0.15f;
        p.look.Box(c + Vec3(0, h * 0.5f, 0), s, 0, body);
        p.solid.Box(c + Vec3(0, roofTop * 0.5f, 0), Vec3(s.x, roofTop, s.z));
        footprints_.push_back({lo, hi, roofTop});
        // Ground floor, window bands and the piers between the windows.
        const Color base = shops ? Shade(body, 0.72f) : Shade(body, 0.86f);
        p.look.Box(c + Vec3(0, 1.6f, 0), Vec3(s.x + 0.12f, 3.1f, s.z + 0.12f), 0, base);
        const Color glass = Hex(0x3a4d60 + 0x010101 * static_cast<unsigned>(rng_.Range(0, 24)));
        for (float y = 4.6f; y + 0.6f < h - 0.9f; y += 3.2f) p.look.Box(c + Vec3(0, y, 0), Vec3(s.x + 0.1f, 1.25f, s.z + 0.1f), 0, glass);
        if (h > 6) {
            const float ph = h - 3.6f, py = 3.2f + ph * 0.5f;
            const int nx = std::max(1, static_cast<int>(s.x / 3.2f)), nz = std::max(1, static_cast<int>(s.z / 3.2f));
            for (int k = 1; k < nx; ++k)
                p.look.Box(Vec3(lo.x + s.x * k / nx, py, c.z), Vec3(0.45f, ph, s.z + 0.16f), 0, body);
            for (int k = 1; k < nz; ++k)
                p.look.Box(Vec3(c.x, py, lo.y + s.z * k / nz), Vec3(s.x + 0.16f, ph, 0.45f), 0, body);
        }
        // Cornice and roof.
        const Color rim = Shade(body, 0.78f);
        p.look.Box(c + Vec3(0, h - 0.05f, 0), Vec3(s.x + 0.3f, 0.24f, s.z + 0.3f), 0, rim);
        p.look.Box(c + Vec3(0, h + 0.05f, 0), Vec3(s.x - 0.1f, 0.2f, s.z - 0.1f), 0, Hex(0x5a5c60));
        const bool parapet = roof == "flat" || roof == "garden" || rng_.Range(0, 3) == 0;
        if (parapet) {
            const float y = roofTop + 0.35f;
            for (float side : {-1.f, 1.f}) {
                Solid(p, Vec3(c.x, y, c.z + side * (s.z * 0.5f - 0.15f)), Vec3(s.x, 0.7f, 0.3f), 0, rim);
                Solid(p, Vec3(c.x + side * (s.x * 0.5f - 0.15f), y, c.z), Vec3(0.3f, 0.7f, s.z - 0.6f), 0, rim);
            }
        }
        if (roof == "garden") {
            p.look.Box(c + Vec3(0, roofTop + 0.05f, 0), Vec3(s.x - 2.4f, 0.1f, s.z - 2.4f), 0, Hex(0x5f8f45));
            for (float sx : {-1.f, 1.f})
                for (float sz : {-1.f, 1.f}) {
                    const Vec3 q = c + Vec3(sx * (s.x * 0.5f - 1.3f), roofTop, sz * (s.z * 0.5f - 1.3f));
                    Solid(p, q + Vec3(0, 0.3f, 0), Vec3(1.2f, 0.6f, 1.2f), 0, Hex(0x8a6a4a));
                    p.look.Sphere(q + Vec3(0, 1.3f, 0), Vec3(1.6f, 1.5f, 1.6f), Hex(0x3f7a36));
                }
        } else if (roof == "tank") {
            const Vec3 q = c + Vec3(s.x * 0.25f, roofTop, s.z * 0.2f);
            Solid(p, q + Vec3(0, 0.6f, 0), Vec3(2.2f, 1.2f, 2.2f), 0, Hex(0x4a4640));
            p.look.Cylinder(q + Vec3(0, 2.5f, 0), 2.6f, 2.6f, Hex(0x8a6546));
            p.look.Cylinder(q + Vec3(0, 3.9f, 0), 2.8f, 0.25f, Hex(0x5a4030));
            p.solid.Box(q + Vec3(0, 2.5f, 0), Vec3(2.6f, 2.6f, 2.6f));
        } else if (roof == "stepped" && s.x > 8 && s.z > 8) {
            const Vec3 q = c + Vec3(-s.x * 0.1f, roofTop, s.z * 0.1f);
            const Vec3 us(s.x * 0.55f, std::min(6.f, h * 0.3f), s.z * 0.55f);
            Solid(p, q + Vec3(0, us.y * 0.5f, 0), us, 0, Shade(body, 1.06f));
            for (float y = 1.4f; y + 0.6f < us.y - 0.4f; y += 3.2f)
                p.look.Box(q + Vec3(0, y, 0), Vec3(us.x + 0.1f, 1.2f, us.z + 0.1f), 0, glass);
            p.look.Box(q + Vec3(0, us.y + 0.05f, 0), Vec3(us.x + 0.3f, 0.2f, us.z + 0.3f), 0, rim);
        }
        if (roof != "flat" && roof != "garden") {
            // Air conditioning units and a stair hut.
            const int units = rng_.Range(1, 4);
            for (int k = 0; k < units; ++k) {
                const Vec3 q(rng_.Range(lo.x + 1.5f, std::max(lo.x + 1.6f, hi.x - 1.5f)), roofTop + 0.45f,
                             rng_.Range(lo.y + 1.5f, std::max(lo.y + 1.6f, hi.y - 1.5f)));
                Solid(p, q, Vec3(1.4f, 0.9f, 1.0f), 0, Hex(0xa8acae));
            }
            if (s.x > 9 && s.z > 9 && roof != "stepped") {
                const Vec3 q = c + Vec3(-s.x * 0.3f, roofTop + 1.3f, -s.z * 0.3f);
                Solid(p, q, Vec3(2.6f, 2.6f, 3.0f), 0, Shade(body, 0.9f));
            }
            if (h > 30) p.look.Cylinder(c + Vec3(0, roofTop + 4, 0), 0.15f, 8, Hex(0x9a9a9a));
        } else if (roof == "flat") {
            // One small unit in a corner; the rest of the roof stays clear for landing.
            const Vec3 q(hi.x - 1.4f, roofTop + 0.45f, hi.y - 1.4f);
            Solid(p, q, Vec3(1.2f, 0.9f, 1.0f), 0, Hex(0xa8acae));
        }
        // Shop fronts on the street side: a door and an awning.
        if (shops && glm::length(out) > 0.5f) {
            const bool alongX = std::abs(out.z) > 0.5f;
            const float facade = alongX ? s.x : s.z;
            const Vec3 face = c + Vec3(out.x * s.x * 0.5f, 0, out.z * s.z * 0.5f);
            const Color awnings[] = {Hex(0xb8433a), Hex(0x2f7a58), Hex(0x2f5c9a), Hex(0xd08a2c), Hex(0x7a3f7a)};
            const Color aw = awnings[rng_.Range(0, 5)];
            const float len = facade * 0.7f;
            p.look.Box(face + out * 0.8f + Vec3(0, 3.45f, 0), alongX ? Vec3(len, 0.12f, 1.5f) : Vec3(1.5f, 0.12f, len), 0, aw);
            p.look.Box(face + out * 0.1f + Vec3(0, 1.2f, 0), alongX ? Vec3(1.6f, 2.4f, 0.1f) : Vec3(0.1f, 2.4f, 1.6f), 0,
                       Hex(0x3a2e28));
        }
    }

    // Plots along one side of the block: from `a` along `along` for `length` metres, `depth`
    // deep towards `inward`; the stretches in `skip` (distances along) stay open.
    void Row(Piece& p, const CityBlock& b, Vec2 a, Vec2 along, float length, float depth, Vec2 inward,
             const std::vector<Vec2>& skip, const std::vector<std::pair<Vec2, Vec2>>& keepOut) {
        float t = 0;
        while (t < length - 3.f) {
            float w = std::min(rng_.Range(10.f, 19.f), length - t);
            if (length - t - w < 6.f) w = length - t;  // no sliver at the end
            float end = t + w;
            bool skipped = false;
            for (const Vec2& s : skip) {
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
            const Vec2 lo = glm::min(p0, p1), hi = glm::max(p0, p1);
            bool blocked = false;
            for (const auto& k : keepOut) blocked = blocked || Overlaps(lo, hi, k.first - Vec2(1), k.second + Vec2(1));
            if (!blocked) {
                float h = rng_.Range(b.height.x, b.height.y);
                if (rng_.Range(0, 6) == 0) h = std::min(b.height.y * 1.4f, h * 1.5f);
                const char* roofs[] = {"plain", "tank", "stepped", "plain"};
                Building(p, lo, hi, h, Facade(), roofs[rng_.Range(0, 4)], Vec3(-inward.x, 0, -inward.y), rng_.Range(0, 3) != 0);
            }
            t = end;
        }
    }

    void Buildings(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi) {
        Slab(p, lo, hi, Hex(0x8f8a80));
        const float w = hi.x - lo.x, dz = hi.y - lo.y;
        const float depth = std::min({16.f, w * 0.36f, dz * 0.36f});
        constexpr float kAlley = 6.f;
        std::vector<Vec2> skipX, skipZ;
        if (b.alley == "ns") skipX.push_back(Vec2(w * 0.5f - kAlley * 0.5f, w * 0.5f + kAlley * 0.5f));
        if (b.alley == "ew") skipZ.push_back(Vec2(dz * 0.5f - depth - kAlley * 0.5f, dz * 0.5f - depth + kAlley * 0.5f));
        std::vector<std::pair<Vec2, Vec2>> keepOut;
        for (const CityLandmark& l : b.landmarks) {
            const Vec2 c = lo + (hi - lo) * l.at;
            keepOut.emplace_back(c - Vec2(l.size.x, l.size.z) * 0.5f, c + Vec2(l.size.x, l.size.z) * 0.5f);
        }
        Row(p, b, lo, {1, 0}, w, depth, {0, 1}, skipX, keepOut);
        Row(p, b, {lo.x, hi.y}, {1, 0}, w, depth, {0, -1}, skipX, keepOut);
        Row(p, b, {lo.x, lo.y + depth}, {0, 1}, dz - 2 * depth, depth, {1, 0}, skipZ, keepOut);
        Row(p, b, {hi.x, lo.y + depth}, {0, 1}, dz - 2 * depth, depth, {-1, 0}, skipZ, keepOut);
        // The courtyard: a few trees, and bins and crates along the alley.
        const Vec2 c = (lo + hi) * 0.5f;
        for (int k = 0; k < 3; ++k) {
            const Vec2 q = c + Vec2(rng_.Range(-1.f, 1.f) * (w * 0.5f - depth - 4), rng_.Range(-1.f, 1.f) * (dz * 0.5f - depth - 4));
            if (glm::length(q - c) < 6) continue;
            Tree(p, Vec3(q.x, 0, q.y), 1.0f);
        }
        if (b.alley == "ns" || b.alley == "ew") {
            const bool ns = b.alley == "ns";
            for (int k = 0; k < 5; ++k) {
                const float along = (k - 2) * (ns ? dz : w) * 0.16f;
                const float side = (k % 2 ? 1.f : -1.f) * (kAlley * 0.5f - 0.7f);
                const Vec3 q = ns ? Vec3(c.x + side, 0, c.y + along) : Vec3(c.x + along, 0, lo.y + dz * 0.5f + side);
                if (std::abs(along) < 4) continue;  // the middle of the alley stays open
                if (k % 2) Solid(p, q + Vec3(0, 0.65f, 0), ns ? Vec3(1.0f, 1.3f, 1.9f) : Vec3(1.9f, 1.3f, 1.0f), 0, Hex(0x2f6a4a));
                else Solid(p, q + Vec3(0, 0.45f, 0), Vec3(0.9f, 0.9f, 0.9f), 0.3f, Hex(0x9a7a4f));
            }
        }
    }

    void Tree(Piece& p, Vec3 at, float scale) {
        const float hTrunk = 2.4f * scale;
        p.look.Cylinder(at + Vec3(0, hTrunk * 0.5f, 0), 0.32f * scale, hTrunk, Hex(0x5c4331));
        p.solid.Box(at + Vec3(0, hTrunk * 0.5f, 0), Vec3(0.36f * scale, hTrunk, 0.36f * scale));
        AddFootprint(at + Vec3(0, hTrunk * 0.5f, 0), Vec3(0.36f * scale, hTrunk, 0.36f * scale), 0);
        const Color greens[] = {Hex(0x3f7a36), Hex(0x4d8a3a), Hex(0x356b30), Hex(0x5a9443)};
        const Color g = greens[rng_.Range(0, 4)];
        p.look.Sphere(at + Vec3(0, hTrunk + 1.2f * scale, 0), Vec3(3.2f, 2.8f, 3.2f) * scale, g);
        p.look.Sphere(at + Vec3(0.5f, hTrunk + 2.3f * scale, -0.3f) * Vec3(scale, 1, scale), Vec3(2.2f, 2.0f, 2.2f) * scale,
                      Shade(g, 1.1f));
    }

    void Bench(Piece& p, Vec3 at, float yaw) {
        Solid(p, at + Vec3(0, 0.45f, 0), Vec3(1.8f, 0.12f, 0.55f), yaw, Hex(0x8a5a34));
        p.look.Box(at + Rotate(Vec3(0, 0.8f, -0.25f), yaw), Vec3(1.8f, 0.45f, 0.08f), yaw, Hex(0x8a5a34));
        for (float s : {-0.75f, 0.75f}) p.look.Box(at + Rotate(Vec3(s, 0.22f, 0), yaw), Vec3(0.1f, 0.44f, 0.5f), yaw, Hex(0x2c2c2e));
    }

    void Park(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi) {
        Slab(p, lo, hi, Hex(0x5d9a45));
        const Vec2 c = (lo + hi) * 0.5f;
        const Color path = Hex(0xcdb98f);
        // Paths: a cross through the middle, a ring, and the round square where they meet.
        p.look.Box(Vec3(c.x, kMarkTop - 0.04f, c.y), Vec3(hi.x - lo.x, 0.08f, 3.2f), 0, path);
        p.look.Box(Vec3(c.x, kMarkTop - 0.04f, c.y), Vec3(3.2f, 0.08f, hi.y - lo.y), 0, path);
        const float rx = (hi.x - lo.x) * 0.32f, rz = (hi.y - lo.y) * 0.32f;
        for (float s : {-1.f, 1.f}) {
            p.look.Box(Vec3(c.x, kMarkTop - 0.04f, c.y + s * rz), Vec3(rx * 2 + 3.2f, 0.08f, 2.6f), 0, path);
            p.look.Box(Vec3(c.x + s * rx, kMarkTop - 0.04f, c.y), Vec3(2.6f, 0.08f, rz * 2 + 2.6f), 0, path);
        }
        p.look.Cylinder(Vec3(c.x, 0.07f, c.y), 11.f, 0.14f, Hex(0xd8c8a2));
        for (int k = 0; k < 4; ++k) {
            const float a = k * 1.5707963f + 0.785f;
            Bench(p, Vec3(c.x + std::sin(a) * 4.4f, 0.14f, c.y + std::cos(a) * 4.4f), a + 3.14159f);
        }
        // A pond in one quarter.
        if (b.pond) {
            const Vec3 q(c.x + rx * 0.5f, 0, c.y - rz * 0.5f);
            p.look.Cylinder(q + Vec3(0, 0.2f, 0), 12.f, 0.4f, Hex(0x9a958a));
            p.look.Cylinder(q + Vec3(0, 0.22f, 0), 11.f, 0.44f, Hex(0x3f7f9f));
            p.solid.Box(q + Vec3(0, 0.2f, 0), Vec3(11.f, 0.4f, 11.f));
            AddFootprint(q + Vec3(0, 0.2f, 0), Vec3(12.f, 0.4f, 12.f), 0);
        }
        // Trees away from the paths.
        int placed = 0;
        for (int tries = 0; tries < b.trees * 8 && placed < b.trees; ++tries) {
            const Vec2 q(rng_.Range(lo.x + 2.5f, hi.x - 2.5f), rng_.Range(lo.y + 2.5f, hi.y - 2.5f));
            const Vec2 d = q - c;
            const bool onPath = std::abs(d.x) < 3.5f || std::abs(d.y) < 3.5f ||
                                (std::abs(std::abs(d.y) - rz) < 3.f && std::abs(d.x) < rx + 3) ||
                                (std::abs(std::abs(d.x) - rx) < 3.f && std::abs(d.y) < rz + 3) || glm::length(d) < 9;
            const bool inPond = b.pond && glm::length(q - Vec2(c.x + rx * 0.5f, c.y - rz * 0.5f)) < 8.5f;
            if (onPath || inPond) continue;
            Tree(p, Vec3(q.x, kSlabTop, q.y), rng_.Range(0.85f, 1.35f));
            ++placed;
        }
        // A low hedge around the park, open where the paths meet the streets.
        const Color hedge = Hex(0x2f6a2c);
        for (float s : {-1.f, 1.f}) {
            const float half = (hi.x - lo.x) * 0.5f;
            for (float side : {-1.f, 1.f}) {
                const float len = half - 2.5f;
                Solid(p, Vec3(c.x + side * (2.5f + len * 0.5f), 0.4f, s > 0 ? hi.y - 0.5f : lo.y + 0.5f), Vec3(len, 0.8f, 0.8f), 0, hedge);
            }
            const float halfZ = (hi.y - lo.y) * 0.5f;
            for (float side : {-1.f, 1.f}) {
                const float len = halfZ - 2.5f - 1.0f;
                Solid(p, Vec3(s > 0 ? hi.x - 0.5f : lo.x + 0.5f, 0.4f, c.y + side * (2.5f + len * 0.5f)), Vec3(0.8f, 0.8f, len), 0, hedge);
            }
        }
    }

    void Plaza(Piece& p, const CityBlock&, Vec2 lo, Vec2 hi) {
        Slab(p, lo, hi, Hex(0xc9beaa));
        const Vec2 c = (lo + hi) * 0.5f;
        for (float x = lo.x + 6; x < hi.x - 3; x += 8) p.look.Box(Vec3(x, kMarkTop - 0.04f, c.y), Vec3(1.2f, 0.08f, hi.y - lo.y - 4), 0, Hex(0xa89c88));
        // The fountain, north of the middle.
        const Vec3 f(c.x, 0, lo.y + (hi.y - lo.y) * 0.58f);
        p.look.Cylinder(f + Vec3(0, 0.3f, 0), 10.f, 0.6f, Hex(0xb0a894));
        p.look.Cylinder(f + Vec3(0, 0.33f, 0), 9.f, 0.66f, Hex(0x4f98c0));
        p.look.Cylinder(f + Vec3(0, 1.4f, 0), 1.2f, 2.8f, Hex(0xb0a894));
        p.look.Cylinder(f + Vec3(0, 2.9f, 0), 3.4f, 0.35f, Hex(0xb0a894));
        p.solid.Box(f + Vec3(0, 0.3f, 0), Vec3(9.4f, 0.6f, 9.4f));
        p.solid.Box(f + Vec3(0, 1.6f, 0), Vec3(1.2f, 3.2f, 1.2f));
        AddFootprint(f + Vec3(0, 0.3f, 0), Vec3(10.f, 0.6f, 10.f), 0);
        for (int k = 0; k < 6; ++k) {
            const float a = k * 1.0471976f;
            Bench(p, f + Vec3(std::sin(a) * 7.5f, kSlabTop, std::cos(a) * 7.5f), a + 3.14159f);
        }
        // Planted trees in a ring of tubs, and a kiosk.
        for (float sx : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f})
                for (int k = 0; k < 2; ++k) {
                    const Vec3 q(c.x + sx * ((hi.x - lo.x) * (0.38f - k * 0.12f)), kSlabTop, c.y + sz * ((hi.y - lo.y) * 0.36f));
                    Solid(p, q + Vec3(0, 0.35f, 0), Vec3(1.6f, 0.7f, 1.6f), 0, Hex(0x7a6a58));
                    Tree(p, q + Vec3(0, 0.7f, 0), 0.9f);
                }
        const Vec3 k(lo.x + (hi.x - lo.x) * 0.2f, 0, lo.y + (hi.y - lo.y) * 0.55f);
        Solid(p, k + Vec3(0, 1.4f, 0), Vec3(3.2f, 2.8f, 2.4f), 0, Hex(0x2f6c8a));
        p.look.Box(k + Vec3(0, 2.95f, 0), Vec3(3.8f, 0.3f, 3.0f), 0, Hex(0xe8e0d0));
    }

    void Parking(Piece& p, const CityBlock& b, Vec2 lo, Vec2 hi) {
        Slab(p, lo, hi, Hex(0x3c3d42));
        const Color line = Hex(0xe8e6dc), hedge = Hex(0x2f6a2c);
        const Vec2 c = (lo + hi) * 0.5f;
        constexpr float kBayW = 2.8f, kBayD = 5.5f, kAisle = 7.f, kEdge = 1.2f, kGap = 10.f;
        // The hedge around the lot, open at the entrance.
        Vec2 gate;
        Vec3 inward;
        if (b.entrance == "north") gate = {c.x, hi.y}, inward = {0, 0, -1};
        else if (b.entrance == "south") gate = {c.x, lo.y}, inward = {0, 0, 1};
        else if (b.entrance == "east") gate = {hi.x, c.y}, inward = {-1, 0, 0};
        else gate = {lo.x, c.y}, inward = {1, 0, 0};
        auto hedgeLine = [&](Vec2 a, Vec2 z, bool hasGate) {
            const bool alongX = std::abs(z.y - a.y) < 0.01f;
            const float len = alongX ? z.x - a.x : z.y - a.y;
            const float mid = alongX ? (hasGate ? gate.x - a.x : -100.f) : (hasGate ? gate.y - a.y : -100.f);
            auto seg = [&](float t0, float t1) {
                if (t1 - t0 < 0.5f) return;
                const float m = (t0 + t1) * 0.5f, l = t1 - t0;
                const Vec3 q = alongX ? Vec3(a.x + m, 0.45f, a.y) : Vec3(a.x, 0.45f, a.y + m);
                Solid(p, q, alongX ? Vec3(l, 0.9f, 0.9f) : Vec3(0.9f, 0.9f, l), 0, hedge);
            };
            if (mid < 0) seg(0, len);
            else seg(0, mid - kGap * 0.5f), seg(mid + kGap * 0.5f, len);
        };
        hedgeLine({lo.x + 0.45f, lo.y + 0.45f}, {hi.x - 0.45f, lo.y + 0.45f}, b.entrance == "south");
        hedgeLine({lo.x + 0.45f, hi.y - 0.45f}, {hi.x - 0.45f, hi.y - 0.45f}, b.entrance == "north");
        hedgeLine({lo.x + 0.45f, lo.y + 1.0f}, {lo.x + 0.45f, hi.y - 1.0f}, b.entrance == "west");
        hedgeLine({hi.x - 0.45f, lo.y + 1.0f}, {hi.x - 0.45f, hi.y - 1.0f}, b.entrance == "east");
        // The attendant's booth beside the gate.
        const Vec3 g3(gate.x, 0, gate.y);
        const Vec3 side = Vec3(inward.z, 0, -inward.x);
        const Vec3 booth = g3 + inward * 3.f + side * (kGap * 0.5f + 1.6f);
        Solid(p, booth + Vec3(0, 1.3f, 0), Vec3(2.2f, 2.6f, 2.2f), 0, Hex(0xd8d2c0));
        p.look.Box(booth + Vec3(0, 2.7f, 0), Vec3(2.6f, 0.2f, 2.6f), 0, Hex(0x2f5c9a));
        // A "P" sign on a post on the other side of the gate.
        const Vec3 sign = g3 + inward * 1.2f - side * (kGap * 0.5f + 0.8f);
        Solid(p, sign + Vec3(0, 1.5f, 0), Vec3(0.14f, 3.f, 0.14f), 0, Hex(0x6a6a6a));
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
        for (float z = lo.y + kEdge + kAisle; z + kBayD * 2 + kAisle <= hi.y - kEdge + 0.01f; z += kBayD * 2 + kAisle) {
            rowsZ.push_back(z), facesNorth.push_back(true);
            rowsZ.push_back(z + kBayD), facesNorth.push_back(false);
        }
        for (std::size_t r = 0; r < rowsZ.size(); ++r) {
            const float zc = rowsZ[r] + kBayD * 0.5f;
            for (float half : {-1.f, 1.f}) {
                const float a = half < 0 ? x0 : c.x + kAisle * 0.5f;
                const float z = half < 0 ? c.x - kAisle * 0.5f : x1;
                const int n = static_cast<int>((z - a) / kBayW);
                for (int k = 0; k < n; ++k) {
                    const float xc = a + (k + 0.5f) * kBayW;
                    slots.push_back({Vec3(xc, 0, zc), facesNorth[r] ? 0.f : 180.f});
                }
                for (int k = 0; k <= n; ++k)
                    p.look.Box(Vec3(a + k * kBayW, kMarkTop - 0.04f, zc), Vec3(0.14f, 0.08f, kBayD - 0.3f), 0, line);
            }
        }
        if (static_cast<int>(slots.size()) < b.bays) {
            errors.push_back((b.path.empty() ? BlockPath(b) : b.path + "/bays") + ": the parking lot of block [" + std::to_string(b.column) + ", " + std::to_string(b.row) +
                             "] has room for " + std::to_string(slots.size()) + " bays, not " + std::to_string(b.bays));
            return;
        }
        const Vec3 entry = g3 + inward * 4.f;
        std::stable_sort(slots.begin(), slots.end(), [&](const Slot& s1, const Slot& s2) {
            return glm::length(s1.at - entry) < glm::length(s2.at - entry);
        });
        engine::Entity* lot = Child("Parking");
        for (int k = 0; k < b.bays; ++k) {
            engine::Entity* bay = Child("Bay" + std::to_string(k), lot);
            bay->transform().SetLocalPosition(slots[static_cast<std::size_t>(k)].at);
            bay->transform().SetLocalRotation(engine::QuatFromEuler({0, slots[static_cast<std::size_t>(k)].yaw, 0}));
        }
        // Lamps down the middle aisle.
        for (float z = lo.y + 10; z < hi.y - 8; z += 16) {
            Solid(p, Vec3(c.x, 3.5f, z), Vec3(0.2f, 7.f, 0.2f), 0, Hex(0x4a4d52));
            p.look.Box(Vec3(c.x, 7.0f, z), Vec3(2.4f, 0.16f, 0.4f), 0, Hex(0xe8e4d0));
        }
        placeEntrance_[{b.column, b.row}] = entry;
    }

    void Landmark(Piece& p, const CityLandmark& l, Vec2 lo, Vec2 hi) {
        const Vec2 c = lo + (hi - lo) * l.at;
        const Vec2 h(l.size.x * 0.5f, l.size.z * 0.5f);
        const Color body = l.hasColor ? l.color : Facade();
        Building(p, c - h, c + h, l.size.y, body, l.roof, Vec3(0), false);
        roofs_[l.name] = Vec3(c.x, l.size.y + 0.15f, c.y);
    }

    std::string BlockPath(const CityBlock& b) const {
        return "block [" + std::to_string(b.column) + ", " + std::to_string(b.row) + "]";
    }

    // ---- docks -----------------------------------------------------------------------
    // The docks' frame: u along the shore, v from the street side out to the water.
    struct Shore {
        Vec3 origin;  // the street-side corner where u = 0 and v = 0
        Vec3 along, out;
        float length = 0, depth = 0;
        Vec3 At(float u, float v, float y = 0) const { return origin + along * (u * length) + out * (v * depth) + Vec3(0, y, 0); }
        // Boxes turned by this have their x along the shore and their z out to the water.
        float Yaw() const { return traffic::YawOf(out); }
    };
    Shore shore_;
    bool hasShore_ = false;

    void CheckDocks() {
        if (!d_.docks) return;
        Shore s;
        const std::string& side = d_.docksSide;
        const float maxX = MaxX(), maxZ = MaxZ();
        float street;  // from the outer node line to the outer edge of its sidewalk
        if (side == "north" || side == "south") {
            street = (side == "north" ? HwRow(Rows() - 1) : HwRow(0)) + d_.sidewalk;
            s.along = {1, 0, 0};
            s.out = side == "north" ? Vec3(0, 0, 1) : Vec3(0, 0, -1);
            s.length = maxX + 2 * kMargin;
            s.origin = side == "north" ? Vec3(-kMargin, 0, maxZ + street) : Vec3(-kMargin, 0, -street);
        } else {
            street = (side == "east" ? HwCol(Cols() - 1) : HwCol(0)) + d_.sidewalk;
            s.along = {0, 0, 1};
            s.out = side == "east" ? Vec3(1, 0, 0) : Vec3(-1, 0, 0);
            s.length = maxZ + 2 * kMargin;
            s.origin = side == "east" ? Vec3(maxX + street, 0, -kMargin) : Vec3(-street, 0, -kMargin);
        }
        s.depth = d_.docksDepth;
        if (street + s.depth < kMargin + 0.5f)
            errors.push_back("/docks/depth: the quay ends " + Num(street + s.depth) + " m beyond the outer road, inside the street ground (" +
                             Num(kMargin) + " m); make it at least " + Num(kMargin + 0.5f - street) + " m deep");
        shore_ = s;
        hasShore_ = true;
    }

    void BuildDocks() {
        if (!hasShore_) return;
        const Shore& s = shore_;
        Piece p;
        const float yaw = s.Yaw();
        const Vec3 mid = s.At(0.5f, 0.5f);
        // The quay: a slab with a lip over the wall, and its collider down to the seabed, so
        // nothing that went into the water can slip under the quay and out of the world.
        const float lip = 0.15f;
        p.look.Box(s.At(0.5f, 0, kSlabTop - 0.05f) + s.out * ((s.depth + lip) * 0.5f), Vec3(s.length, 0.1f, s.depth + lip), yaw,
                   Hex(0xa8a59c));
        p.look.Box(s.At(0.5f, 1, kMarkTop - 0.04f) - s.out * 0.5f, Vec3(s.length, 0.08f, 0.3f), yaw, Hex(0xe0b43a));
        p.look.Box(s.At(0.5f, 1, -1.8f) - s.out * 0.6f, Vec3(s.length, 3.6f, 1.2f), yaw, Hex(0x6d6a62));
        p.solid.Box(mid + Vec3(0, -kSeabedTop * 0.5f, 0), Vec3(s.length, kSeabedTop, s.depth), yaw);
        // Bollards along the edge.
        for (float u = 0.04f; u < 0.97f; u += 8.f / s.length) {
            const Vec3 q = s.At(u, 1) - s.out * 1.1f;
            p.look.Cylinder(q + Vec3(0, 0.35f, 0), 0.4f, 0.6f, Hex(0x2c2c2e));
            p.solid.Box(q + Vec3(0, 0.35f, 0), Vec3(0.4f, 0.6f, 0.4f), yaw);
            AddFootprint(q + Vec3(0, 0.35f, 0), Vec3(0.45f, 0.6f, 0.45f), yaw);
        }
        // Containers stacked at both ends of the quay.
        const Color boxes[] = {Hex(0xb8433a), Hex(0x2f5c9a), Hex(0x2f7a58), Hex(0xd08a2c), Hex(0x707478), Hex(0x2f8a8a), Hex(0x8a3f5f)};
        int left = d_.crates;
        for (int end = 0; end < 2 && left > 0; ++end) {
            const float u0 = end == 0 ? 0.07f : 0.70f;
            for (int row = 0; row < 4 && left > 0; ++row)
                for (int col = 0; col < 5 && left > 0; ++col) {
                    const float u = u0 + col * (7.2f / s.length);
                    if (u > u0 + 0.23f) break;
                    const float v = 0.16f + row * (3.4f / s.depth);
                    if (v > 0.62f) break;
                    const int stack = std::min(left, rng_.Range(1, 4));
                    left -= stack;
                    const Vec3 q = s.At(u, v);
                    for (int k = 0; k < stack; ++k)
                        p.look.Box(q + Vec3(0, 1.3f + k * 2.62f, 0), Vec3(6.1f, 2.6f, 2.5f), yaw, boxes[rng_.Range(0, 7)]);
                    p.solid.Box(q + Vec3(0, stack * 1.31f, 0), Vec3(6.1f, stack * 2.62f, 2.5f), yaw);
                    AddFootprint(q + Vec3(0, stack * 1.31f, 0), Vec3(6.1f, stack * 2.62f, 2.5f), yaw);
                }
        }
        // Gantry cranes on the quay edge, booms out over the water.
        for (int k = 0; k < d_.cranes; ++k) {
            const float u = d_.cranes == 1 ? 0.5f : 0.36f + 0.28f * k / (d_.cranes - 1);
            const Color paint = k % 2 ? Hex(0xc8482e) : Hex(0xe0a82a);
            const float h = 20.f;
            for (float du : {-4.5f, 4.5f})
                for (float v : {0.7f, 0.96f}) {
                    const Vec3 q = s.At(u, v) + s.along * du;
                    Solid(p, q + Vec3(0, h * 0.5f, 0), Vec3(0.9f, h, 0.9f), yaw, paint);
                }
            const Vec3 top = s.At(u, 0.83f) + Vec3(0, h + 0.8f, 0);
            for (float du : {-4.5f, 4.5f}) p.look.Box(top + s.along * du + s.out * 12.f, Vec3(0.8f, 1.6f, s.depth * 0.3f + 28.f), yaw, paint);
            p.look.Box(top + Vec3(0, 0.9f, 0), Vec3(10.f, 0.6f, 1.2f), yaw, paint);
            p.look.Box(top + s.out * 3.f + Vec3(0, -1.8f, 0), Vec3(3.f, 2.4f, 3.f), yaw, Hex(0xe8e4d8));
            p.look.Box(top + s.out * 18.f + Vec3(0, -5.f, 0), Vec3(0.08f, 10.f, 0.08f), yaw, Hex(0x2c2c2e));
        }
        // Sheds close both ends of the quay.
        for (float u : {0.02f, 0.98f}) {
            const Vec3 q = s.At(u, 0.5f);
            const float w = std::min(2.f * kMargin * 0.4f, s.length * 0.04f) * 2.f;
            Solid(p, q + Vec3(0, 4.f, 0), Vec3(w, 8.f, s.depth - 1.f), yaw, Hex(0x8a7a66));
            p.look.Box(q + Vec3(0, 8.2f, 0), Vec3(w + 0.6f, 0.4f, s.depth - 0.4f), yaw, Hex(0x5a5048));
        }
        // Crash barriers at the edge in front of the open middle, where a car heads for the water.
        Piece barriers;
        for (float u = 0.40f; u < 0.60f; u += 5.f / s.length) {
            const Vec3 q = s.At(u, 1) - s.out * 2.2f;
            JerseyBarrier(barriers, q, 4.f, traffic::YawOf(s.along));
        }
        Finish(barriers, "QuayBarriers", "Crash");
        Finish(p, "Docks");
        // Water, and a bed under it so nothing falls for ever.
        engine::Entity* water = Child("Water");
        water->transform().SetLocalPosition(s.At(0.5f, 1, -1.6f) + s.out * 300.f);
        auto* mr = water->Add<engine::MeshDrawer>();
        mr->mesh = "plane";
        mr->size = std::abs(s.out.z) > 0.5f ? Vec3(4000, 1, 601.2f) : Vec3(601.2f, 1, 4000);
        mr->color = Hex(0x2f6f8a);
        mr->castShadows = false;
        engine::Entity* bed = Child("Seabed");
        bed->transform().SetLocalPosition(s.At(0.5f, 1, -kSeabedTop - 1.f) + s.out * 300.f);
        auto* bc = bed->Add<engine::BoxShape>();
        bc->size = std::abs(s.out.z) > 0.5f ? Vec3(2000, 2, 600) : Vec3(600, 2, 2000);
    }

    // A concrete barrier `length` long along the direction `yaw` faces.
    void JerseyBarrier(Piece& p, Vec3 at, float length, float yaw) {
        p.look.Box(at + Vec3(0, 0.4f, 0), Vec3(0.55f, 0.8f, length), yaw, Hex(0xc8c4b8));
        p.look.Box(at + Vec3(0, 0.72f, 0), Vec3(0.57f, 0.16f, length + 0.02f), yaw, Hex(0xc83a2e));
        p.solid.Box(at + Vec3(0, 0.42f, 0), Vec3(0.6f, 0.84f, length), yaw);
        AddFootprint(at + Vec3(0, 0.42f, 0), Vec3(0.6f, 0.84f, length), yaw);
    }

    // ---- outskirts: a wall of taller buildings around the edges without docks --------
    void BuildOutskirts() {
        Piece p;
        const float maxX = MaxX(), maxZ = MaxZ();
        const float inner = 2.f, outer = kMargin - 0.5f;
        auto strip = [&](Vec2 a, Vec2 along, float length, Vec2 inward, float street) {
            float t = 0;
            const float depth = outer - street - inner;
            while (t < length - 4) {
                const float w = std::min(rng_.Range(12.f, 24.f), length - t);
                const Vec2 p0 = a + along * (t + 0.3f) + inward * (-(street + inner));
                const Vec2 p1 = a + along * (t + w - 0.3f) + inward * (-(street + inner + depth * rng_.Range(0.75f, 1.f)));
                Building(p, glm::min(p0, p1), glm::max(p0, p1), rng_.Range(d_.outskirtsHeight.x, d_.outskirtsHeight.y), Facade(),
                         rng_.Range(0, 2) ? "tank" : "stepped", Vec3(inward.x, 0, inward.y), rng_.Range(0, 2) == 0);
                t += w;
            }
        };
        const std::string side = d_.docks ? d_.docksSide : "";
        // Each strip runs the whole side, corners included, unless the docks take that end.
        const float sLo = side == "south" ? -(HwRow(0) + d_.sidewalk) : -kMargin;
        const float sHi = side == "north" ? maxZ + HwRow(Rows() - 1) + d_.sidewalk : maxZ + kMargin;
        const float wLo = side == "west" ? -(HwCol(0) + d_.sidewalk) : -kMargin + outer - 0.5f;
        const float wHi = side == "east" ? maxX + HwCol(Cols() - 1) + d_.sidewalk : maxX + kMargin - outer + 0.5f;
        if (side != "west") strip({0, sLo}, {0, 1}, sHi - sLo, {1, 0}, HwCol(0) + d_.sidewalk);
        if (side != "east") strip({maxX, sLo}, {0, 1}, sHi - sLo, {-1, 0}, HwCol(Cols() - 1) + d_.sidewalk);
        // The south and north strips stop where the west and east strips already stand.
        const float xLo = side == "west" ? wLo : -(HwCol(0) + d_.sidewalk + inner);
        const float xHi = side == "east" ? wHi : maxX + HwCol(Cols() - 1) + d_.sidewalk + inner;
        if (side != "south") strip({xLo, 0}, {1, 0}, xHi - xLo, {0, 1}, HwRow(0) + d_.sidewalk);
        if (side != "north") strip({xLo, maxZ}, {1, 0}, xHi - xLo, {0, -1}, HwRow(Rows() - 1) + d_.sidewalk);
        Finish(p, "Outskirts");
        // Land beyond, fading into the fog (not on the water side).
        engine::Entity* far = Child("Countryside");
        Vec3 c((maxX) * 0.5f, -0.3f, maxZ * 0.5f);
        Vec3 size(4000, 1, 2400);
        if (hasShore_) {
            const Vec3 edge = shore_.At(0.5f, 1);
            c = glm::dot(edge, shore_.out) * shore_.out * 1.f;  // the shore line on its axis
            c += (Vec3(maxX * 0.5f, 0, maxZ * 0.5f) - glm::dot(Vec3(maxX * 0.5f, 0, maxZ * 0.5f), shore_.out) * shore_.out);
            c -= shore_.out * 1200.f;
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
        auto* ground = far->Add<engine::BoxShape>();
        ground->size = Vec3(size.x, 1, size.z);
        ground->center = Vec3(0, -0.5f, 0);
        (void)wLo, (void)wHi;
    }

    // ---- street furniture along every road -------------------------------------------
    void BuildFurniture(traffic::RoadNetwork& n) {
        Piece p;
        for (std::size_t ri = 0; ri < n.roads.size(); ++ri) {
            const traffic::Road& r = n.roads[ri];
            const traffic::NodeInfo& a = n.Nodes()[static_cast<std::size_t>(r.from)];
            const traffic::NodeInfo& b = n.Nodes()[static_cast<std::size_t>(r.to)];
            const Vec3 pa = a.position - Origin(), pb = b.position - Origin();
            const Vec3 dir = traffic::FlatDir(pb - pa), right(dir.z, 0, -dir.x);
            const float len = glm::length(traffic::Flat(pb - pa));
            const float hw = r.lanes * r.laneWidth;
            const float yaw = traffic::YawOf(dir);
            int k = 0;
            for (float t = a.stopDistance + 6; t < len - b.stopDistance - 5; t += 17.f, ++k)
                for (float side : {1.f, -1.f}) {
                    if (NearObstacle(pa + dir * t, 3.5f)) continue;
                    const Vec3 curb = pa + dir * t + right * (side * (hw + 0.4f));
                    if (k % 2 == 0) {
                        Solid(p, curb + Vec3(0, 3.f, 0), Vec3(0.18f, 6.f, 0.18f), 0, Hex(0x3a3d42));
                        p.look.Box(curb + Vec3(0, 6.f, 0) - right * (side * 0.7f), Vec3(0.1f, 0.1f, 1.5f), yaw + 1.5707963f, Hex(0x3a3d42));
                        p.look.Box(curb + Vec3(0, 5.92f, 0) - right * (side * 1.35f), Vec3(0.32f, 0.14f, 0.6f), yaw + 1.5707963f,
                                   Hex(0xf0ead0));
                    } else {
                        p.look.Box(curb + right * (side * 0.3f) + Vec3(0, 0.07f, 0), Vec3(1.3f, 0.04f, 1.3f), 0, Hex(0x4a3a2c));
                        Tree(p, curb + right * (side * 0.3f), 0.95f);
                    }
                    // Benches and bins by the buildings, now and then.
                    if (k % 4 == 1) {
                        const Vec3 wall = pa + dir * (t + 4) + right * (side * (hw + d_.sidewalk - 0.5f));
                        Bench(p, wall, yaw + (side > 0 ? -1.5707963f : 1.5707963f));
                        const Vec3 bin = wall + dir * 1.7f;
                        Solid(p, bin + Vec3(0, 0.45f, 0), Vec3(0.5f, 0.9f, 0.5f), yaw, Hex(0x2f5a3a));
                    }
                }
        }
        Finish(p, "StreetFurniture");
    }

    Vec3 Origin() const { return root_.transform().position(); }

    // ---- obstacles -------------------------------------------------------------------
    std::vector<ObstacleShape> obstacles_;

    bool NearObstacle(const Vec3& p, float range) const {
        for (const ObstacleShape& o : obstacles_)
            if (glm::length(traffic::Flat(o.center - p)) < range + o.halfAlong) return true;
        return false;
    }

    void PlaceObstacles(traffic::RoadNetwork& n) {
        for (const CityObstacle& o : d_.obstacles) {
            const int from = NodeIndex(o.fromColumn, o.fromRow), to = NodeIndex(o.toColumn, o.toRow);
            const traffic::NodeInfo& a = n.Nodes()[static_cast<std::size_t>(from)];
            const traffic::NodeInfo& b = n.Nodes()[static_cast<std::size_t>(to)];
            const Vec3 pa = a.position - Origin(), pb = b.position - Origin();
            const Vec3 dir = traffic::FlatDir(pb - pa), right(dir.z, 0, -dir.x);
            const float len = glm::length(traffic::Flat(pb - pa));
            const bool alongX = o.fromRow == o.toRow;
            const float hw = alongX ? HwRow(o.fromRow) : HwCol(o.fromColumn);
            // Footprint across the curb line: offset of its middle from the curb, and width.
            float off = 0.2f, width = 1.4f, length = 7.f, height = 1.0f;
            if (o.kind == "barrier") off = 0.45f, width = 0.6f, length = 4.f, height = 0.84f;
            if (o.kind == "hydrant") off = 0.55f, width = 0.4f, length = 0.4f, height = 0.8f;
            if (o.length > 0 && o.kind != "hydrant") length = o.length;
            ObstacleShape s;
            s.source = &o;
            s.dir = dir;
            s.halfAlong = length * 0.5f;
            s.halfAcross = width * 0.5f;
            s.height = height;
            const float along = o.at * len;
            s.center = pa + dir * along + right * ((o.right ? 1.f : -1.f) * (hw + off));
            if (along - s.halfAlong < a.stopDistance || along + s.halfAlong > len - b.stopDistance) {
                errors.push_back(o.path + ": the " + o.kind + " reaches into the intersection or its crossing; keep it between " +
                                 Num((a.stopDistance + s.halfAlong) / len) + " and " + Num(1 - (b.stopDistance + s.halfAlong) / len) +
                                 " along the road");
                continue;
            }
            // Cars must get past: nothing within the clearance of any lane's centre line.
            for (const traffic::Lane& l : n.Lanes()) {
                const float gap = ClearanceTo(s, l);
                if (gap < kLaneClearance) {
                    errors.push_back(o.path + ": the " + o.kind + " comes within " + Num(gap) + " m of the centre line of lane " +
                                     std::to_string(l.id) + "; it would block the lane (keep " + Num(kLaneClearance) + " m)");
                    break;
                }
            }
            obstacles_.push_back(s);
        }
    }

    float ClearanceTo(const ObstacleShape& s, const traffic::Lane& l) const {
        const Vec3 right(s.dir.z, 0, -s.dir.x);
        float best = 1e30f;
        for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
            const Vec3 p0 = l.points[i] - Origin(), p1 = l.points[i + 1] - Origin();
            const float segLen = glm::length(traffic::Flat(p1 - p0));
            const int steps = std::max(1, static_cast<int>(segLen / 0.25f));
            for (int k = 0; k <= steps; ++k) {
                const Vec3 q = glm::mix(p0, p1, float(k) / steps) - s.center;
                const float ax = std::max(std::abs(glm::dot(q, s.dir)) - s.halfAlong, 0.f);
                const float ay = std::max(std::abs(glm::dot(q, right)) - s.halfAcross, 0.f);
                best = std::min(best, std::sqrt(ax * ax + ay * ay));
            }
        }
        return best;
    }

    void BuildObstacles() {
        Piece p;
        for (const ObstacleShape& s : obstacles_) {
            const float yaw = traffic::YawOf(s.dir);
            const Vec3 right(s.dir.z, 0, -s.dir.x);
            const std::string& kind = s.source->kind;
            if (kind == "barrier") {
                JerseyBarrier(p, s.center, s.halfAlong * 2, yaw);
            } else if (kind == "hydrant") {
                p.look.Cylinder(s.center + Vec3(0, 0.36f, 0), 0.3f, 0.72f, Hex(0xc8302a));
                p.look.Sphere(s.center + Vec3(0, 0.74f, 0), Vec3(0.32f, 0.2f, 0.32f), Hex(0xd8b030));
                p.look.Box(s.center + Vec3(0, 0.5f, 0), Vec3(0.46f, 0.12f, 0.12f), yaw + 1.5707963f, Hex(0xc8302a));
                p.solid.Box(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(s.halfAcross * 2, s.height, s.halfAlong * 2), yaw);
                AddFootprint(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(s.halfAcross * 2, s.height, s.halfAlong * 2), yaw);
            } else {
                // Road works: a dug patch inside a striped fence, cones at the ends, a sign.
                const float L = s.halfAlong * 2, W = s.halfAcross * 2;
                p.look.Box(s.center + Vec3(0, 0.06f, 0), Vec3(W - 0.3f, 0.06f, L - 0.4f), yaw, Hex(0x6a4e36));
                p.look.Box(s.center + Vec3(0, 0.2f, 0) + s.dir * (L * 0.15f), Vec3(W * 0.5f, 0.3f, L * 0.25f), yaw, Hex(0x8a6a46));
                for (float side : {-1.f, 1.f}) {
                    for (float t = -L * 0.5f + 0.5f; t < L * 0.5f - 0.2f; t += 1.f) {
                        const bool red = static_cast<int>(std::floor(t + L)) % 2 == 0;
                        p.look.Box(s.center + s.dir * (t + 0.5f) + right * (side * (W * 0.5f - 0.05f)) + Vec3(0, 0.8f, 0),
                                   Vec3(0.08f, 0.25f, 1.f), yaw, red ? Hex(0xd0302a) : Hex(0xf0f0e8));
                    }
                    p.look.Box(s.center + s.dir * (side * (L * 0.5f - 0.05f)) + Vec3(0, 0.8f, 0), Vec3(W, 0.25f, 0.08f), yaw,
                               Hex(0xd0302a));
                    for (float e : {-0.4f, 0.4f})
                        p.look.Box(s.center + s.dir * (side * (L * 0.5f - 0.1f)) + right * (e * W) + Vec3(0, 0.45f, 0),
                                   Vec3(0.08f, 0.9f, 0.08f), yaw, Hex(0x5a5a5a));
                    const Vec3 cone = s.center + s.dir * (side * (L * 0.5f - 0.45f)) - right * (W * 0.25f);
                    p.look.Add(ConeMesh(), cone + Vec3(0, 0.35f, 0), Vec3(0.4f, 0.7f, 0.4f), 0, Hex(0xf07a20));
                }
                const Vec3 sign = s.center - s.dir * (L * 0.5f - 0.3f) + right * (W * 0.3f);
                p.look.Box(sign + Vec3(0, 1.5f, 0), Vec3(0.8f, 0.7f, 0.06f), yaw, Hex(0xf0c020));
                p.solid.Box(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(W, s.height, L), yaw);
                AddFootprint(s.center + Vec3(0, s.height * 0.5f, 0), Vec3(W, s.height, L), yaw);
            }
        }
        Finish(p, "Obstacles", "Crash");
    }

    static const engine::Mesh& ConeMesh() {
        static const auto m = engine::MeshLibrary::Cone(1, 1, 10);
        return *m;
    }

    // ---- anchors ---------------------------------------------------------------------
    std::map<std::string, Vec3> roofs_;
    std::map<std::pair<int, int>, Vec3> placeEntrance_;
    std::vector<Footprint> footprints_;

    void PlaceAnchors() {
        engine::Entity* anchors = Child("Anchors");
        for (const CityAnchor& a : d_.anchors) {
            Vec3 at = a.position;
            if (a.kind == "block") {
                const Vec2 lo = InnerLo(a.column, a.row), hi = InnerHi(a.column, a.row);
                const Vec2 q = lo + (hi - lo) * a.at;
                at = Vec3(q.x, 0, q.y);
            } else if (a.kind == "roof") {
                at = roofs_[a.roof];
            } else if (a.kind == "docks") {
                at = shore_.At(a.at.x, a.at.y);
            }
            if (a.kind != "roof") {
                for (const Footprint& f : footprints_)
                    if (at.x > f.lo.x - 0.3f && at.x < f.hi.x + 0.3f && at.z > f.lo.y - 0.3f && at.z < f.hi.y + 0.3f &&
                        f.top > at.y + 0.3f) {
                        errors.push_back(a.path + ": anchor \"" + a.name + "\" at (" + Num(at.x) + ", " + Num(at.y) + ", " +
                                         Num(at.z) + ") stands inside a building or prop; move it to open ground");
                        break;
                    }
            }
            engine::Entity* o = Child(a.name, anchors);
            o->transform().SetLocalPosition(at);
        }
    }

    // ---- sun, sky and fog ------------------------------------------------------------
    void BuildEnvironment() {
        engine::Entity* sun = Child("Sun");
        sun->transform().SetLocalRotation(engine::QuatFromEuler(d_.sunRotation));
        auto* light = sun->Add<engine::Light>();
        light->color = d_.sunColor;
        light->intensity = d_.sunIntensity;
        light->shadowDistance = 90;
        engine::Entity* sky = Child("Sky");
        auto* rs = sky->Add<engine::SceneLighting>();
        rs->ambientColor = d_.ambient;
        rs->ambientGroundColor = d_.groundAmbient;
        rs->skyTopColor = d_.skyTop;
        rs->skyHorizonColor = d_.skyHorizon;
        rs->skyBottomColor = d_.skyBottom;
        rs->fog = true;
        rs->fogColor = d_.fogColor;
        rs->fogStart = d_.fogStart;
        rs->fogEnd = d_.fogEnd;
    }

    static std::string Num(float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
        std::string s = buf;
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    engine::Engine& e_;
    engine::Entity& root_;
    const CityDescription& d_;
    engine::Random rng_;
};

}  // namespace

void CityBuilder::OnCreate() { Build(); }

bool CityBuilder::Build() {
    const auto start = std::chrono::steady_clock::now();
    built_ = false;
    if (engine::Entity* old = root_.Get()) {
        old->name += " (replaced)";
        engine::Destroy(old);
    }
    root_ = nullptr;
    const std::string file = (GetEngine().ContentDir() / description).string();
    CityDescription d;
    if (description.empty() || description.find("..") != std::string::npos || description.front() == '/') {
        error_ = "city on '" + entity().Path() + "': '" + description + "' is not a path inside the content folder";
        engine::Log::Error(error_);
        return false;
    }
    if (!LoadCityDescription(file, d, &error_)) {
        engine::Log::Error("city on '" + entity().Path() + "' not built:\n" + error_);
        return false;
    }
    desc_ = std::move(d);
    const engine::Quat q = transform().rotation();
    if (std::abs(q.w) < 0.9999f)
        engine::Log::Warning("city on '" + entity().Path() + "': the district lies along the world axes; its object's rotation is ignored");
    engine::Entity* root = GetEngine().CreateObject(desc_.name, &entity());
    root->transform().SetLocalPosition(Vec3(0));
    root_ = root;
    Generator gen(GetEngine(), *root, desc_);
    traffic::RoadNetwork* network = nullptr;
    if (!gen.Run(network)) {
        error_.clear();
        for (const std::string& e : gen.errors) error_ += (error_.empty() ? "" : "\n") + file + ": " + e;
        engine::Log::Error("city on '" + entity().Path() + "' not built:\n" + error_);
        // Nothing half-built stays behind.
        root->SetLive(false);
        engine::Destroy(root);
        root_ = nullptr;
        return false;
    }
    error_.clear();
    built_ = true;
    buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char buf[160];
    std::snprintf(buf, sizeof buf, "city '%s' built in %.1f ms (%zu lanes, %zu anchors)", desc_.name.c_str(), buildMs_,
                  network ? network->Lanes().size() : std::size_t(0), desc_.anchors.size());
    engine::Log::Info(buf);
    return true;
}

engine::Entity* CityBuilder::Root() const { return root_.Get(); }

traffic::RoadNetwork* CityBuilder::Network() const {
    engine::Entity* r = root_.Get();
    if (!r) return nullptr;
    return r->FindInChildren<traffic::RoadNetwork>();
}

engine::Entity* CityBuilder::Anchor(const std::string& name) const {
    for (engine::Entity* a : Anchors())
        if (a->name == name) return a;
    return nullptr;
}

std::vector<engine::Entity*> CityBuilder::Anchors() const {
    std::vector<engine::Entity*> out;
    engine::Entity* r = root_.Get();
    if (!r) return out;
    for (engine::Entity* c : r->transform().Children())
        if (c->name == "Anchors")
            for (engine::Entity* a : c->transform().Children()) out.push_back(a);
    return out;
}

}  // namespace game
