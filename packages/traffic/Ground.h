#pragma once
// Directions on the ground plane, where the road and sidewalk networks live.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace traffic {

inline engine::Vec3 Flat(const engine::Vec3& v) { return {v.x, 0, v.z}; }
// The unit ground direction of v; straight ahead (+Z) when v has none.
inline engine::Vec3 FlatDir(const engine::Vec3& v) {
    const engine::Vec3 f = Flat(v);
    const float l = glm::length(f);
    return l > 1e-6f ? f / l : engine::Vec3(0, 0, 1);
}
// Heading of a ground direction in radians, 0 along +Z, positive towards +X.
inline float YawOf(const engine::Vec3& d) { return std::atan2(d.x, d.z); }
// The right-hand side of a ground direction.
inline engine::Vec3 RightOf(const engine::Vec3& d) { return {d.z, 0, -d.x}; }
inline float Cross2(const engine::Vec3& a, const engine::Vec3& b) { return a.x * b.z - a.z * b.x; }
// Distance from `p` to the segment a-b in the ground plane, with the parameter along it.
inline float SegmentDistance(const engine::Vec3& p, const engine::Vec3& a, const engine::Vec3& b, float& t) {
    const engine::Vec3 ab = Flat(b - a), ap = Flat(p - a);
    const float len2 = glm::dot(ab, ab);
    t = len2 > 1e-9f ? std::clamp(glm::dot(ap, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(ap - ab * t);
}

}  // namespace traffic
