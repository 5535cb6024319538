/*
 * Keeps one process-wide list of the riding buttons that are live and filters it by engine on
 * request. It stores raw pointers, so each OnLive must be matched by an OnDormant before the
 * button is destroyed.
 */
#include "packages/bike/BikeInput.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace bike {

QW_COMPONENT(BikeInput) {
    type.Op("PressAccelerate", &BikeInput::PressAccelerate)
        .Op("ReleaseAccelerate", &BikeInput::ReleaseAccelerate)
        .Op("PressBrake", &BikeInput::PressBrake)
        .Op("ReleaseBrake", &BikeInput::ReleaseBrake)
        .Op("PressLeft", &BikeInput::PressLeft)
        .Op("ReleaseLeft", &BikeInput::ReleaseLeft)
        .Op("PressRight", &BikeInput::PressRight)
        .Op("ReleaseRight", &BikeInput::ReleaseRight)
        .Op("ReleaseAll", &BikeInput::ReleaseAll);
}

namespace {
// Live buttons, registered while live (so the bike need not search the scene every step).
std::vector<BikeInput*>& Registry() {
    static std::vector<BikeInput*> live;
    return live;
}
}  // namespace

void BikeInput::OnLive() { Registry().push_back(this); }

void BikeInput::OnDormant() {
    // Clears the held flags, so a press still down at this moment does not come back when the
    // button goes live again.
    ReleaseAll();
    std::erase(Registry(), this);
}

std::vector<BikeInput*> BikeInput::Live(const engine::Engine& engine) {
    std::vector<BikeInput*> out;
    for (BikeInput* b : Registry())
        if (&b->GetEngine() == &engine) out.push_back(b);
    return out;
}

}  // namespace bike
