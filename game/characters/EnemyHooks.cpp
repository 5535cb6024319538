// The enemies' rows of the character package's hook points: damage to an object carrying
// an EnemyShooter makes it engage the attacker; the death of an "Enemy" counts it.
#include "engine/core/Entity.h"
#include "game/GameHooks.h"
#include "game/characters/EnemyShooter.h"
#include "packages/character/CharacterHooks.h"

namespace game {

void InstallEnemyHooks() {
    // Subscribed for the whole process: the hooks keep their subscribers across engines
    // and scenes, and a second install must not double every reaction.
    static const bool installed = [] {
        character::Hooks::BeforeDamage().Subscribe([](const character::DamageEvent& e) { EnemyShooter::OnDamaged(e); });
        character::Hooks::Died().Subscribe([](const character::DeathEvent& e) {
            if (!e.object || e.object->tag != "Enemy") return;
            if (EnemyShooter* enemy = e.object->Get<EnemyShooter>()) enemy->death();
        });
        return true;
    }();
    (void)installed;
}

}  // namespace game
