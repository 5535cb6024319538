/*
 * ChangeSound applies the player's sound switch as a global pause, then plays a level-end jingle
 * if the state has one, and last picks the music. Music and one-shots use separate sources, so the
 * jingle can play while the music source is stopped.
 */
#pragma once
// Background music by game state, the level-end jingles and the three one-shot effects.
#include <memory>

#include "engine/audio/AudioSource.h"
#include "game/shell/GameManager.h"
#include "game/shell/SingletonBase.h"

namespace game {

class SoundManager : public SingletonBase<SoundManager> {
public:
    using GameStates = GameManager::GameStates;

    engine::Ref<engine::AudioSource> BackgroundMusic;
    engine::Ref<engine::AudioSource> GameplayEffects;
    std::shared_ptr<engine::AudioClip> MainMenuBGSound;
    std::shared_ptr<engine::AudioClip> GameplayBGSound;
    std::shared_ptr<engine::AudioClip> LevelCompleteSound;
    std::shared_ptr<engine::AudioClip> LevelFailSound;
    std::shared_ptr<engine::AudioClip> ExplosionSound;
    std::shared_ptr<engine::AudioClip> HurtSound;
    std::shared_ptr<engine::AudioClip> ClickSound;

    void OnFirstRun() override;
    void ChangeSound(GameStates state);
    void PlayGameplayEffectsSound(GameStates state);
    // Moving between menus keeps the tune running, since a source already holding the menu clip is
    // left alone.
    void PlayBackgroundSound(GameStates state);
    void PlayExplosionSound();
    void PlayHurtSound();
    void PlayClickSound();

private:
    void PlayEffect(const std::shared_ptr<engine::AudioClip>& clip, float volumeScale);
};

}  // namespace game
