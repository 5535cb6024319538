#pragma once
// The consent screen of the first scene. A player who has accepted before goes straight on
// to the menu scene; otherwise the screen waits for accept or decline.
#include "engine/core/Component.h"

namespace game {

class PrivacyPolicy : public engine::Component {
public:
    // Shown while the menu scene loads.
    engine::Ref<engine::Entity> LoadingCanvas;

    void OnCreate() override;
    void AcceptPolicy();
    void Exit();
};

}  // namespace game
