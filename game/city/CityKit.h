#pragma once
// What every part of the district's build shares: the description, the one random source
// (drawn from in a fixed order, so a seed always builds the same district), the errors
// found on the way, the grid's layout, and the bookkeeping later steps rely on (the
// footprints of everything solid, the landmark roofs, the shore, the obstacles). A part is
// gathered as a Piece (a batched look and a merged solid) and finished as one renderer and
// one collider under the district's root.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/city/CityBuilder.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/MeshBatch.h"

namespace engine {
class Engine;
class Entity;
class MeshDrawer;
}  // namespace engine

namespace traffic {
class RoadNetwork;
}

namespace game {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Heights of the flat layers above the street ground (y = 0), far enough apart that the
// depth buffer keeps them apart from a camera high above the district.
inline constexpr float kSlabTop = 0.05f;  // courtyards, grass, parking asphalt, plaza, quay
inline constexpr float kMarkTop = 0.10f;  // paths, bay lines, paving bands
// The water's surface and the seabed below the street ground. The sea is shallow, less
// than a car's height deep: a car that goes in never sinks out of sight below the world.
inline constexpr float kWaterTop = 1.6f;
inline constexpr float kSeabedTop = 2.9f;
// How close an obstacle may come to a lane's centre line: half a car and a margin.
inline constexpr float kLaneClearance = 1.2f;

inline Color Shade(Color c, float k) { return {std::min(c.r * k, 1.f), std::min(c.g * k, 1.f), std::min(c.b * k, 1.f), c.a}; }
inline Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
inline Color Hex(unsigned rgb) { return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, 1}; }

inline Vec3 Rotate(const Vec3& p, float yaw) {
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
    // A flat four-sided face through a, b, c, d (in order round it).
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        for (int k : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + k);
    }
    bool Empty() const { return triangles.empty(); }
    // Takes `other`'s triangles (leaving it empty).
    void Append(SolidMesh&& other) {
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
        for (int t : other.triangles) triangles.push_back(base + t);
        other.vertices.clear(), other.triangles.clear();
    }
};

// A solid's box on the ground plane, for checking where anchors stand.
struct Footprint {
    Vec2 lo, hi;
    float top;
};

// One part of the district: a batched look, the window rows over it (a look of their own,
// which the lower qualities leave out in the distance), a merged collider and, for a part
// the distance cull switches, its far stand-in (the buildings as plain boxes with their
// roofs, the ground it covers), shown instead of the look and windows beyond the cull's range.
struct Piece {
    traffic::MeshBatch look;
    traffic::MeshBatch windows;
    SolidMesh solid;
    traffic::MeshBatch far;
};

// An obstacle's footprint beside its road.
struct ObstacleShape {
    const CityObstacle* source;
    Vec3 center;  // on the ground
    Vec3 dir;     // along the road
    float halfAlong, halfAcross, height;
};

// The docks' frame: u along the shore, v from the street side out to the water.
struct Shore {
    Vec3 origin;  // the street-side corner where u = 0 and v = 0
    Vec3 along, out;
    float length = 0, depth = 0;
    Vec3 At(float u, float v, float y = 0) const { return origin + along * (u * length) + out * (v * depth) + Vec3(0, y, 0); }
    // Boxes turned by this have their x along the shore and their z out to the water.
    float Yaw() const { return traffic::YawOf(out); }
};

class CityKit {
public:
    CityKit(engine::Engine& e, engine::Entity& root, const CityDescription& d)
        : desc(d), rng(static_cast<std::uint64_t>(d.seed) * 2654435761u + 17), e_(e), root_(root) {}

