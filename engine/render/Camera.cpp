/*
 * Turns a camera's position, rotation and lens settings into view and projection matrices, and
 * converts points between world, viewport and screen. Live cameras of all engines sit in one
 * shared set, so the lookups filter by engine. The screen functions only rescale and flip y around
 * the viewport ones, and rays start from the same unprojection. The picture size is read from
 * Display at each call, so results follow a resize.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"
#include "engine/render/Display.h"

namespace engine {

using Cameras = render_detail::LiveSet<Camera>;

QW_COMPONENT(Camera) {
    type.Field("orthographic", &Camera::orthographic)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask);
}

void Camera::OnLive() { Cameras::Add(this); }
void Camera::OnDormant() { Cameras::Remove(this); }

Camera* Camera::main() {
    const Engine* e = Engine::Current();
    return e ? Main(*e) : nullptr;
}

Camera* Camera::Main(const Engine& engine) {
    for (Camera* c : Cameras::Items())
        if (&c->GetEngine() == &engine && c->entity().HasTag("MainCamera") && c->IsRunning()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras(const Engine& engine) {
    std::vector<Camera*> out;
    for (Camera* c : Cameras::Items())
        if (&c->GetEngine() == &engine && c->IsRunning()) out.push_back(c);
    // Stable, so cameras of equal depth keep their order from the live set: depths 1, 0, 1 come
    // out as second, first, third.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

int Camera::pixelWidth() const { return Display::width(); }
int Camera::pixelHeight() const { return Display::height(); }
float Camera::aspect() const { return Display::aspect(); }

Mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    // Only position and rotation enter, so scaling the object does not stretch the view.
    const Mat4 cameraToWorld = glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
    // The camera looks along its +Z; OpenGL's eye looks down -Z. Mirroring Z keeps +X on the
    // right of the picture and +Y up.
    return glm::scale(Mat4(1.f), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

Mat4 Camera::ProjectionMatrix(float a) const {
    a = SafeAspect(a);
    // Coinciding planes would divide by zero in the matrix: near 0 and far 0 become 0.0001 and
    // 0.0011.
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    const float farPlane = std::max(farClipPlane, nearPlane + 1e-3f);
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * a;
        return glm::ortho(-w, w, -h, h, nearPlane, farPlane);
    }
    const float fov = std::clamp(fieldOfView, 0.01f, 179.f);
    return glm::perspective(glm::radians(fov), a, nearPlane, farPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec4 eye = ViewMatrix() * Vec4(world, 1);
    // Positive in front, since view space looks down -Z. Behind a perspective camera w is
    // negative, which mirrors x and y, so callers must check z before trusting them.
    const float depthAlong = -eye.z;
    const Vec4 clip = ProjectionMatrix() * eye;
    float w = clip.w;
    // On the camera's own plane the projection is undefined; keep the sign and stay finite.
    if (std::abs(w) < 1e-6f) w = w < 0 ? -1e-6f : 1e-6f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depthAlong};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    const Transform& t = transform();
    const Quat q = t.rotation();
    const Vec3 right = q * kRight, up = q * kUp, forward = q * kForward;
    const float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    // Half the view's height at depth v.z. With a 60 degree field of view and depth 10 it is
    // tan(30) * 10, about 5.77, so v.y = 1 lands 5.77 units above the axis. An orthographic view
    // has the same height at every depth.
    float halfH;
    if (orthographic) halfH = orthographicSize;
    else halfH = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.f)) * 0.5f) * v.z;
    const float halfW = halfH * SafeAspect(aspect());
    return t.position() + forward * v.z + right * (nx * halfW) + up * (ny * halfH);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    // Viewport y runs up and screen y down: at 1280x720, (0.25, 0.75) becomes pixel (320, 180).
    return {v.x * static_cast<float>(pixelWidth()), (1 - v.y) * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
    const float w = static_cast<float>(std::max(pixelWidth(), 1)), h = static_cast<float>(std::max(pixelHeight(), 1));
    return ViewportToWorldPoint({s.x / w, 1 - s.y / h, s.z});
}

Ray Camera::ViewportPointToRay(const Vec2& v) const {
    const Vec3 origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    Ray ray;
    ray.origin = origin;
    if (orthographic) {
        ray.direction = transform().rotation() * kForward;
    } else {
        // Perspective rays fan out from the camera through the near-plane point. With the near
        // plane at 0 the two points coincide, so the forward axis replaces a division by zero.
        const Vec3 d = origin - transform().position();
        const float len = glm::length(d);
        ray.direction = len > 1e-9f ? d / len : transform().rotation() * kForward;
    }
    return ray;
}

Ray Camera::ScreenPointToRay(const Vec2& s) const {
    const float w = static_cast<float>(std::max(pixelWidth(), 1)), h = static_cast<float>(std::max(pixelHeight(), 1));
    return ViewportPointToRay({s.x / w, 1 - s.y / h});
}

}  // namespace engine
