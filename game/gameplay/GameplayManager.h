#pragma once
// The gameplay scene's mission controller. For now it holds what the popups reach: the
// movement mode, the player-input switch and the two popup hooks; the level flow comes with
// the gameplay scene.
#include "engine/core/Component.h"

namespace game {

class GameplayManager : public engine::Component {
public:
    // The movement mode: 0 on foot, 1 on a motorbike, 2 in a car. Process-wide, so it
    // carries over between loads of the gameplay scene until written again.
    static inline int mode = 0;

    // Registers with the game-wide manager, so the pause popup and the HUD can reach it.
    void Awake() override;

    void EnablePlayerInput(bool status);
    void UIHome() {}
    void UIRestart() {}
};

}  // namespace game
