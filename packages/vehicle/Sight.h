#pragma once
// Whether purely visual detail at a point may be left as it is this frame: the spin and
// suspension of a wheel's model, the swing of a walker's limbs. Such detail may wait
// while it cannot be seen: every active camera exists, is a perspective one, and has the
// point farther than `nearby` metres away and outside its view (with a wide margin, so a
// camera turning or a car driving into the picture finds it already placed), or beyond
// its far plane. With no camera at all nothing is judged out of sight: whoever reads the
// detail then (a test, a tool) gets it up to date.
//
// The cameras are read once per frame and engine; the test itself is a few
// multiplications.
#include "engine/core/Math.h"

namespace engine {
class Engine;
}

namespace vehicle {

bool OutOfSight(const engine::Engine& engine, const engine::Vec3& point, float radius = 1.f);

// Within this distance of a camera, detail is always kept up to date.
inline constexpr float kSightNearby = 20.f;

}  // namespace vehicle
