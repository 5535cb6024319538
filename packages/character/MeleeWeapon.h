#pragma once
// A weapon for close combat: a strike reaches what lies in a sphere just in front of the
// owner's chest, each object once. For each, in order: the hook Hooks::MeleeHit (the
// transform hit, the owner), then the damage to its health component (or an impulse to
// its rigid body).
#include "engine/core/Math.h"
#include "packages/character/Weapon.h"

namespace character {

class MeleeWeapon : public Weapon {
public:
    float damageAmount = 20;
    float impactForce = 4;
    float reach = 0.9f;    // from the owner's chest along its heading to the sphere's centre
    float radius = 0.7f;
    float height = 1.2f;   // chest height above the owner's feet
    std::shared_ptr<engine::AudioClip> hitSound;  // once per strike that reaches something
    float hitVolume = 1;
    int impactLayers = -1;

    int strikes = 0;
    int lastStrikeHits = 0;

    MeleeWeapon() {
        kind = WeaponKind::Melee;
        fireRate = 2;
        useState = "Attack";
    }

    // "Perform one strike": one strike now, whatever the rate. Returns the objects hit.
    int PerformStrike();
    void PerformStrikeOp() { PerformStrike(); }
    engine::Vec3 StrikeCentre() const;

protected:
    void DoUse() override { PerformStrike(); }
};

}  // namespace character
