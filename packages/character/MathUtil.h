#pragma once
// Angles and smoothing for the character package (degrees; yaw about +Y, 0 looking along
// +Z, positive turning towards +X).
#include <cmath>

#include "engine/core/Math.h"

namespace character {

inline bool Finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const engine::Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline engine::Quat YawRotation(float yawDegrees) {
    return glm::angleAxis(glm::radians(yawDegrees), engine::kUp);
}
// Heading of a direction on the ground (0 for a vertical or zero one).
inline float YawOfDirection(const engine::Vec3& d) {
    if (d.x * d.x + d.z * d.z < 1e-12f) return 0;
    return glm::degrees(std::atan2(d.x, d.z));
}
inline float YawOf(const engine::Quat& q) { return YawOfDirection(q * engine::kForward); }
// Pitch of a direction: positive looks down.
inline float PitchOfDirection(const engine::Vec3& d) {
    const float len = glm::length(d);
    if (len < 1e-6f) return 0;
    return glm::degrees(std::asin(std::clamp(-d.y / len, -1.f, 1.f)));
}
// Shortest signed turn from a to b, in (-180, 180].
inline float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}
inline float WrapAngle(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    return a;
}
inline engine::Vec3 ClampLength(const engine::Vec3& v, float maxLength) {
    const float len = glm::length(v);
    return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}
// Exponential approach: the share of the way covered in dt with time constant `time`.
inline float Approach(float dt, float time) { return time <= 0 ? 1.f : 1.f - std::exp(-dt / time); }

// The view rotation for a yaw and pitch (pitch positive looks down), no roll.
inline engine::Quat ViewRotationOf(float yawDegrees, float pitchDegrees) {
    return YawRotation(yawDegrees) * glm::angleAxis(glm::radians(pitchDegrees), engine::kRight);
}

}  // namespace character
