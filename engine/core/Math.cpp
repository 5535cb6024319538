/*
 * Converts between Euler degrees and quaternions, and builds the rotation that faces a given
 * direction.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace engine {

Quat QuatFromEuler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

Vec3 EulerFromQuat(const Quat& q) {
    // Inverse of yaw * pitch * roll.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the value just past 1, where asin would give NaN.
    const float sinPitch = glm::clamp(-m[2][1], -1.f, 1.f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::abs(sinPitch) < 0.9999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold roll into yaw
        // Yaw and roll now turn about the same axis, so only their combination is known: yaw 30,
        // pitch 90, roll 10 comes back as yaw 20, roll 0.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.f);
        if (deg < 0) deg += 360.f;
        // Keeps rounding noise such as -0.0001 from reading as almost 360.
        if (deg >= 359.9995f) deg = 0;
        return deg;
    };
    return {wrap(glm::degrees(pitch)), wrap(glm::degrees(yaw)), wrap(glm::degrees(roll))};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    // Too short to give a direction, so no rotation.
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, -1), f);  // looking straight up or down
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: where +X, +Y, +Z go
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
