#include "game/gameplay/Markers.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace game {
namespace {
// Each end is held for this long (game time) before the marker turns to the other.
constexpr float kPointerHalfPeriod = 1.f;
}  // namespace

void Indicator::OnFrame() {
    // A destroyed target reads as none: the marker keeps the way it last faced.
    if (engine::Entity* t = target.Get()) transform().LookAt(t->transform().position(), engine::kUp);
}

void Pointer::OnFirstRun() {
    temp = finalPosition;
    CallLater("ResetPosition", kPointerHalfPeriod);
}

void Pointer::OnFrame() {
    // Closes the frame's step share of what is left, so the marker eases into each end.
    const float t = std::clamp(GetEngine().DeltaTime(), 0.f, 1.f);
    engine::Transform& tr = transform();
    tr.SetLocalPosition(glm::mix(tr.localPosition(), temp, t));
}

void Pointer::ResetPosition() {
    isUp = !isUp;
    temp = isUp ? initPosition : finalPosition;
    CallLater("ResetPosition", kPointerHalfPeriod);
}

QW_COMPONENT(Indicator) { type.Field("target", &Indicator::target); }

QW_COMPONENT(Pointer) {
    type.Field("initPosition", &Pointer::initPosition)
        .Field("finalPosition", &Pointer::finalPosition)
        .Op("ResetPosition", &Pointer::ResetPosition);
}

}  // namespace game
