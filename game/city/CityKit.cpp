#include "game/city/CityKit.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "game/Layers.h"
#include "game/city/DistanceCull.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

int CityKit::LoColumn() const {
    int v = 0;
    for (const CityDistrict& k : desc.districts) v = std::min(v, k.fromColumn);
    return v;
}
int CityKit::HiColumn() const {
    int v = Cols() - 1;
    for (const CityDistrict& k : desc.districts) v = std::max(v, k.toColumn);
    return v;
}
int CityKit::LoRow() const {
    int v = 0;
    for (const CityDistrict& k : desc.districts) v = std::min(v, k.fromRow);
    return v;
}
int CityKit::HiRow() const {
    int v = Rows() - 1;
    for (const CityDistrict& k : desc.districts) v = std::max(v, k.toRow);
    return v;
}

Vec3 CityKit::Origin() const { return root_.transform().position(); }

engine::Entity* CityKit::Child(const std::string& name, engine::Entity* parent) {
    return e_.CreateObject(name, parent ? parent : &root_);
}

engine::Entity* CityKit::Finish(Piece& p, const std::string& name, const std::string& tag, bool shadows) {
    engine::Entity* o = Child(name);
    if (!p.look.Empty()) {
        auto* mr = o->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(p.look.Finish());
        mr->castShadows = shadows;
    }
    if (!p.windows.Empty()) {
        auto* mr = Child("Windows", o)->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(p.windows.Finish());
        // The rows stand a few centimetres proud of their wall, whose shadow already covers
        // theirs (the pictures are the same to the pixel): drawing them into the shadow map
        // too would double the blocks' draw calls there.
        mr->castShadows = false;
        mr->fineDetail = true;
    }
    if (cull && !p.far.Empty()) {
        // Beyond the cull's range, past the shadow's reach at every quality.
        auto* far = Child("Far", o)->Add<engine::MeshDrawer>();
        far->SetCustomMesh(p.far.Finish());
        far->castShadows = false;
        far->keepWhole = true;
        far->SetEnabled(false);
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
        c->layer = layers::kCity;
        c->transform().SetLocalPosition(mid);
        auto* mc = c->Add<engine::MeshShape>();
        mc->SetMesh(std::move(centred), std::move(p.solid.triangles));
        mc->friction = 0.8f;
        mc->PrepareInBackground();  // while the rest of the city is made
    }
    return o;
}

