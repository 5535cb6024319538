#pragma once
// The level-complete popup: the jingle plays for a moment before the game freezes; then
// next level, restart or home.
#include "engine/core/Component.h"
#include "game/gameplay/GameplayManager.h"

namespace game {

class LevelCompletePopupEventListener : public engine::Component {
public:
    engine::Ref<engine::Entity> nextBtn;
    engine::Ref<GameplayManager> manager;

    void OnLive() override;
    void OnDormant() override;

    void MuteSound();
    void Next();
    void Restart();
    void Home();
};

}  // namespace game