    const CityDescription& desc;
    engine::Random rng;
    std::vector<std::string> errors;
    // Filled as the parts are built, read by the parts after them.
    Shore shore;
    bool hasShore = false;
    std::vector<ObstacleShape> obstacles;
    std::map<std::string, Vec3> roofs;
    std::map<std::pair<int, int>, Vec3> placeEntrance;
    std::vector<Footprint> footprints;
    // The streets beyond the grid: how many roads the grid has (its roads come first), the
    // blocks with a dead-end lane from their south side, and the fast road's course.
    std::size_t gridRoads = 0;
    std::vector<std::pair<int, int>> deadEndBlocks;
    std::vector<Vec2> fastRoadPath;
    // The fast road's height over the street ground at each point of its course (off the
    // ground where it bridges a spur), and the spurs' centre lines.
    std::vector<float> fastRoadHeight;
    std::vector<std::pair<Vec2, Vec2>> spurLines;
    // The height of a deck over ground point `p` (within `margin` beyond its sides), 0
    // where no deck passes over it.
    float DeckOver(const Vec3& p, float margin) const;
    // Switches the districts' far looks off (null for a city without districts).
    class DistanceCull* cull = nullptr;
    // Hands a finished piece's look (and its stand-in) to the cull, with the ground box it covers.
    void CullByDistance(engine::Entity* piece, Vec2 lo, Vec2 hi);
    // Hands the streets' pieces outside the grid to the cull.
    void CullStreets(const traffic::RoadNetwork& network);
    // Merges the stand-ins handed to the cull by ground cell (two by two blocks), each
    // cell's into one drawer the cull shows while the whole cell is far. Called once all
    // parts are in.
    void FinishFarGroups();

    // ---- layout ----------------------------------------------------------------------
    int Cols() const { return desc.columns; }
    int Rows() const { return desc.rows; }
    bool WideRow(int j) const { return std::find(desc.wideRows.begin(), desc.wideRows.end(), j) != desc.wideRows.end(); }
    bool WideCol(int i) const { return std::find(desc.wideColumns.begin(), desc.wideColumns.end(), i) != desc.wideColumns.end(); }
    int LanesRow(int j) const { return WideRow(j) ? desc.wideLanes : desc.lanes; }
    int LanesCol(int i) const { return WideCol(i) ? desc.wideLanes : desc.lanes; }
    float HwRow(int j) const { return LanesRow(j) * desc.laneWidth; }
    float HwCol(int i) const { return LanesCol(i) * desc.laneWidth; }
    Vec3 Node(int i, int j) const { return {i * desc.block.x, 0, j * desc.block.y}; }
    int NodeIndex(int i, int j) const { return j * Cols() + i; }
    // A block's area inside its sidewalks (the grid's blocks or a district's).
    Vec2 InnerLo(int c, int r) const {
        if (IsGridBlock(c, r))
            return {c * desc.block.x + HwCol(c) + desc.sidewalk, r * desc.block.y + HwRow(r) + desc.sidewalk};
        return {c * desc.block.x + LanesV(c, r) * desc.laneWidth + desc.sidewalk,
                r * desc.block.y + LanesH(c, r) * desc.laneWidth + desc.sidewalk};
    }
    Vec2 InnerHi(int c, int r) const {
        if (IsGridBlock(c, r))
            return {(c + 1) * desc.block.x - HwCol(c + 1) - desc.sidewalk, (r + 1) * desc.block.y - HwRow(r + 1) - desc.sidewalk};
        return {(c + 1) * desc.block.x - LanesV(c + 1, r) * desc.laneWidth - desc.sidewalk,
                (r + 1) * desc.block.y - LanesH(c, r + 1) * desc.laneWidth - desc.sidewalk};
    }

