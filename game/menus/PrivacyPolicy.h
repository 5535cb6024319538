#pragma once
// The consent screen of the first scene. A player who has accepted before goes straight on
// to the menu scene; otherwise the screen waits for accept or decline. The policy's own text
// can be read first, on a panel over the screen (Escape or its button closes it).
#include "engine/core/Component.h"

namespace game {

class PrivacyPolicy : public engine::Component {
public:
    // Shown while the menu scene loads.
    engine::Ref<engine::Entity> LoadingCanvas;
    // The panel with the policy's text (hidden until asked for).
    engine::Ref<engine::Entity> policyText;

    void OnCreate() override;
    void OnFrame() override;
    void AcceptPolicy();
    void Exit();
    void ShowPolicyText();
    void HidePolicyText();
};

}  // namespace game
