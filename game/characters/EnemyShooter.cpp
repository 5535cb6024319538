#include "game/characters/EnemyShooter.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "game/characters/Alert.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/SoundManager.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/MeleeWeapon.h"
#include "packages/character/Queries.h"
#include "packages/character/ShootableWeapon.h"

namespace game {

using engine::Vec3;

namespace {
constexpr const char* kForwardInput = "Forward Input";

// Turns the transform to look at `point`; nothing when the point is where it stands.
void Face(engine::Transform& t, const Vec3& point) {
    const Vec3 d = point - t.position();
    if (glm::dot(d, d) < 1e-10f) return;
    t.LookAt(point);
}

void PlayState(engine::Animator* a, const std::string& state) {
    if (a && a->controller && !state.empty()) a->Play(state);
}

void PlayHurtSoundIfAny() {
    // Only a sound manager that is there already: a hit must not create one.
    if (SoundManager* s = engine::FindFirst<SoundManager>()) s->PlayHurtSound();
}
}  // namespace

void EnemyShooter::Register(engine::TypeBuilder<EnemyShooter>& type) {
    type.Field("target", &EnemyShooter::target)
        .Field("anim", &EnemyShooter::anim)
        .Field("manager", &EnemyShooter::manager)
        .Field("followTarget", &EnemyShooter::followTarget)
        .Field("shooterWeapon", &EnemyShooter::shooterWeapon)
        .Field("weaponType", &EnemyShooter::weaponType)
        .Field("approachDistance", &EnemyShooter::approachDistance)
        .Field("lostDistance", &EnemyShooter::lostDistance)
        .Field("speed", &EnemyShooter::speed)
        .Field("attackAnim", &EnemyShooter::attackAnim)
        .Field("itemToDestroy", &EnemyShooter::itemToDestroy)
        .Field("attack", &EnemyShooter::attack)
        .Field("targetPos", &EnemyShooter::targetPos)
        .Op("death", &EnemyShooter::death);
}

QW_COMPONENT(EnemyShooter) { EnemyShooter::Register(type); }

void EnemyShooter::OnFirstRun() {
    anim = Get<engine::Animator>();
    if (GameplayManager* gm = GetEngine().FindFirst<GameplayManager>()) manager = gm;
    if (!shooterWeapon) {
        character::Weapon* w = nullptr;
        if (weaponType == WeaponType::Melee) w = entity().FindInChildren<character::MeleeWeapon>(true);
        else w = entity().FindInChildren<character::ShootableWeapon>(true);
        if (w) shooterWeapon = &w->entity();
    }
}

engine::Animator* EnemyShooter::animator() const { return anim.Get(); }

void EnemyShooter::SetForwardInput(float value) {
    if (engine::Animator* a = anim.Get(); a && a->controller) a->SetFloat(kForwardInput, value);
}

void EnemyShooter::CullAnimator() {
    engine::Animator* a = anim.Get();
    if (!a) return;
    const engine::Camera* cam = engine::Camera::Main(GetEngine());
    if (!cam) return;  // nothing to cull against: leave the animator as it is
    const Vec3 v = cam->WorldToViewportPoint(transform().position());
    const bool onScreen = v.x > -0.5f && v.x < 1.f && v.y > -0.5f && v.y < 1.f && v.z > -0.5f;
    const bool want = attack || onScreen;
    if (a->enabled() != want) a->SetEnabled(want);
}

void EnemyShooter::OnFrame() {
    CullAnimator();
    engine::Entity* t = target.Get();
    if (!followTarget || !t) return;
    // Nobody left to fight: it stands down instead of shooting at the body (a later hit
    // engages it again).
    if (character::OutOfPlay(t)) {
        followTarget = false;
        return;
    }

    // Every test below uses the distance measured here, at the start of the frame.
    const Vec3 here = transform().position();
    const Vec3 there = t->transform().position();
    const float distance = glm::length(there - here);
    targetPos = Vec3(there.x, here.y, there.z);

    if (distance > approachDistance && attack) {
        Face(transform(), targetPos);
        // Not into the target or anything else solid on the way: moved by hand, the body
        // would pass through whatever it is put into.
        transform().SetPosition(character::WalkTowards(entity(), here, targetPos, speed * GetEngine().DeltaTime(), &slideSide_));
        SetForwardInput(2);
    }
    if (distance <= approachDistance && attack) StartRoutine(attacking());
    if (distance >= lostDistance) followTarget = false;  // "Forward Input" keeps its value
}

engine::Routine EnemyShooter::attacking() {
    // The first step runs at once, so `attack` is down before the next frame looks at it:
    // one attack at a time.
    attack = false;
    attacking_ = true;
    ++attackCycles_;
    SetForwardInput(0);
    co_await engine::Wait(0.5f);

    if (engine::Entity* t = target.Get()) Face(transform(), t->transform().position());
    PlayState(anim.Get(), attackAnim);
    // The target may have died during the wait, or between two shots of a burst.
    auto fire = [this](engine::Entity* weapon) {
        if (character::OutOfPlay(target.Get())) return;
        if (auto* gun = weapon ? weapon->Get<character::ShootableWeapon>() : nullptr) gun->FireOneShot();
    };
    auto strike = [this](engine::Entity* weapon) {
        if (character::OutOfPlay(target.Get())) return;
        if (auto* melee = weapon ? weapon->Get<character::MeleeWeapon>() : nullptr) melee->PerformStrike();
    };
    engine::Entity* weapon = shooterWeapon.Get();
    switch (weaponType) {
        case WeaponType::Melee:
            strike(weapon);
            co_await engine::Wait(0.1f);
            strike(shooterWeapon.Get());  // looked up again: the wait may have changed it
            break;
        case WeaponType::Pistol:
            fire(weapon);
            break;
        case WeaponType::AssaultRifle:
        default:
            fire(weapon);
            co_await engine::Wait(0.2f);
            fire(shooterWeapon.Get());
            break;
    }
    co_await engine::Wait(1.f);
    attacking_ = false;
    attack = true;
}

void EnemyShooter::gotHit(float /*health*/, engine::Entity* attacker) {
    if (target) return;  // already fighting someone
    target = attacker;
    // Only the player's side knows the mission controller; another enemy's stray shot
    // must not take (or clear) the one this enemy holds.
    if (attacker)
        if (auto* peh = attacker->Get<PlayerEventHandler>(); peh && peh->manager) manager = peh->manager;
    if (Alert* alert = Get<Alert>()) alert->alertOthers(attacker);
    Engage();
}

void EnemyShooter::Engage() {
    if (!attacking_) attack = true;
}

void EnemyShooter::FollowPlayerOnStart(engine::Entity* targetObj) {
    target = targetObj;
    if (target) {
        Engage();
        followTarget = true;
    }
}

void EnemyShooter::death() {
    if (GameplayManager* gm = manager.Get()) gm->targetKilled(&entity());
    if (engine::Entity* item = itemToDestroy.Get()) item->SetLive(false);
    // A dead enemy finishes no attack that was under way (no shots from the ground).
    StopAllRoutines();
    attacking_ = false;
    SetEnabled(false);
    GetEngine().Destroy(&entity(), 4.f);
}

void EnemyShooter::OnDamaged(const character::DamageEvent& e) {
    if (!e.damaged) return;
    EnemyShooter* self = e.damaged->Get<EnemyShooter>();
    if (!self) return;
    engine::Log::Info("Enemy got Shot");
    engine::Entity* attacker = e.attacker;
    if (attacker && (!attacker->Alive() || attacker->IsDestroyed())) attacker = nullptr;
    if (!attacker) attacker = e.damaged->GetEngine().FindTagged("Player");
    if (attacker) {
        engine::Ref<EnemyShooter> ref(self);
        engine::Log::Info("Enemy dAttack");
        self->gotHit(e.healthBefore, attacker);
        if (!ref) return;
        self->target = attacker;
        self->Engage();
        engine::Animator* a = self->anim.Get();
        if (!a) a = self->Get<engine::Animator>();
        PlayState(a, "Hurt");
        PlayHurtSoundIfAny();
        if (!ref) return;
    }
    self->followTarget = true;
}

}  // namespace game
