#include "game/city/CityKit.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "game/Layers.h"
#include "game/city/DistanceCull.h"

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
        mr->castShadows = shadows;
        mr->fineDetail = true;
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
    const Vec3 centre((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f);
    const float radius = glm::length(hi - lo) * 0.5f;
    if (auto* mr = piece->Get<engine::MeshDrawer>()) cull->Add(*mr, centre, radius);
    // The window rows go with their facades.
    for (engine::Entity* child : piece->transform().Children())
        if (child->name == "Windows")
            if (auto* mr = child->Get<engine::MeshDrawer>()) cull->Add(*mr, centre, radius);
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
    p.look.Box(Vec3((lo.x + hi.x) * 0.5f, top - 0.05f, (lo.y + hi.y) * 0.5f), Vec3(hi.x - lo.x, 0.1f, hi.y - lo.y), 0, c);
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
