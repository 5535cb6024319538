/*
 * Resolves a strike with one sphere overlap query, reduces the colliders found to one per object,
 * then handles these in turn. Event handlers and damage can destroy objects further down the list,
 * so the targets are held as weak references and looked up again before each use.
 */
#include "packages/character/MeleeWeapon.h"

#include <algorithm>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/Queries.h"

namespace character {

using engine::Vec3;

QW_COMPONENT(MeleeWeapon) {
    type.Base("Weapon")
        .Field("damageAmount", &MeleeWeapon::damageAmount)
        .Field("impactForce", &MeleeWeapon::impactForce)
        .Field("reach", &MeleeWeapon::reach)
        .Field("radius", &MeleeWeapon::radius)
        .Field("height", &MeleeWeapon::height)
        .Field("impactLayers", &MeleeWeapon::impactLayers)
        .Field("strikes", &MeleeWeapon::strikes)
        .Field("lastStrikeHits", &MeleeWeapon::lastStrikeHits)
        .Field("hitSound", &MeleeWeapon::hitSound)
        .Field("hitVolume", &MeleeWeapon::hitVolume)
        .Op("PerformStrike", &MeleeWeapon::PerformStrikeOp);
}

Vec3 MeleeWeapon::StrikeCentre() const {
    if (engine::Entity* o = Owner()) {
        const engine::Transform& t = o->transform();
        // With the default height 1.2 and reach 0.9, an owner at the origin facing +Z gets the
        // centre (0, 1.2, 0.9); the radius of 0.7 then covers 0.2 to 1.6 m ahead.
        return t.position() + engine::kUp * height + t.forward() * reach;
    }
    return transform().position() + transform().forward() * reach;
}

int MeleeWeapon::PerformStrike() {
    if (!IsRunning()) return 0;
    engine::Ref<MeleeWeapon> self(this);
    engine::Ref<engine::Entity> ownerRef(Owner());
    // A dead owner's strike ends before the counters and the sound, but a weapon without an owner
    // still strikes.
    if (auto* c = ownerRef ? ownerRef->Get<CharacterController>() : nullptr; c && c->IsDead()) return 0;
    ++strikes;
    lastStrikeHits = 0;
    PlayUseSound();
    const Vec3 centre = StrikeCentre();
    // Taken once, so each target is pushed the same way even if a handler turns the owner
    // meanwhile.
    const Vec3 heading = ownerRef ? ownerRef->transform().forward() : transform().forward();

    // Each object once: its first collider in the sphere stands for it.
    struct Target {
        engine::Ref<engine::Entity> object;
        engine::Ref<engine::Collider> collider;
    };
    std::vector<Target> targets;
    for (engine::Collider* c : OverlapSphere(centre, radius, impactLayers)) {
        if (!c || BelongsTo(*c, ownerRef.Get())) continue;
        // Several hit zones of one character lead to the same health object, so an arm and a leg
        // in the sphere cost it one lot of damage, not two.
        engine::Entity* key = OwnerObject(*c);
        if (std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.object.Get() == key; }))
            continue;
        targets.push_back({key, c});
    }
    if (!targets.empty()) engine::WorldSound::PlayOnce(hitSound, centre, hitVolume);
    for (const Target& t : targets) {
        engine::Entity* object = t.object.Get();
        engine::Collider* collider = t.collider.Get();
        if (!object || !collider) continue;  // gone while an earlier one was handled
        // Counted before the event is raised, so an object that a handler destroys still counts as
        // hit.
        ++lastStrikeHits;
        MeleeHitEvent e;
        e.hit = &collider->entity().transform();
        e.collider = collider;
        e.owner = ownerRef.Get();
        e.weapon = this;
        // The overlap query gives no contact point, so the centre of the collider's bounds stands
        // in for it.
        e.point = collider->bounds().center;
        Hooks::MeleeHit().Raise(e);
        if (!self) return lastStrikeHits;
        if (!t.object) continue;
        if (auto* health = t.object->FindInParents<CharacterHealth>()) {
            // The push is handed to Damage here; the direct impulse below is only for objects with
            // no health component at or above them.
            health->Damage(damageAmount, e.point, heading * impactForce, 0, ownerRef.Get());
        } else if (engine::Collider* c = t.collider.Get()) {
            if (engine::Body* rb = c->attachedBody(); rb && !rb->isKinematic)
                rb->AddForceAtPosition(heading * impactForce, e.point, engine::ForceMode::Impulse);
        }
        if (!self) return lastStrikeHits;
    }
    return lastStrikeHits;
}

}  // namespace character
