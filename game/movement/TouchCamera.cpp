#include "game/movement/TouchCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

QW_COMPONENT(TouchCamera) {}

void TouchCamera::OnLive() { cam = Get<engine::Camera>(); }

void TouchCamera::OnFrame() {
    engine::Camera* c = cam.Get();
    if (!c) {
        cam = Get<engine::Camera>();
        return;
    }
    engine::Input* in = engine::Input::Get();
    if (!in) return;
    const std::vector<engine::Touch>& touches = in->Touches();
    const float w = static_cast<float>(c->pixelWidth());
    const float h = static_cast<float>(c->pixelHeight());
    if (w <= 0 || h <= 0) return;
    // Touches come with y growing downwards; the camera's +Y is up on screen, so work in
    // y-up pixels (the finger moving up moves the scene up).
    auto screen = [h](const engine::Touch& t) { return Vec2(t.position.x, h - t.position.y); };
    engine::Transform& self = transform();
    auto move = [&self](const Vec2& v) { self.Translate(self.rotation() * Vec3(v.x, v.y, 0)); };

    if (touches.empty()) {
        hasOld[0] = hasOld[1] = false;
        return;
    }
    if (touches.size() == 1) {
        const Vec2 p = screen(touches[0]);
        if (!hasOld[0] || hasOld[1]) {
            // A new one-finger drag (also when a second finger has just been lifted).
            oldTouchPositions[0] = p;
            hasOld[0] = true;
            hasOld[1] = false;
            return;
        }
        move((oldTouchPositions[0] - p) * c->orthographicSize / h * 2.f);
        oldTouchPositions[0] = p;
        return;
    }
    const Vec2 q0 = screen(touches[0]), q1 = screen(touches[1]);
    if (!hasOld[1]) {
        oldTouchPositions[0] = q0;
        oldTouchPositions[1] = q1;
        hasOld[0] = hasOld[1] = true;
        oldTouchVector = q0 - q1;
        oldTouchDistance = glm::length(oldTouchVector);
        return;
    }
    const Vec2 s(w, h);
    const Vec2 v = q0 - q1;
    const float dn = glm::length(v);
    // Two fingers on one spot give no direction and no scale: wait for them to part.
    if (dn <= 1e-4f || oldTouchDistance <= 1e-4f) {
        oldTouchPositions[0] = q0;
        oldTouchPositions[1] = q1;
        oldTouchVector = v;
        oldTouchDistance = dn;
        return;
    }
    move((oldTouchPositions[0] + oldTouchPositions[1] - s) * c->orthographicSize / s.y);
    const float sine = (oldTouchVector.y * v.x - oldTouchVector.x * v.y) / oldTouchDistance / dn;
    const float angle = std::asin(std::clamp(sine, -1.f, 1.f));
    self.SetLocalRotation(self.localRotation() * glm::angleAxis(angle, engine::kForward));
    c->orthographicSize *= oldTouchDistance / dn;
    move(-((q0 + q1 - s) * c->orthographicSize / s.y));
    oldTouchPositions[0] = q0;
    oldTouchPositions[1] = q1;
    oldTouchVector = v;
    oldTouchDistance = dn;
}

}  // namespace game
