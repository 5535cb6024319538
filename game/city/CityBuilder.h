#pragma once
// The city of Quellwick, built when its object awakes from a compact description file
// (content/city/NAME.json). The streets are a traffic::RoadNetwork, so traffic cars and
// pedestrians drive and walk on them; around them come the blocks (buildings with alleys
// and flat roofs, a park, a plaza, a parking lot with named bays), docks by the water on
// one edge, a ring of outskirts on the other edges, street furniture, obstacles tagged
// "Crash", named anchors for the levels, and the sun, sky and fog.
//
// Everything static is merged: each part of the district (a block, the park, the docks,
// the street furniture, the crash obstacles) is one batched mesh and one MeshShape,
// so a frame draws a few dozen meshes and the physics world holds a dozen static shapes.
//
// The district lies along the world axes from its object's position (roads ignore a
// rotation, so the object must not be turned or scaled).
//
// ---- the description --------------------------------------------------------------------
// One JSON object; unknown keys are errors, so are values out of range. Every problem is
// reported as "FILE: /json/path: problem" and nothing is built.
//
// {
//   "name": "Quellwick",
//   "seed": 11,                       // the random choices (plot widths, heights, colours)
//   "streets": {                      // a grid of intersections
//     "columns": 4, "rows": 3,        // intersections along x and z (2..12)
//     "block": [96, 84],              // distance between neighbouring intersections (m)
//     "lanes": 1,                     // lanes per direction (1..3)
//     "laneWidth": 3.5, "sidewalk": 3.5, "speedLimit": 12.5,
//     "wideRows": [1], "wideColumns": [], "wideLanes": 2,  // avenues: more lanes, major
//     "signals": [[1, 1], [2, 1]]     // intersections [column, row] with traffic lights
//   },
//   "palette": ["#d8c3a0", ...],      // facade colours
//   "blocks": [                       // blocks [column, row] (0..columns-2, 0..rows-2);
//                                     // an unlisted block gets buildings with defaults
//     {"at": [0, 0], "kind": "buildings", "height": [8, 30], "alley": "ns" | "ew" | "none",
//      "landmarks": [{"name": "Tower3", "at": [0.5, 0.2], "size": [18, 15, 14],
//                     "roof": "flat" | "garden" | "tank" | "stepped", "color": "#..."}]},
//     {"at": [1, 0], "kind": "park", "trees": 40, "pond": true},
//     {"at": [0, 1], "kind": "parking", "bays": 24, "entrance": "north"},
//     {"at": [1, 1], "kind": "plaza", "landmarks": [...]}
//   ],                                // "at" inside a block: 0..1 across its inner area
//                                     // from the south-west corner (u along x, v along z)
//   "docks": {"side": "north", "depth": 26, "cranes": 2, "crates": 18},
//   "outskirts": {"height": [16, 42]},  // backdrop buildings on the other edges
//   "obstacles": [                    // tagged "Crash", beside a road between two
//                                     // neighbouring intersections
//     {"kind": "roadworks" | "barrier" | "hydrant", "road": [[0, 1], [1, 1]],
//      "at": 0.4, "side": "right" | "left", "length": 7}
//   ],                                // "at": 0..1 from the first node; "side" seen from
//                                     // it; never nearer than 1.2 m to a lane's centre
//   "anchors": [                      // empty objects under "Anchors", on walkable ground
//     {"name": "Spawn.Plaza", "block": [1, 1], "at": [0.5, 0.25]},
//     {"name": "Roof.Tower1", "roof": "Tower1"},          // the landmark's roof centre
//     {"name": "Docks.Point", "docks": [0.5, 0.55]},      // u along the quay, v to the water
//     {"name": "Street.Avenue", "position": [48, 0, 77]}  // local coordinates
//   ],
//   "districts": [                    // more of the city around the grid above, on the
//                                     // same lattice (indices may be negative); each a
//                                     // rectangle of blocks between two intersections
//     {"name": "Downtown", "kind": "towers" | "houses" | "warehouses" | "park" | "waterfront",
//      "from": [0, -5], "to": [4, 0],  // its corner intersections [column, row]
//      "seed": 21, "height": [30, 90], "signals": "all" | "wide" | "none",
//      "density": 1,                  // share of the traffic and pedestrians kept near
//      "deadEnds": false,             // houses: a dead-end lane into every other block
//      "blocks": [{"at": [1, -3], "kind": "plaza" | "park" | "parking" | "buildings"}]}
//   ],                                // streets on every lattice line inside a district;
//                                     // the grid's own streets and blocks stay as they are
//   "ring": {"lanes": 2, "speedLimit": 15},  // the outermost lattice lines: a wide avenue
//   "fastRoad": {"from": [-4, -5], "to": [7, -5], "lanes": 2, "speedLimit": 22,
//                "through": [[-200, -560], [300, -600]]},  // a curved road through these
//                                     // local points (m), smoothed, without sidewalks; where
//                                     // it crosses a spur it rises over it on a deck with
//                                     // ramps (never meeting it), and comes down again
//   "spurs": [{"from": [2, -3], "to": [192, -640],  // a road out of the city from an
//              "lanes": 1, "speedLimit": 12.5}],    // intersection on its outer edge to a
//                                     // dead end at a local point beyond that edge
//   "environment": {"sun": {"rotation": [48, 35, 0], "color": "#fff1dc", "intensity": 1.15},
//                   "ambient": "#8fa0b8", "groundAmbient": "#6a6258",
//                   "sky": {"top": "#3d7fd6", "horizon": "#cfe0ee", "bottom": "#8a8f94"},
//                   "fog": {"color": "#c9d9e6", "start": 90, "end": 420}}
// }
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Entity;
class LoadContext;
}  // namespace engine

namespace traffic {
class RoadNetwork;
}