    // ---- the lattice the districts share with the grid ---------------------------------
    bool IsGridBlock(int c, int r) const { return c >= 0 && c < Cols() - 1 && r >= 0 && r < Rows() - 1; }
    bool IsGridNode(int i, int j) const { return i >= 0 && i < Cols() && j >= 0 && j < Rows(); }
    // The district a block belongs to, or -1 (the grid's or none).
    int DistrictOf(int c, int r) const {
        for (std::size_t k = 0; k < desc.districts.size(); ++k)
            if (desc.districts[k].HasBlock(c, r)) return static_cast<int>(k);
        return -1;
    }
    bool IsCityBlock(int c, int r) const { return IsGridBlock(c, r) || DistrictOf(c, r) >= 0; }
    // Streets run along every lattice line beside a block of the city.
    bool HasEdgeH(int i, int j) const { return IsCityBlock(i, j) || IsCityBlock(i, j - 1); }  // (i,j)-(i+1,j)
    bool HasEdgeV(int i, int j) const { return IsCityBlock(i, j) || IsCityBlock(i - 1, j); }  // (i,j)-(i,j+1)
    bool IsGridEdgeH(int i, int j) const { return IsGridNode(i, j) && IsGridNode(i + 1, j); }
    bool IsGridEdgeV(int i, int j) const { return IsGridNode(i, j) && IsGridNode(i, j + 1); }
    // The lattice's outer bounds (intersections), the grid's alone without districts.
    int LoColumn() const, HiColumn() const, LoRow() const, HiRow() const;
    bool OnRingH(int j) const { return desc.ring && !desc.districts.empty() && (j == LoRow() || j == HiRow()); }
    bool OnRingV(int i) const { return desc.ring && !desc.districts.empty() && (i == LoColumn() || i == HiColumn()); }
    // Lanes per direction of the lattice's streets. The ring narrows where it meets the
    // grid, so the grid's corners keep their size (and everything placed by them its place).
    int LanesH(int i, int j) const {
        if (IsGridEdgeH(i, j)) return LanesRow(j);
        const bool ring = OnRingH(j) && !IsGridNode(i, j) && !IsGridNode(i + 1, j);
        return ring ? desc.ringLanes : WideRow(j) ? desc.wideLanes : desc.lanes;
    }
    int LanesV(int i, int j) const {
        if (IsGridEdgeV(i, j)) return LanesCol(i);
        const bool ring = OnRingV(i) && !IsGridNode(i, j) && !IsGridNode(i, j + 1);
        return ring ? desc.ringLanes : WideCol(i) ? desc.wideLanes : desc.lanes;
    }
    float MaxX() const { return (Cols() - 1) * desc.block.x; }
    float MaxZ() const { return (Rows() - 1) * desc.block.y; }
    // The street ground the road network lays reaches this far beyond the outer nodes.
    static constexpr float kMargin = 30.f;
    // The district's root in the world.
    Vec3 Origin() const;

    Color Facade() { return desc.palette[static_cast<std::size_t>(rng.Range(0, static_cast<int>(desc.palette.size())))]; }

    // ---- building ----------------------------------------------------------------------
    engine::Entity* Child(const std::string& name, engine::Entity* parent = nullptr);
    engine::Entity& Root() { return root_; }
    // The look as one renderer on `name`, its window rows as one on the child "Windows",
    // the solids as one collider on the child "Collider", and (where a cull will switch it)
    // the stand-in as a renderer on the child "Far", off.
    engine::Entity* Finish(Piece& p, const std::string& name, const std::string& tag = "Untagged", bool shadows = true);
    void Solid(Piece& p, const Vec3& c, const Vec3& size, float yaw, Color col);
    void AddFootprint(const Vec3& c, const Vec3& size, float yaw);
    void Slab(Piece& p, Vec2 lo, Vec2 hi, Color c, float top = kSlabTop);
    static bool Overlaps(Vec2 alo, Vec2 ahi, Vec2 blo, Vec2 bhi) {
        return alo.x < bhi.x && ahi.x > blo.x && alo.y < bhi.y && ahi.y > blo.y;
    }
    bool NearObstacle(const Vec3& p, float range) const;

    // ---- messages ----------------------------------------------------------------------
    std::string BlockPath(const CityBlock& b) const {
        return "block [" + std::to_string(b.column) + ", " + std::to_string(b.row) + "]";
    }
    static std::string Num(float v);

private:
    // A part's stand-in joins the merged one of its cell.
    void JoinFarGroup(std::size_t part, const engine::MeshDrawer& far, Vec3 centre);
    struct FarGroup {
        traffic::MeshBatch look;
        std::vector<std::size_t> parts;
    };
    std::map<std::pair<int, int>, FarGroup> farGroups_;
    engine::Engine& e_;
    engine::Entity& root_;
};

}  // namespace game
