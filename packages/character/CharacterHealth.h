#pragma once
// A character's health: takes damage (amount, position, force, radius, attacker) and dies
// once at zero. Before any damage is applied the hook Hooks::BeforeDamage runs (the game
// plays its hurt reaction and lets enemies turn on the attacker there); at zero the hook
// Hooks::Died runs, exactly once per life.
//
// The push that comes with damage goes to the rigid body of the character: as an explosion
// force when a radius is given, else as an impulse at the hit position.
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace character {

class CharacterHealth : public engine::Component {
public:
    float maxHealth = 100;
    float health = 100;           // current; never above maxHealth, never below 0
    bool invincible = false;      // damage is reported to the hook but takes nothing
    float forceMultiplier = 1;    // scales the push of every hit
    std::string deathState = "Death";  // animator state played on death ("" none)
    // After death: deactivate the object this many seconds later (below 0: never).
    float deactivateDelay = -1;
    // Below this height the character has fallen out of the world (through a gap under
    // the ground, off a ledge over nothing): no floor will ever stop it, so it dies there
    // instead of falling for ever with the game still waiting on it.
    float fallLimit = -100;
    bool alive = true;

    // Damage with the hooks. Ignored when dead, or for an amount that is not a finite
    // number above zero (nothing is reported then). Returns the damage taken.
    float Damage(float amount, const engine::Vec3& position, const engine::Vec3& force, float radius,
                 engine::Entity* attacker);
    float Damage(float amount) { return Damage(amount, transform().position(), {0, 0, 0}, 0, nullptr); }
    // Straight to zero through the same path (the hooks run).
    void Kill(engine::Entity* attacker = nullptr);
    void KillOp() { Kill(nullptr); }
    void Heal(float amount);
    // Full health and alive again (respawning a character that died).
    void Revive();

    bool IsAlive() const { return alive; }
    engine::Entity* LastAttacker() const;
    int DeathCount() const { return deaths_; }

    void OnCreate() override;
    void OnFrame() override;
    void DeactivateAfterDeath();

private:
    void Die(engine::Entity* attacker, const engine::Vec3& position, const engine::Vec3& force);
    engine::Ref<engine::Entity> lastAttacker_;
    int deaths_ = 0;
    bool dying_ = false;
    bool inBeforeHook_ = false;
};

// Whether `o` can no longer be fought, chased or fled from: gone, switched off, or a
// character (or part of one) whose health has run out.
bool OutOfPlay(const engine::Entity* o);

}  // namespace character
