#pragma once
// A blast: damage and a push to everything within `radius`, each object once (a character
// with a capsule and hit zones, a car of several boxes: one object each). For every object
// reached, in order: the hook Hooks::ExplosionReach with the collider that stands for it
// (the one on the object itself when it has one), then the damage to its health component
// (which pushes its body) or, without one, the push to its rigid body. Damage and push
// fall off linearly from the centre to the rim. The object carrying the explosion (and the
// colliders of its own body) is never reached.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace character {

class Explosion : public engine::Component {
public:
    float radius = 5;
    float damageAmount = 100;
    float impactForce = 12;        // impulse at the centre
    float upwardsModifier = 1;
    int layers = -1;
    bool explodeOnStart = false;   // goes off by itself when it starts
    engine::Ref<engine::Entity> attacker;
    engine::Ref<engine::Entity> effect;  // template copied at the centre
    float effectLifetime = 3;
    float destroyDelay = -1;       // after going off, destroy this object (below 0: keep)

    int detonations = 0;
    int lastReached = 0;

    // Goes off now at this object's position. Returns the objects reached.
    int Explode();
    void ExplodeOp() { Explode(); }
    int ExplodeAt(const engine::Vec3& centre, engine::Entity* by);

    void OnFirstRun() override;
};

}  // namespace character