void CityKit::CullByDistance(engine::Entity* piece, Vec2 lo, Vec2 hi) {
    if (!cull || !piece) return;
    std::vector<engine::MeshDrawer*> near, far;
    if (auto* mr = piece->Get<engine::MeshDrawer>()) near.push_back(mr);
    for (engine::Entity* c : piece->transform().Children()) {
        auto* mr = c->Get<engine::MeshDrawer>();
        if (!mr) continue;
        // The window rows go with their facades; the stand-in takes over from both.
        if (c->name == "Windows") near.push_back(mr);
        if (c->name == "Far") far.push_back(mr);
    }
    if (near.empty() && far.empty()) return;
    // Its top: a camera above the roofs (the jetpack, a tower) counts its height over them.
    float top = 0;
    for (engine::MeshDrawer* mr : near)
        if (mr->CustomMesh()) top = std::max(top, mr->CustomMesh()->boundsMax.y + Origin().y);
    const Vec3 centre((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f);
    const std::size_t part = cull->Add(near, far, centre, glm::length(hi - lo) * 0.5f, top);
    if (far.size() == 1) JoinFarGroup(part, *far[0], centre);
}

void CityKit::JoinFarGroup(std::size_t part, const engine::MeshDrawer& far, Vec3 centre) {
    const std::shared_ptr<const engine::Mesh>& mesh = far.CustomMesh();
    if (!mesh) return;
    const Vec2 cell = desc.block * 2.f;
    FarGroup& g = farGroups_[{static_cast<int>(std::floor(centre.x / cell.x)), static_cast<int>(std::floor(centre.z / cell.y))}];
    // The merged mesh hangs under the city's root: a stand-in drawn in world space (the
    // streets') is moved into the root's space.
    const Vec3 shift = Vec3(far.transform().position()) - Origin();
    g.look.Add(*mesh, shift, Vec3(1), 0, Color{1, 1, 1, 1});
    g.parts.push_back(part);
}

void CityKit::FinishFarGroups() {
    if (!cull) return;
    engine::Entity* holder = Child("FarGroups");
    for (auto& [key, g] : farGroups_) {
        if (g.look.Empty() || g.parts.size() < 2) continue;
        auto* mr = Child("FarGroup." + std::to_string(key.first) + "_" + std::to_string(key.second), holder)
                       ->Add<engine::MeshDrawer>();
        mr->SetCustomMesh(g.look.Finish());
        mr->castShadows = false;
        mr->keepWhole = true;
        mr->SetEnabled(false);
        cull->AddGroup(g.parts, *mr);
    }
    farGroups_.clear();
}

void CityKit::CullStreets(const traffic::RoadNetwork& network) {
    if (!cull) return;
    constexpr float kLightRange = 150;
    // The grid's own streets stay whole, as its blocks do: the levels' views of it are
    // drawn as they always were.
    const Vec2 gridLo = Vec2(Origin().x, Origin().z) + Vec2(10), gridHi = Vec2(Origin().x + MaxX(), Origin().z + MaxZ()) - Vec2(10);
    for (const traffic::SceneryPiece& p : network.SceneryPieces()) {
        // Each light by its own distance, and nearer than the rest: a cell's pavement
        // reaches far beyond where its lamps are more than a dot (at 150 m a head is a few
        // pixels of a 720-line picture; its lamps are spheres of hundreds of triangles).
        for (const traffic::SceneryLight& l : p.lights) {
            if (Overlaps(Vec2(l.position.x, l.position.z), Vec2(l.position.x, l.position.z), gridLo, gridHi)) continue;
            std::vector<engine::MeshDrawer*> parts;
            for (const auto& d : l.drawers) parts.push_back(d.Get());
            cull->Add(parts, {}, l.position, 1.f, l.position.y + 4.2f, kLightRange);
        }
        const Vec2 lo(p.boundsMin.x, p.boundsMin.z), hi(p.boundsMax.x, p.boundsMax.z);
        if (Overlaps(lo, hi, gridLo, gridHi)) continue;
        std::vector<engine::MeshDrawer*> near;
        for (const auto& d : p.near) near.push_back(d.Get());
        const Vec3 centre((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f);
        // A street piece spans four by four blocks: in a cell's merged stand-in it would keep
        // that cell's blocks from merging whenever it is near, which is most of the time.
        cull->Add(near, {p.far.Get()}, centre, glm::length(hi - lo) * 0.5f, p.boundsMax.y);
    }
}

void CityKit::Solid(Piece& p, const Vec3& c, const Vec3& size, float yaw, Color col) {
    p.look.Box(c, size, yaw, col);
    p.solid.Box(c, size, yaw);
    AddFootprint(c, size, yaw);
}

void CityKit::AddFootprint(const Vec3& c, const Vec3& size, float yaw) {
    const Vec3 h = size * 0.5f;
    Vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 4; ++i) {
        const Vec3 q = c + Rotate(Vec3(i & 1 ? h.x : -h.x, 0, i & 2 ? h.z : -h.z), yaw);
        lo = glm::min(lo, Vec2(q.x, q.z)), hi = glm::max(hi, Vec2(q.x, q.z));
    }
    footprints.push_back({lo, hi, c.y + h.y});
}

void CityKit::Slab(Piece& p, Vec2 lo, Vec2 hi, Color c, float top) {
    const Vec3 mid((lo.x + hi.x) * 0.5f, top - 0.05f, (lo.y + hi.y) * 0.5f), size(hi.x - lo.x, 0.1f, hi.y - lo.y);
    p.look.Box(mid, size, 0, c);
    p.far.Top(mid, size, 0, c);
}

float CityKit::DeckOver(const Vec3& p, float margin) const {
    const float reach = desc.fastLanes * desc.laneWidth + 1.6f + margin;
    float over = 0;
    for (std::size_t q = 0; q + 1 < fastRoadPath.size() && q + 1 < fastRoadHeight.size(); ++q) {
        if (fastRoadHeight[q] <= 0 && fastRoadHeight[q + 1] <= 0) continue;
        float t;
        const Vec2 a = fastRoadPath[q], b = fastRoadPath[q + 1];
        if (traffic::SegmentDistance(p, Vec3(a.x, 0, a.y), Vec3(b.x, 0, b.y), t) < reach)
            over = std::max(over, glm::mix(fastRoadHeight[q], fastRoadHeight[q + 1], t));
    }
    return over;
}

bool CityKit::NearObstacle(const Vec3& p, float range) const {
    for (const ObstacleShape& o : obstacles)
        if (glm::length(traffic::Flat(o.center - p)) < range + o.halfAlong) return true;
    return false;
}

std::string CityKit::Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace game
