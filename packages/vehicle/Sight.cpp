#include "packages/vehicle/Sight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/render/Camera.h"

namespace vehicle {

namespace {

struct View {
    engine::Vec3 position{0, 0, 0};
    engine::Quat inverse{1, 0, 0, 0};  // world to camera
    float tanX = 1, tanY = 1;          // half-extent slopes, margin included
    float farPlane = 1000;
};

struct Views {
    const engine::Engine* engine = nullptr;
    std::uint64_t frame = ~std::uint64_t(0);
    double time = -1;
    bool judge = false;  // false: nothing counts as out of sight
    std::vector<View> views;
};

// The margin widens the view by this factor on each side: a turn of the camera or a
// car moving into view within a frame or two still meets placed detail.
constexpr float kMargin = 1.35f;

const Views& Current(const engine::Engine& e) {
    static Views cache;
    if (cache.engine == &e && cache.frame == e.FrameCount() && cache.time == e.Time()) return cache;
    cache.engine = &e;
    cache.frame = e.FrameCount();
    cache.time = e.Time();
    cache.views.clear();
    cache.judge = false;
    const std::vector<engine::Camera*> cameras = engine::Camera::AllCameras(e);
    if (cameras.empty()) return cache;
    for (const engine::Camera* c : cameras) {
        if (c->orthographic) {
            cache.views.clear();
            return cache;  // a flat projection can show anything: judge nothing
        }
        const engine::Transform& t = c->transform();
        View v;
        v.position = t.position();
        v.inverse = glm::inverse(t.rotation());
        const float aspect = c->aspect() > 0 ? c->aspect() : 1.f;
        v.tanY = std::tan(glm::radians(std::clamp(c->fieldOfView, 1.f, 179.f)) * 0.5f) * kMargin;
        v.tanX = v.tanY * std::max(aspect, 1.f);
        v.farPlane = c->farClipPlane;
        cache.views.push_back(v);
    }
    cache.judge = true;
    return cache;
}

bool Sees(const View& v, const engine::Vec3& p, float radius) {
    const engine::Vec3 d = p - v.position;
    const float dist2 = glm::dot(d, d);
    if (dist2 < kSightNearby * kSightNearby) return true;
    if (dist2 > (v.farPlane + radius) * (v.farPlane + radius)) return false;
    const engine::Vec3 local = v.inverse * d;  // the camera looks along its +Z
    if (local.z < -radius) return false;
    const float z = std::max(local.z, 0.f);
    return std::abs(local.x) <= z * v.tanX + radius * 2.f && std::abs(local.y) <= z * v.tanY + radius * 2.f;
}

}  // namespace

bool OutOfSight(const engine::Engine& engine, const engine::Vec3& point, float radius) {
    const Views& views = Current(engine);
    if (!views.judge) return false;
    for (const View& v : views.views)
        if (Sees(v, point, radius)) return false;
    return true;
}

}  // namespace vehicle
