/*
 * Converts between distances along a lane and world positions. Measure must run after each change
 * of points, because the other methods rely on cumulative matching them. Distances ignore height,
 * though PointAt still interpolates it.
 */
#include "packages/traffic/Lane.h"

#include <algorithm>
#include <limits>

#include "packages/traffic/Ground.h"

namespace traffic {

using engine::Vec3;

void Lane::Measure() {
    cumulative.assign(points.size(), 0.f);
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += glm::length(Flat(points[i] - points[i - 1]));
        cumulative[i] = total;
    }
    length = total;
}

Vec3 Lane::PointAt(float distance) const {
    if (points.empty()) return {};
    if (distance <= 0 || points.size() == 1) return points.front();
    if (distance >= length) return points.back();
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), distance);
    // The ends are handled above, so i is the first point beyond the distance. With points at 0,
    // 10 and 25, distance 16 gives i = 2 and t = 6 / 15 = 0.4.
    const std::size_t i = static_cast<std::size_t>(it - cumulative.begin());
    const float seg = cumulative[i] - cumulative[i - 1];
    const float t = seg > 1e-6f ? (distance - cumulative[i - 1]) / seg : 0.f;
    return glm::mix(points[i - 1], points[i], t);
}

Vec3 Lane::DirectionAt(float distance) const {
    if (points.size() < 2) return {0, 0, 1};
    const float d = std::clamp(distance, 0.f, length);
    auto it = std::upper_bound(cumulative.begin(), cumulative.end(), d);
    std::size_t i = static_cast<std::size_t>(it - cumulative.begin());
    // At the lane's very end the search runs past the last point; the clamp brings it back to the
    // final segment.
    i = std::clamp<std::size_t>(i, 1, points.size() - 1);
    return FlatDir(points[i] - points[i - 1]);
}

float Lane::Project(const Vec3& p, float* offset) const {
    float best = std::numeric_limits<float>::max(), along = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        float t;
        const float d = SegmentDistance(p, points[i], points[i + 1], t);
        // Strictly less, so the earlier segment wins a tie. With fewer than two points the result
        // is 0 and the offset stays at the largest float.
        if (d < best) {
            best = d;
            along = cumulative[i] + (cumulative[i + 1] - cumulative[i]) * t;
        }
    }
    if (offset) *offset = best;
    return along;
}

}  // namespace traffic
