#pragma once
// The world is Y-up with +Z forward and +X to the right (as seen by a camera looking
// along +Z); a positive yaw about +Y turns forward towards +X, i.e. to the right. The
// renderer mirrors Z into OpenGL's view space, so content never has to think about it.
#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

// Euler angles in degrees, applied roll (Z), then pitch (X), then yaw (Y).
Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);  // degrees, each in [0, 360)
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);

}  // namespace engine
