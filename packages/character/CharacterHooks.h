#pragma once
// The fixed points where the character package calls out to whoever uses it. The package
// raises these; the game subscribes once at start-up (each hook keeps its subscribers for
// the whole process, across engines and scenes) and unsubscribes with the token when it
// goes. Every pointer in an event is valid only during the call.
//
//   BeforeDamage    a health component is about to take damage (nothing applied yet)
//   Died            a health component reached zero (once per life)
//   HitscanHit      a shootable weapon's shot hit a collider (before its damage)
//   MeleeHit        a melee strike reached an object (before its damage)
//   ExplosionReach  an explosion reached an object (once per object, before its damage)
#include "engine/core/Math.h"
#include "packages/character/Hook.h"

namespace engine {
class Collider;
class Entity;
class Transform;
}  // namespace engine

namespace character {

class CharacterHealth;
class Explosion;
class MeleeWeapon;
class ShootableWeapon;

struct DamageEvent {
    engine::Entity* damaged = nullptr;   // the object of the health component
    CharacterHealth* health = nullptr;
    float amount = 0;
    engine::Vec3 position{0, 0, 0};          // where it hit (world)
    engine::Vec3 force{0, 0, 0};             // the push that comes with it
    float radius = 0;                        // > 0: an explosion of this radius
    engine::Entity* attacker = nullptr;  // may be null (nobody, or already gone)
    float healthBefore = 0;                  // the health before this damage
};

struct DeathEvent {
    engine::Entity* object = nullptr;
    CharacterHealth* health = nullptr;
    engine::Entity* attacker = nullptr;
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 force{0, 0, 0};
};

struct HitscanHitEvent {
    engine::Collider* collider = nullptr;    // the collider the ray hit
    engine::Entity* object = nullptr;    // that collider's object
    engine::Entity* owner = nullptr;     // the character holding the weapon (may be null)
    ShootableWeapon* weapon = nullptr;
    engine::Vec3 point{0, 0, 0};
    engine::Vec3 normal{0, 0, 0};
    engine::Vec3 direction{0, 0, 1};
};

struct MeleeHitEvent {
    engine::Transform* hit = nullptr;        // the transform of the object struck
    engine::Collider* collider = nullptr;    // the collider that was reached
    engine::Entity* owner = nullptr;     // the striking character (may be null)
    MeleeWeapon* weapon = nullptr;
    engine::Vec3 point{0, 0, 0};
};

struct ExplosionReachEvent {
    engine::Collider* collider = nullptr;    // the object's collider the blast reached
    engine::Entity* object = nullptr;    // that collider's object
    Explosion* explosion = nullptr;
    engine::Entity* attacker = nullptr;
    engine::Vec3 origin{0, 0, 0};
    float radius = 0;
};

struct Hooks {
    static Hook<const DamageEvent&>& BeforeDamage();
    static Hook<const DeathEvent&>& Died();
    static Hook<const HitscanHitEvent&>& HitscanHit();
    static Hook<const MeleeHitEvent&>& MeleeHit();
    static Hook<const ExplosionReachEvent&>& ExplosionReach();
};

}  // namespace character
