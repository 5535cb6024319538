#include "packages/character/CharacterHealth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/CharacterVisuals.h"
#include "packages/character/Inventory.h"
#include "packages/character/MathUtil.h"

namespace character {

QW_COMPONENT(CharacterHealth) {
    type.Field("maxHealth", &CharacterHealth::maxHealth)
        .Field("health", &CharacterHealth::health)
        .Field("invincible", &CharacterHealth::invincible)
        .Field("forceMultiplier", &CharacterHealth::forceMultiplier)
        .Field("deathState", &CharacterHealth::deathState)
        .Field("deactivateDelay", &CharacterHealth::deactivateDelay)
        .Field("fallLimit", &CharacterHealth::fallLimit)
        .Field("alive", &CharacterHealth::alive)
        .Op("Kill", &CharacterHealth::KillOp)
        .Op("Heal", &CharacterHealth::Heal)
        .Op("Revive", &CharacterHealth::Revive)
        .Op("DeactivateAfterDeath", &CharacterHealth::DeactivateAfterDeath);
}

void CharacterHealth::OnCreate() {
    if (!(maxHealth > 0)) maxHealth = 1;
    if (!std::isfinite(health) || health > maxHealth) health = maxHealth;
    if (health <= 0) {
        health = 0;
        alive = false;
    }
}

void CharacterHealth::OnFrame() {
    if (alive && !dying_ && transform().position().y < fallLimit) Kill(nullptr);
}

engine::Entity* CharacterHealth::LastAttacker() const { return lastAttacker_.Get(); }

float CharacterHealth::Damage(float amount, const engine::Vec3& position, const engine::Vec3& force, float radius,
                              engine::Entity* attacker) {
    // Nothing to take, or nobody left to take it: not reported either, so a subscriber
    // never hears of a hit on the dead (a second death) or of a "hit" that heals.
    if (!alive || dying_ || !(amount > 0) || !std::isfinite(amount)) return 0;
    engine::Ref<CharacterHealth> self(this);
    engine::Ref<engine::Entity> attackerRef(attacker);
    const engine::Vec3 pos = Finite(position) ? position : transform().position();
    const engine::Vec3 push = Finite(force) ? force * forceMultiplier : engine::Vec3(0);
    const float r = std::isfinite(radius) && radius > 0 ? radius : 0.f;

    DamageEvent e;
    e.damaged = &entity();
    e.health = this;
    e.amount = amount;
    e.position = pos;
    e.force = push;
    e.radius = r;
    e.attacker = attackerRef.Get();
    e.healthBefore = health;
    // Damage dealt from inside the hook to this same health is applied without asking the
    // hook again (a subscriber that hits back would otherwise never stop).
    if (!inBeforeHook_) {
        inBeforeHook_ = true;
        Hooks::BeforeDamage().Raise(e);
        if (!self) return 0;
        inBeforeHook_ = false;
    }
    // A subscriber may have destroyed the object, or killed it some other way.
    if (!self || !alive || dying_) return 0;

    if (engine::Body* rb = Get<engine::Body>(); rb && rb->IsRunning() && !rb->isKinematic) {
        const float strength = glm::length(push);
        if (strength > 0) {
            if (r > 0) rb->PushFromBlast(strength, pos, r, 1.f, engine::ForceMode::Impulse);
            else rb->AddForceAtPosition(push, pos, engine::ForceMode::Impulse);
        }
    }
    if (attackerRef) lastAttacker_ = attackerRef.Get();
    // Seen to land: the body flinches (the push is zero for a hit without one: straight back).
    if (auto* visuals = FindInChildren<CharacterVisuals>()) visuals->Flinch(push);
    if (!self) return 0;
    if (invincible) return 0;
    const float taken = std::min(amount, health);
    health = std::max(0.f, health - amount);
    if (health <= 0) Die(attackerRef.Get(), pos, push);
    return taken;
}

void CharacterHealth::Kill(engine::Entity* attacker) {
    if (!alive || dying_) return;
    const bool wasInvincible = invincible;
    invincible = false;
    Damage(std::max(health, 1.f), transform().position(), {0, 0, 0}, 0, attacker);
    if (engine::Ref<CharacterHealth>(this)) invincible = wasInvincible;
}

void CharacterHealth::Heal(float amount) {
    // The dead cannot be healed; only Revive brings them back.
    if (!alive || !(amount > 0) || !std::isfinite(amount)) return;
    health = std::min(maxHealth, health + amount);
}

void CharacterHealth::Revive() {
    health = maxHealth;
    alive = true;
    dying_ = false;
    CancelCalls("DeactivateAfterDeath");
    if (auto* c = Get<CharacterController>()) c->OnRevive();
    engine::Animator* a = Anim::Of(entity());
    if (a) Anim::Play(a, anim::kLocomotion);
}

void CharacterHealth::Die(engine::Entity* attacker, const engine::Vec3& position, const engine::Vec3& force) {
    dying_ = true;
    alive = false;
    health = 0;
    ++deaths_;
    engine::Ref<CharacterHealth> self(this);
    // The character's own parts first, so the game's death handling finds it still.
    if (auto* c = Get<CharacterController>()) c->OnDeath();
    if (auto* inv = Get<Inventory>()) inv->StopUse();
    if (!deathState.empty()) Anim::Play(Anim::Of(entity()), deathState);

    DeathEvent e;
    e.object = &entity();
    e.health = this;
    e.attacker = attacker;
    e.position = position;
    e.force = force;
    Hooks::Died().Raise(e);
    if (!self) return;
    dying_ = false;
    if (deactivateDelay >= 0) CallLater("DeactivateAfterDeath", deactivateDelay);
}

void CharacterHealth::DeactivateAfterDeath() {
    if (!alive) entity().SetLive(false);
}

bool OutOfPlay(const engine::Entity* o) {
    if (!o || !o->IsLive()) return true;
    const auto* health = o->FindInParents<CharacterHealth>();
    return health && !health->IsAlive();
}

}  // namespace character
