#pragma once
// A view into the scene. Looks along its object's +Z with +Y up and +X to the right; the
// projection math works headless too (no GL needed), so game code can project positions
// and cast rays from the screen in scripted runs.
//
// Coordinates:
//   viewport: x and y from 0 to 1 across the view, (0, 0) at the bottom-left; z is the
//             depth in world units along the camera's forward axis (negative behind it);
//   screen:   pixels with the origin at the top-left, as Input reports the pointer.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Ray.h"

namespace engine {

class Engine;

enum class CameraClear { Sky = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the view height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClear clearFlags = CameraClear::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;       // cameras draw in increasing depth
    int cullingMask = -1;  // layers drawn (bit per layer)

    // The first enabled camera on an active object tagged "MainCamera" (in the order the
    // cameras became live), or null.
    static Camera* main();
    static Camera* Main(const Engine& engine);
    // Every live camera of the engine, in draw order.
    static std::vector<Camera*> AllCameras(const Engine& engine);

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // World to OpenGL view space (which looks down -Z: the world's Z is mirrored here).
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const { return ProjectionMatrix(aspect()); }
    Mat4 ProjectionMatrix(float aspect) const;

    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;
    Ray ScreenPointToRay(const Vec2& screen) const;

    void OnLive() override;
    void OnDormant() override;

    int liveIndex_ = -1;  // the renderer's bookkeeping

private:
    float SafeAspect(float a) const { return a > 0 ? a : 1.f; }
};

}  // namespace engine
