#pragma once
// A gun firing hitscan shots: a ray from its fire point, at most `fireRange` long, against
// its impact layers. The first collider hit that is not the shooter's own gets, in order:
// the hook Hooks::HitscanHit (collider, object, weapon owner), the damage (to the health
// component of the object hit or above it; else an impulse to its rigid body), the impact
// effect and the impact sound of what was hit (a body: anything with a health component;
// metal: anything with a rigid body, a car or a loose part; stone: the rest, the city's
// fixed surfaces). Each shot plays the muzzle flash and the weapon's shot sound.
//
// Aim: when the owner is followed by its camera, the shot goes from the fire point to the
// point under the crosshair; otherwise along the owner's heading (enemies turn to face
// their target before they fire). `spread` scatters shots in a cone (reduced while aiming).
#include "engine/core/Math.h"
#include "packages/character/Weapon.h"

namespace character {

class ShootableWeapon : public Weapon {
public:
    engine::Ref<engine::Entity> firePoint;     // where shots leave (empty: this object)
    float fireRange = 100;
    int impactLayers = -1;
    float spread = 1.5f;                           // cone half-angle, degrees
    float aimSpreadMultiplier = 0.35f;             // while the owner aims
    float damageAmount = 10;
    float impactForce = 3;                         // impulse along the shot
    engine::Ref<engine::Entity> muzzleFlash;   // an effect object played per shot
    engine::Ref<engine::Entity> impactEffect;  // template copied at each hit point
    float impactEffectLifetime = 1.5f;
    bool showTracer = true;                        // a brief streak along the shot
    float tracerTime = 0.05f;
    std::shared_ptr<engine::AudioClip> impactBodySound;
    std::shared_ptr<engine::AudioClip> impactMetalSound;
    std::shared_ptr<engine::AudioClip> impactStoneSound;
    float impactVolume = 0.8f;

    // The last shot, for the game's checks and the script driver.
    int shotsFired = 0;
    bool lastShotHit = false;
    engine::Vec3 lastShotOrigin{0, 0, 0};
    engine::Vec3 lastShotEnd{0, 0, 0};
    engine::Ref<engine::Entity> lastHitObject;

    ShootableWeapon() {
        fireRate = 4;
        useState = "Shoot";
    }

    // "Fire one shot": one shot now, whatever the rate (enemies pace themselves).
    void FireOneShot();
    engine::Vec3 FireOrigin() const;
    // Where the next shot would go before spread (unit length).
    engine::Vec3 AimDirection() const;

    void OnFrame() override;
    void OnDestroyed() override;

protected:
    void DoUse() override;

private:
    void Shoot();
    void PlayMuzzleFlash();
    void ShowTracer(const engine::Vec3& from, const engine::Vec3& to);
    engine::Ref<engine::Entity> tracer_;
    float tracerLeft_ = 0;
};

}  // namespace character
