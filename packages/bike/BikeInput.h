#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

namespace bike {

// The on-screen riding buttons: bind their press and release notifications to these
// operations. Every live BikeInput adds to the riding input of the bike being ridden.
class BikeInput : public engine::Component {
public:
    void PressAccelerate() { accelerate_ = true; }
    void ReleaseAccelerate() { accelerate_ = false; }
    void PressBrake() { brake_ = true; }
    void ReleaseBrake() { brake_ = false; }
    void PressLeft() { left_ = true; }
    void ReleaseLeft() { left_ = false; }
    void PressRight() { right_ = true; }
    void ReleaseRight() { right_ = false; }
    void ReleaseAll() { accelerate_ = brake_ = left_ = right_ = false; }

    bool accelerate() const { return accelerate_; }
    bool brake() const { return brake_; }
    bool left() const { return left_; }
    bool right() const { return right_; }

    void OnLive() override;
    void OnDormant() override;
    // The live riding buttons of the engine.
    static std::vector<BikeInput*> Live(const engine::Engine& engine);

private:
    bool accelerate_ = false, brake_ = false, left_ = false, right_ = false;
};

}  // namespace bike