namespace game {

// ---- the parsed description ---------------------------------------------------------------

struct CityLandmark {
    std::string name;
    engine::Vec2 at{0.5f, 0.5f};
    engine::Vec3 size{16, 12, 14};
    std::string roof = "flat";
    engine::Color color{0.8f, 0.75f, 0.65f, 1};
    bool hasColor = false;
    std::string path;  // JSON path, for errors found while building
};

struct CityBlock {
    int column = 0, row = 0;
    std::string kind = "buildings";
    engine::Vec2 height{8, 30};
    std::string alley = "none";
    std::vector<CityLandmark> landmarks;
    int trees = 30;
    bool pond = true;
    int bays = 12;
    std::string entrance = "south";
    std::string path;  // JSON path ("" for a block the file leaves out)
};

struct CityObstacle {
    std::string kind;
    int fromColumn = 0, fromRow = 0, toColumn = 0, toRow = 0;
    float at = 0.5f;
    bool right = true;
    float length = 0;  // 0: the kind's own
    std::string path;  // JSON path, for errors found once the streets exist
};

struct CityAnchor {
    std::string name;
    std::string kind;  // "block", "roof", "docks", "position"
    int column = 0, row = 0;
    engine::Vec2 at{0.5f, 0.5f};
    std::string roof;
    engine::Vec3 position{0, 0, 0};
    std::string path;
};

// A district around the grid: blocks (and streets) between two lattice corners.
struct CityDistrict {
    std::string name;
    std::string kind = "towers";
    int fromColumn = 0, fromRow = 0, toColumn = 1, toRow = 1;  // corners, from < to
    int seed = 1;
    engine::Vec2 height{8, 30};
    std::string signals = "wide";
    float density = 1;
    bool deadEnds = false;
    std::vector<CityBlock> blocks;  // kinds other than the district's own, by block
    std::string path;
    bool HasBlock(int c, int r) const { return c >= fromColumn && c < toColumn && r >= fromRow && r < toRow; }
    bool HasNode(int i, int j) const { return i >= fromColumn && i <= toColumn && j >= fromRow && j <= toRow; }
};

// A road from an intersection on the city's outer edge out to a dead end beyond it.
struct CitySpur {
    int fromColumn = 0, fromRow = 0;
    engine::Vec2 to{0, 0};
    int lanes = 1;
    float speedLimit = 12.5f;
    std::string path;
};

struct CityDescription {
    std::string name = "City";
    int seed = 1;
    int columns = 3, rows = 3;
    engine::Vec2 block{90, 90};
    int lanes = 1;
    float laneWidth = 3.5f, sidewalk = 3.5f, speedLimit = 12.5f;
    std::vector<int> wideRows, wideColumns;
    int wideLanes = 2;
    std::vector<std::pair<int, int>> signals;
    std::vector<engine::Color> palette;
    std::vector<CityBlock> blocks;  // one per block of the grid, in row-major order
    bool docks = false;
    std::string docksSide = "north";
    float docksDepth = 26;
    int cranes = 2, crates = 16;
    engine::Vec2 outskirtsHeight{16, 40};
    std::vector<CityObstacle> obstacles;
    std::vector<CityAnchor> anchors;
    std::vector<CityDistrict> districts;
    bool ring = false;
    int ringLanes = 2;
    float ringSpeedLimit = 15;
    bool fastRoad = false;
    int fastFromColumn = 0, fastFromRow = 0, fastToColumn = 0, fastToRow = 0;
    int fastLanes = 2;
    float fastSpeedLimit = 22;
    std::vector<engine::Vec2> fastThrough;
    std::vector<CitySpur> spurs;
    // Environment.
    engine::Vec3 sunRotation{48, 35, 0};
    engine::Color sunColor{1.0f, 0.95f, 0.86f, 1};
    float sunIntensity = 1.15f;
    engine::Color ambient{0.56f, 0.62f, 0.72f, 1}, groundAmbient{0.40f, 0.38f, 0.36f, 1};
    engine::Color skyTop{0.24f, 0.50f, 0.84f, 1}, skyHorizon{0.81f, 0.88f, 0.93f, 1}, skyBottom{0.54f, 0.56f, 0.58f, 1};
    engine::Color fogColor{0.79f, 0.85f, 0.90f, 1};
    float fogStart = 90, fogEnd = 420;

    const CityBlock& BlockAt(int column, int row) const {
        return blocks[static_cast<std::size_t>(row * (columns - 1) + column)];
    }
};

// Reads and checks a description; false with every problem ("FILE: /path: problem", one
// a line) in `error`. `label` names the file in the messages.
bool ParseCityDescription(const nlohmann::json& document, const std::string& label, CityDescription& out,
                          std::string* error);
bool LoadCityDescription(const std::string& file, CityDescription& out, std::string* error);

// ---- the component ------------------------------------------------------------------------

class CityBuilder : public engine::Component {
public:
    // The description, relative to the content folder.
    std::string description = "city/Quellwick.json";

    void OnCreate() override;

    // Builds the district now, replacing what was built. False (logged, nothing built)
    // when the description is bad.
    bool Build();
    bool IsBuilt() const { return built_; }
    const std::string& LastError() const { return error_; }
    double BuildMilliseconds() const { return buildMs_; }
    const CityDescription& Description() const { return desc_; }

    traffic::RoadNetwork* Network() const;
    engine::Entity* Root() const;
    // An anchor under "Anchors" by name, or null.
    engine::Entity* Anchor(const std::string& name) const;
    std::vector<engine::Entity*> Anchors() const;

private:
    bool built_ = false;
    std::string error_;
    double buildMs_ = 0;
    CityDescription desc_;
    engine::Ref<engine::Entity> root_;
};

}  // namespace game
