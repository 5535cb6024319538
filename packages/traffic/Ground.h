#pragma once
// Directions on the ground plane, where the road and sidewalk networks live.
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

}  // namespace traffic
