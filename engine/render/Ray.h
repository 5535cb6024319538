#pragma once
// A half-line in world space: picking from the screen, line-of-sight checks.
#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
