/*
 * Turns a finger or the left mouse button held on the base into a 2D value and sends its two axes
 * as text. Each frame first finds the pointer that holds the stick, then computes the value with
 * the dead zone removed, moves the knob and sends what changed. Losing the pointer, the input or
 * the screen rectangle resets the value to zero, and that zero goes out through the same Send.
 */
#include "packages/touch/TouchJoystick.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "packages/touch/TouchHooks.h"

namespace touch {

QW_COMPONENT(TouchJoystick) {
    type.Field("knob", &TouchJoystick::knob)
        .Field("deadZone", &TouchJoystick::deadZone)
        .Field("travel", &TouchJoystick::travel)
        .Field("useMouse", &TouchJoystick::useMouse)
        .Field("horizontalOutput", &TouchJoystick::horizontalOutput)
        .Field("verticalOutput", &TouchJoystick::verticalOutput)
        .Field("onJoystickMoved", &TouchJoystick::onJoystickMoved)
        .Field("value", &TouchJoystick::value)
        .Field("held", &TouchJoystick::held)
        .Field("moves", &TouchJoystick::moves);
}

namespace {
// Walks up the parents; the root itself counts as below.
bool Below(const engine::Entity* o, const engine::Entity* root) {
    for (; o; o = o->transform().Parent())
        if (o == root) return true;
    return false;
}
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}
}  // namespace

bool TouchJoystick::OwnsHit(engine::Vec2 pixel) const {
    auto* ui = GetEngine().GetSubsystem<engine::UiSystem>();
    if (!ui) {
        // With no UI system there is no hit test, so the bare rectangle decides and covering
        // graphics are not considered.
        const auto rect = engine::ScreenRectOf(entity());
        return rect && rect->Contains(pixel);
    }
    // Only when nothing covers it: the topmost graphic there must be part of the joystick.
    const engine::UiHit hit = ui->HitTest(pixel);
    return hit && Below(&hit.graphic->entity(), &entity());
}

// Resets the state without sending anything; the callers run Send afterwards to deliver the zero.
void TouchJoystick::Release() {
    held = false;
    mouse_ = false;
    announced_ = false;
    value = {0, 0};
}

// No more frames follow while dormant, so the zero must go out and the knob go back now. The knob
// is left alone if its rest offset was never recorded.
void TouchJoystick::OnDormant() {
    Release();
    Send(false);
    if (engine::Entity* k = knob.Get())
        if (auto* r = k->Get<engine::UiRect>(); r && haveKnobRest_) r->offset = knobRest_;
}

void TouchJoystick::OnFrame() {
    const engine::Input* input = engine::Input::Get();
    const auto rect = engine::ScreenRectOf(entity());
    if (!input || !rect || rect->Empty()) {
        if (held) Release();
        Send(false);
        return;
    }
    // Follow the finger that has it, or take a new one that lands on the base.
    bool down = false;
    engine::Vec2 at{0, 0};
    // A finger that has ended or is missing from the list leaves `down` false, which releases the
    // stick further on.
    if (held && !mouse_) {
        for (const engine::Touch& t : input->Touches())
            if (t.id == finger_ && t.phase != engine::Touch::Phase::Ended) {
                down = true;
                at = t.position;
            }
    } else if (held && mouse_) {
        down = input->GetMouseButton(engine::MouseButton::Left);
        at = input->PointerPosition();
    }
    // A stick already held takes no second pointer. A touch must begin on the base, so one that
    // slides onto it is ignored, and touches are tried before the mouse.
    if (!held) {
        for (const engine::Touch& t : input->Touches())
            if (t.phase == engine::Touch::Phase::Began && OwnsHit(t.position)) {
                held = down = true;
                finger_ = t.id;
                at = t.position;
                break;
            }
        if (!held && useMouse && input->GetMouseButtonDown(engine::MouseButton::Left) &&
            OwnsHit(input->PointerPosition())) {
            held = down = mouse_ = true;
            at = input->PointerPosition();
        }
    }
    if (held && !down) Release();

    if (held) {
        const engine::Vec2 centre = rect->Center();
        // The floor of one pixel keeps the division below from a zero radius.
        const float radius = std::max(rect->width * travel, 1.f);
        engine::Vec2 v = (at - centre) / radius;
        v.y = -v.y;  // screen y grows downwards; up on the screen is forward
        const float len = glm::length(v);
        if (len > 1) v /= len;
        // With a deadZone of 0.2, a push of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and a full push
        // still gives 1. Dividing by `l` takes out the length `v` already has; a centred stick
        // falls in the dead zone and skips that division.
        const float l = std::min(len, 1.f);
        // Outside the dead zone the value starts again from zero, so it never jumps.
        value = l <= deadZone ? engine::Vec2(0) : v * ((l - deadZone) / (1 - deadZone) / l);
        if (!announced_ && glm::length(value) > 0) {
            announced_ = true;
            ++moves;
            // Listeners may destroy the joystick, and the rest of the frame uses its fields.
            engine::Ref<TouchJoystick> self(this);
            TouchHooks::JoystickMoved().Raise(*this, value);
            if (!self) return;
            engine::Button::Fire(onJoystickMoved);
            if (!self) return;
        }
    }
    if (engine::Entity* k = knob.Get())
        if (auto* r = k->Get<engine::UiRect>()) {
            // The rest offset is taken once, before the knob is first moved. Later offsets start
            // from it, so the knob does not drift.
            if (!haveKnobRest_) {
                knobRest_ = r->offset;
                haveKnobRest_ = true;
            }
            const auto* mine = Get<engine::UiRect>();
            // The reach is in the rectangle's own size units, not screen pixels: a width of 200
            // with a travel of 0.4 lets the knob move 80.
            const float reach = (mine ? mine->size.x : 100.f) * travel;
            engine::Vec2 raw{0, 0};
            if (held) {
                // Worked out again without the dead zone, so the knob follows the finger even
                // while the value is still zero.
                raw = (at - rect->Center()) / std::max(rect->width * travel, 1.f);
                raw.y = -raw.y;
                if (glm::length(raw) > 1) raw = glm::normalize(raw);
            }
            r->offset = knobRest_ + raw * reach;
        }
    Send(false);
}

void TouchJoystick::Send(bool force) {
    engine::Engine& e = GetEngine();
    // Resolve first: a new character gets the current value even if it did not change.
    target_.Resolve(e, horizontalOutput.targetTag, horizontalOutput.targetType);
    const bool changed = force || target_.Changed() || value != sent_;
    if (!changed) return;
    const bool a = target_.Send(e, horizontalOutput, Number(value.x));
    const bool b = target_.Send(e, verticalOutput, Number(value.y));
    // The value counts as sent once either send succeeds, or when both outputs are empty.
    // Otherwise `sent_` stays as it was, and a changed value is tried again next frame.
    if (a || b || (horizontalOutput.Empty() && verticalOutput.Empty())) sent_ = value;
}

}  // namespace touch
