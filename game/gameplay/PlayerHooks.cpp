// The player's rows of the character package's hook points: damage to "Player" plays the
// hurt reaction, the death of "Player" fails the level (without the crash's blow-up).
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "game/GameHooks.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/SoundManager.h"
#include "packages/character/CharacterHooks.h"

namespace game {

namespace {

void OnPlayerDamaged(const character::DamageEvent& e) {
    if (!e.damaged || e.damaged->tag != "Player") return;
    engine::Animator* animator = e.damaged->Get<engine::Animator>();
    if (!animator) animator = e.damaged->FindInChildren<engine::Animator>(true);
    if (animator) animator->Play("Hurt");
    // Only a sound manager that is already there plays: a hit must not create one.
    if (engine::Engine* eng = engine::Engine::Current())
        if (SoundManager* sound = eng->FindFirst<SoundManager>()) sound->PlayHurtSound();
}

void OnPlayerDied(const character::DeathEvent& e) {
    if (!e.object || e.object->tag != "Player") return;
    if (PlayerEventHandler* handler = e.object->Get<PlayerEventHandler>()) handler->LevelFailed();
}

}  // namespace

void InstallPlayerHooks() {
    // Subscribed for the whole process: the hooks keep their subscribers across engines
    // and scenes, and a second install must not double every reaction.
    static const bool installed = [] {
        character::Hooks::BeforeDamage().Subscribe(&OnPlayerDamaged);
        character::Hooks::Died().Subscribe(&OnPlayerDied);
        return true;
    }();
    (void)installed;
}

}  // namespace game
