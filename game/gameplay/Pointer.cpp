#include "game/gameplay/Pointer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace game {
namespace {
// Each end is held for this long (game time) before the marker turns to the other.
constexpr float kPointerHalfPeriod = 1.f;
}  // namespace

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

QW_COMPONENT(Pointer) {
    type.Field("initPosition", &Pointer::initPosition)
        .Field("finalPosition", &Pointer::finalPosition)
        .Op("ResetPosition", &Pointer::ResetPosition);
}

}  // namespace game
