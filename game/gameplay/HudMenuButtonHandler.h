#pragma once
// A press-and-hold relay on one car pedal or steering button: keeps the HUD's held flag
// set every frame while the button is held and releases it on pointer-up.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class HudMenuEventListener;

class HudMenuButtonHandler : public engine::Component {
public:
    engine::Ref<HudMenuEventListener> hudListener;
    bool isAccel = false, isBrake = false, isTurnLeft = false;
    bool isTurnRight = false, isReverse = false, isBoost = false;

    void OnFrame() override;
    void OnPointerDown();
    void OnPointerUp();
    bool pressed() const { return isPressed; }

    static void DescribeState(engine::TypeBuilder<HudMenuButtonHandler>& type);

private:
    bool isPressed = false;
};

}  // namespace game
