#pragma once
// A car the player can take: switches it between being driven by traffic and by the player,
// and runs its delivery at a delivery point.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class CarEventListener : public engine::Component {
public:
    enum class CarType : int { BlueSedan = 0, YellowHatchback = 1, SUV = 2, GreyHatchBack = 3 };

    void PlayerEnteredCar();
    void PlayerLeftCar();
};

}  // namespace game
