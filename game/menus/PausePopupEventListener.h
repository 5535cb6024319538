#pragma once
// The pause popup: freezes and silences the game, toggles the sound setting, and resumes,
// restarts or leaves the level.
#include "engine/core/Component.h"
#include "game/ads/AdsFacade.h"

namespace game {

class PausePopupEventListener : public engine::Component {
public:
    engine::Ref<AdsFacade> AdsObj;
    engine::Ref<engine::Entity> SoundOffBtn;
    engine::Ref<engine::Entity> SoundOnBtn;  // shown while sound is on

    void OnFirstRun() override;
    void OnLive() override;
    void OnDormant() override;

    void OnClickSoundOn();
    void OnClickSoundOff();
    void Resume();
    void Restart();
    void Home();
};

}  // namespace game
