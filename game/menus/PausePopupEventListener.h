#pragma once
// The pause popup: freezes and silences the game, toggles the sound setting, and resumes,
// restarts or leaves the level.
#include "engine/core/Component.h"
#include "game/ads/AdsFacade.h"

namespace game {

class PausePopupEventListener : public engine::Component {
public:
    engine::Ref<AdsFacade> AdsObj;
    engine::Ref<engine::GameObject> SoundOffBtn;
    engine::Ref<engine::GameObject> SoundOnBtn;  // shown while sound is on

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnClickSoundOn();
    void OnClickSoundOff();
    void Resume();
    void Restart();
    void Home();
};

}  // namespace game
