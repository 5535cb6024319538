#include "game/shell/SoundManager.h"

#include "engine/core/TypeRegistry.h"
#include "game/shell/UserPrefs.h"

namespace game {

using GS = GameManager::GameStates;

void SoundManager::OnFirstRun() { engine::KeepAcrossLoads(&entity()); }

void SoundManager::ChangeSound(GameStates state) {
    // The master switch works through the global pause, so it also covers a jingle
    // started by the steps below.
    engine::Audio::SetPaused(!UserPrefs::PlaySound);
    PlayGameplayEffectsSound(state);
    PlayBackgroundSound(state);
}

void SoundManager::PlayGameplayEffectsSound(GameStates state) {
    if (state != GS::LevelFailPopup && state != GS::LevelCompletePopup) return;
    if (BackgroundMusic) BackgroundMusic->Stop();
    PlayEffect(state == GS::LevelFailPopup ? LevelFailSound : LevelCompleteSound, 1.f);
}

void SoundManager::PlayBackgroundSound(GameStates state) {
    switch (state) {
        case GS::Gameplay:
            if (BackgroundMusic) {
                BackgroundMusic->clip = GameplayBGSound;
                BackgroundMusic->Play();  // from the beginning, also when already playing
            }
            return;
        case GS::LoadingMenu:
            if (BackgroundMusic) BackgroundMusic->Stop();
            return;
        case GS::PausePopup:
        case GS::LevelCompletePopup:
        case GS::LevelFailPopup:
        case GS::RateUsPopup:
            return;
        default:
            // Menu music. A source that already holds the menu clip is left alone, even when
            // it is stopped.
            if (!BackgroundMusic || !MainMenuBGSound) return;
            if (BackgroundMusic->clip != MainMenuBGSound) {
                BackgroundMusic->clip = MainMenuBGSound;
                if (!BackgroundMusic->isPlaying()) BackgroundMusic->Play();
            }
            return;
    }
}

void SoundManager::PlayEffect(const std::shared_ptr<engine::AudioClip>& clip, float volumeScale) {
    // A scene without an effects source stays silent instead of failing.
    if (GameplayEffects) GameplayEffects->PlayOnce(clip, volumeScale);
}

void SoundManager::PlayExplosionSound() { PlayEffect(ExplosionSound, 1.f); }
void SoundManager::PlayHurtSound() { PlayEffect(HurtSound, 0.7f); }
void SoundManager::PlayClickSound() { PlayEffect(ClickSound, 1.f); }

QW_COMPONENT(SoundManager) {
    type.Field("BackgroundMusic", &SoundManager::BackgroundMusic)
        .Field("GameplayEffects", &SoundManager::GameplayEffects)
        .Field("MainMenuBGSound", &SoundManager::MainMenuBGSound)
        .Field("GameplayBGSound", &SoundManager::GameplayBGSound)
        .Field("LevelCompleteSound", &SoundManager::LevelCompleteSound)
        .Field("LevelFailSound", &SoundManager::LevelFailSound)
        .Field("ExplosionSound", &SoundManager::ExplosionSound)
        .Field("HurtSound", &SoundManager::HurtSound)
        .Field("ClickSound", &SoundManager::ClickSound)
        .Op("PlayExplosionSound", &SoundManager::PlayExplosionSound)
        .Op("PlayHurtSound", &SoundManager::PlayHurtSound)
        .Op("PlayClickSound", &SoundManager::PlayClickSound);
}

}  // namespace game
