#pragma once
// An armed enemy: once it has a target it closes in to `approachDistance`, faces the
// target and attacks in cycles (assault rifle: two shots 0.2 s apart; pistol: one shot;
// melee: two swings 0.1 s apart), and it gives up once the target is `lostDistance` away.
// It learns of the player from its detection volume (DetectEnemy), the level (AssignTarget),
// a comrade (Alert) or a hit (the damage hook, OnDamaged). Its death counts as a target.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace character {
struct DamageEvent;
}

namespace game {

class GameplayManager;

class EnemyShooter : public engine::Component {
public:
    enum class WeaponType : int { AssaultRifle = 0, Pistol = 1, Melee = 2 };

    engine::Ref<engine::Entity> target;  // the character it fights (its transform)
    engine::Ref<GameplayManager> manager;    // found in the scene when it starts
    bool followTarget = false;               // whether it pursues `target` at all
    // The object carrying its ShootableWeapon (rifle, pistol) or MeleeWeapon (melee). Left
    // empty, the first weapon found below the enemy is taken when it starts (a template
    // made as an instance of a character cannot name the weapon inside that instance).
    engine::Ref<engine::Entity> shooterWeapon;
    WeaponType weaponType = WeaponType::AssaultRifle;
    float approachDistance = 5;  // it stops and attacks at this distance or closer
    float lostDistance = 20;     // at this distance or farther it stops pursuing
    float speed = 4;             // closing speed, units per second
    std::string attackAnim;      // animator state played for an attack ("" none)
    engine::Ref<engine::Entity> itemToDestroy;  // deactivated when the enemy dies
    bool attack = false;         // engaged and ready; false while an attack is under way

    void OnFirstRun() override;
    void OnFrame() override;

    // A hit by `attacker`; `health` is the health before the hit (not used). Acts only
    // while the enemy has no target yet, so the first hit on an unaware enemy passes the
    // attacker on to its comrades, and later hits do not take another mission controller.
    void gotHit(float health, engine::Entity* attacker);
    void FollowPlayerOnStart(engine::Entity* targetObj);
    void death();
    // `attack` := true, unless an attack is under way: that one raises it when it is over,
    // so a hit in the middle of a burst does not start a second, overlapping one.
    void Engage();

    // The damage hook's reaction for an object carrying an EnemyShooter (before the damage
    // is applied): turns on the attacker, or on the player when the attacker is gone.
    static void OnDamaged(const character::DamageEvent& e);

    // Read by tests and the script driver.
    engine::Animator* animator() const;
    const engine::Vec3& TargetPos() const { return targetPos; }
    bool Attacking() const { return attacking_; }
    int AttackCycles() const { return attackCycles_; }

    static void Register(engine::TypeBuilder<EnemyShooter>& type);

private:
    int slideSide_ = 0;  // the way round what holds it up, kept while it lasts
    engine::Routine attacking();
    void CullAnimator();
    void SetForwardInput(float value);

    engine::Ref<engine::Animator> anim;
    engine::Vec3 targetPos{0, 0, 0};
    bool attacking_ = false;  // an attack routine is under way
    int attackCycles_ = 0;    // attacks started
};

}  // namespace game
