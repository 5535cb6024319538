#include "packages/traffic/StreetScenery.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/MeshBatch.h"
#include "packages/traffic/RoadNetwork.h"

namespace traffic {

using engine::Color;
using engine::Vec3;

namespace {

const Color kAsphalt{0.20f, 0.20f, 0.22f, 1};
const Color kJunction{0.22f, 0.22f, 0.24f, 1};
const Color kSidewalk{0.66f, 0.65f, 0.62f, 1};
const Color kCurb{0.52f, 0.52f, 0.50f, 1};
const Color kWhite{0.92f, 0.92f, 0.90f, 1};
const Color kYellow{0.95f, 0.78f, 0.15f, 1};
const Color kGround{0.40f, 0.47f, 0.33f, 1};

}  // namespace

void StreetScenery::Clear() {
    heads_.clear();
    pieces_.clear();
    if (engine::Entity* old = root_.Get()) engine::Destroy(old);
    root_ = nullptr;
}

void StreetScenery::UpdateSignals(const RoadNetwork& network) {
    for (SignalHead& h : heads_) {
        const Signal s = network.SignalOf(h.node, h.approach);
        const int lit = s == Signal::Red ? 0 : s == Signal::Amber ? 1 : 2;
        if (lit == h.shown) continue;
        h.shown = lit;
        const Color glow[3] = {{1.0f, 0.12f, 0.08f, 1}, {1.0f, 0.62f, 0.05f, 1}, {0.25f, 1.0f, 0.45f, 1}};
        for (int i = 0; i < 3; ++i)
            if (engine::MeshDrawer* mr = h.lamps[i].Get()) mr->emissive = i == lit ? glow[i] : Color{0, 0, 0, 1};
    }
}

void StreetScenery::Build(engine::Engine& e, RoadNetwork& network, engine::Vec2 cell) {
    Clear();
    const std::vector<NodeInfo>& nodeInfo = network.Nodes();
    const std::vector<Road>& roads = network.BuiltRoads();
    const std::vector<WalkPoint>& walkPoints = network.WalkPoints();
    const std::vector<WalkEdge>& walkEdges = network.WalkEdges();
    const Vec3 boundsMin = network.BoundsMin(), boundsMax = network.BoundsMax();
    const float crosswalkWidth = network.crosswalkWidth;
    auto HalfWidth = [&](int road) { return network.HalfWidth(road); };
    engine::Entity* root = e.CreateObject("Streets", &network.entity());
    root_ = root;
    root->transform().SetPosition(Vec3(0));
    root->transform().SetRotation(engine::Quat(1, 0, 0, 0));

    // One ground collider under the whole city, its top at the streets' level: a flat
    // pair of triangles (ray casts against it are exact and cheap, which the wheels of
    // every car want every step).
    const float groundY = nodeInfo.empty() ? network.transform().position().y : nodeInfo[0].position.y;
    {
        engine::Entity* g = e.CreateObject("Ground", root);
        g->layer = network.geometryLayer;
        // Centred on its object (the mesh's own centre is where the collider puts it).
        const Vec3 half = (boundsMax - boundsMin) * 0.5f;
        const Vec3 mid = (boundsMax + boundsMin) * 0.5f;
        const Vec3 lo(-half.x, 0, -half.z), hi(half.x, 0, half.z);
        g->transform().SetPosition(Vec3(mid.x, groundY, mid.z));
        auto* mesh = g->Add<engine::MeshShape>();
        mesh->SetMesh({Vec3(lo.x, 0, lo.z), Vec3(hi.x, 0, lo.z), Vec3(hi.x, 0, hi.z), Vec3(lo.x, 0, hi.z)}, {0, 2, 1, 0, 3, 2});
        mesh->friction = 0.9f;
        engine::Entity* look = e.CreateObject("GroundSurface", g);
        look->transform().SetLocalPosition(Vec3(0, -0.5f, 0));
        auto* mr = look->Add<engine::MeshDrawer>();
        mr->mesh = "box";
        mr->size = Vec3(std::max(hi.x - lo.x, 1.f), 0.96f, std::max(hi.z - lo.z, 1.f));
        mr->color = kGround;
        mr->castShadows = false;
    }

    // The pieces by cell, each gathering its look, its stand-in and its bounds.
    const bool cut = cell.x > 0 && cell.y > 0;
    struct Gather {
        MeshBatch look, far;
        Vec3 lo{1e30f}, hi{-1e30f};
        std::vector<engine::MeshDrawer*> lights;
    };
    std::map<std::pair<int, int>, Gather> cells;
    auto cellOf = [&](const Vec3& p) {
        if (!cut) return std::make_pair(0, 0);
        return std::make_pair(static_cast<int>(std::floor(p.x / cell.x)), static_cast<int>(std::floor(p.z / cell.y)));
    };
    auto at = [&](const Vec3& c, const Vec3& size) -> Gather& {
        Gather& g = cells[cellOf(c)];
        const float reach = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
        g.lo = glm::min(g.lo, c - Vec3(reach, size.y * 0.5f, reach));
        g.hi = glm::max(g.hi, c + Vec3(reach, size.y * 0.5f, reach));
        return g;
    };
    // Pavement: in the look, and its top in the stand-in. Curbs and markings: the look only.
    struct Layer {
        decltype(at)& pick;
        bool flat;
        void Box(const Vec3& c, const Vec3& size, float yaw, Color col) const {
            Gather& g = pick(c, size);
            g.look.Box(c, size, yaw, col);
            if (flat) g.far.Top(c, size, yaw, col);
        }
    };
    const Layer streets{at, true}, curbs{at, false}, marks{at, false};
    const float y = groundY;
    // A road or intersection lifted off the ground (a bridge and its ramps) is drawn by
    // whoever builds the deck under it: a flat surface on the ground would cross the road
    // it passes over.
    auto raised = [&](const NodeInfo& n) { return std::abs(n.position.y - groundY) > 0.01f; };
    // A node where one road just goes on (a bend of the curved fast road, two streets
    // meeting end to end) with nobody crossing on foot is no crossing: nobody stops there,
    // so it gets neither stop lines nor a crossing's paving, and the markings run on
    // through it. A corner with a zebra crossing keeps its stop lines.
    auto goesOn = [](const NodeInfo& n) { return n.roads.size() == 2 && !n.signals && !n.crosswalks; };
    for (std::size_t ri = 0; ri < roads.size(); ++ri) {
        const Road& road = roads[ri];
        const NodeInfo& a = nodeInfo[static_cast<std::size_t>(road.from)];
        const NodeInfo& b = nodeInfo[static_cast<std::size_t>(road.to)];
        if (raised(a) || raised(b)) continue;
        const Vec3 d = FlatDir(b.position - a.position), r = RightOf(d);
        const float length = glm::length(Flat(b.position - a.position));
        const float yaw = YawOf(d);
        const float hw = HalfWidth(static_cast<int>(ri));
        const Vec3 mid = (a.position + b.position) * 0.5f;
        streets.Box(Vec3(mid.x, y - 0.0f, mid.z), Vec3(hw * 2, 0.04f, length), yaw, kAsphalt);
        if (road.sidewalk > 0) {
            const float ta = a.roads.size() == 1 ? -road.sidewalk : a.radius - 1.f;
            const float tb = b.roads.size() == 1 ? -road.sidewalk : b.radius - 1.f;
            const float len = length - ta - tb;
            const Vec3 c = a.position + d * (ta + len * 0.5f);
            for (float side : {1.f, -1.f}) {
                streets.Box(c + r * (side * (hw + road.sidewalk * 0.5f)) + Vec3(0, 0.02f, 0), Vec3(road.sidewalk, 0.08f, len), yaw,
                            kSidewalk);
                curbs.Box(c + r * (side * (hw + 0.09f)) + Vec3(0, 0.03f, 0), Vec3(0.18f, 0.1f, len), yaw, kCurb);
            }
        }
        // Markings between the stop lines.
        const float sa = goesOn(a) ? 0.f : a.stopDistance, sb = goesOn(b) ? 0.f : b.stopDistance;
        const float len = length - sa - sb;
        if (len <= 0.5f) continue;
        const Vec3 c = a.position + d * (sa + len * 0.5f) + Vec3(0, 0.025f, 0);
        for (float side : {1.f, -1.f}) marks.Box(c + r * (side * 0.12f), Vec3(0.1f, 0.01f, len), yaw, kYellow);
        for (int k = 1; k < road.lanes; ++k)
            for (float side : {1.f, -1.f})
                for (float t = 1.5f; t + 3.f < len; t += 9.f)
                    marks.Box(a.position + d * (sa + t + 1.5f) + r * (side * k * road.laneWidth) + Vec3(0, 0.025f, 0),
                              Vec3(0.12f, 0.01f, 3.f), yaw, kWhite);
        // Stop lines across the lanes arriving at each end.
        if (!goesOn(b)) marks.Box(b.position - d * (sb - 0.2f) + r * (hw * 0.5f) + Vec3(0, 0.025f, 0), Vec3(hw, 0.01f, 0.4f), yaw, kWhite);
        if (!goesOn(a)) marks.Box(a.position + d * (sa - 0.2f) - r * (hw * 0.5f) + Vec3(0, 0.025f, 0), Vec3(hw, 0.01f, 0.4f), yaw, kWhite);
    }
    for (std::size_t ni = 0; ni < nodeInfo.size(); ++ni) {
        const NodeInfo& n = nodeInfo[ni];
        if (n.roads.empty() || raised(n)) continue;
        const float box = std::max(n.radius - 1.f, 0.5f) * 2.f;
        streets.Box(n.position + Vec3(0, 0.002f, 0), Vec3(box, 0.04f, box), YawOf(n.outward[0]), goesOn(n) ? kAsphalt : kJunction);
        for (std::size_t k = 0; k < n.roads.size(); ++k) {
            const Vec3 u = n.outward[k], r = RightOf(u);
            const float hw = HalfWidth(n.roads[k]);
            if (n.crosswalks) {
                for (float l = -hw + 0.5f; l <= hw - 0.3f; l += 1.1f)
                    marks.Box(n.position + u * (n.radius + crosswalkWidth * 0.5f) + r * l + Vec3(0, 0.025f, 0),
                              Vec3(0.55f, 0.01f, crosswalkWidth), YawOf(u), kWhite);
            }
        }
    }
    // Pavement where walkways turn a corner (inside and outside of bends).
    for (const WalkEdge& w : walkEdges) {
        if (w.crossing || w.node < 0 || w.width <= 0) continue;
        const Vec3 a = walkPoints[static_cast<std::size_t>(w.a)].position;
        const Vec3 b = walkPoints[static_cast<std::size_t>(w.b)].position;
        const Vec3 d = FlatDir(b - a);
        streets.Box((a + b) * 0.5f + Vec3(0, 0.02f, 0), Vec3(w.width, 0.08f, w.length + w.width), YawOf(d), kSidewalk);
    }
    std::map<std::pair<int, int>, std::size_t> pieceOf;
    for (auto& [key, g] : cells) {
        if (g.look.Empty()) continue;
        const std::string suffix = cut ? "." + std::to_string(key.first) + "_" + std::to_string(key.second) : "";
        SceneryPiece piece;
        piece.cellX = key.first, piece.cellZ = key.second;
        piece.boundsMin = g.lo, piece.boundsMax = g.hi;
        auto* mr = e.CreateObject("Surface" + suffix, root)->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(g.look.Finish());
        mr->castShadows = false;
        piece.near.emplace_back(mr);
        if (cut && !g.far.Empty()) {
            auto* far = e.CreateObject("FarSurface" + suffix, root)->Add<engine::MeshDrawer>();
            far->SetCustomMesh(g.far.Finish());
            far->castShadows = false;
            far->keepWhole = true;
            far->SetEnabled(false);
            piece.far = far;
        }
        pieceOf[key] = pieces_.size();
        pieces_.push_back(std::move(piece));
    }
    // Traffic lights on the right of every approach, before the crossing.
    for (std::size_t ni = 0; ni < nodeInfo.size(); ++ni) {
        const NodeInfo& n = nodeInfo[ni];
        if (!n.signals) continue;
        for (std::size_t k = 0; k < n.approaches.size(); ++k) {
            const Vec3 u = n.outward[k];
            const float hw = HalfWidth(n.roads[k]);
            // Drivers come in along -u; their right is -RightOf(u).
            const Vec3 base = n.position + u * (n.stopDistance + 0.4f) - RightOf(u) * (hw + 0.6f);
            engine::Entity* pole = e.CreateObject("TrafficLight", root);
            pole->transform().SetPositionAndRotation(base, engine::QuatFromEuler({0, glm::degrees(YawOf(u)), 0}));
            auto* post = e.CreateObject("Pole", pole)->Add<engine::MeshDrawer>();
            post->mesh = "cylinder";
            post->size = Vec3(0.14f, 3.2f, 0.14f);
            post->color = {0.25f, 0.26f, 0.27f, 1};
            post->transform().SetLocalPosition({0, 1.6f, 0});
            auto* head = e.CreateObject("Head", pole)->Add<engine::MeshDrawer>();
            head->mesh = "roundedBox";
            head->size = Vec3(0.38f, 1.05f, 0.3f);
            head->rounding = 0.06f;
            head->color = {0.12f, 0.12f, 0.12f, 1};
            head->transform().SetLocalPosition({0, 3.55f, 0});
            SignalHead sh;
            sh.node = static_cast<int>(ni);
            sh.approach = static_cast<int>(k);
            const Color dark[3] = {{0.30f, 0.05f, 0.04f, 1}, {0.30f, 0.2f, 0.02f, 1}, {0.04f, 0.25f, 0.08f, 1}};
            for (int i = 0; i < 3; ++i) {
                auto* lamp = e.CreateObject("Lamp", pole)->Add<engine::MeshDrawer>();
                lamp->mesh = "sphere";
                lamp->size = Vec3(0.24f);
                lamp->color = dark[i];
                lamp->castShadows = false;
                // On the face towards the oncoming drivers (+u from the pole).
                lamp->transform().SetLocalPosition({0, 3.9f - 0.33f * i, 0.16f});
                sh.lamps[i] = lamp;
            }
            heads_.push_back(sh);
            // A light goes with the piece that holds its crossing.
            if (auto it = pieceOf.find(cellOf(n.position)); it != pieceOf.end()) {
                SceneryLight light;
                light.position = base;
                for (engine::Entity* part : pole->transform().Children())
                    if (auto* mr = part->Get<engine::MeshDrawer>()) light.drawers.emplace_back(mr);
                pieces_[it->second].lights.push_back(std::move(light));
            }
        }
    }
    UpdateSignals(network);
}

}  // namespace traffic
