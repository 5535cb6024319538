#pragma once
// The level-fail popup: the jingle plays for a moment before the game freezes; then retry
// or home. A failed level changes no progress, so nothing is saved here.
#include "engine/core/Component.h"
#include "game/gameplay/GameplayManager.h"

namespace game {

class LevelFailEventListener : public engine::Component {
public:
    engine::Ref<GameplayManager> manager;

    void OnLive() override;
    void OnDormant() override;

    void MuteSound();
    void Retry();
    void Home();
};

}  // namespace game
