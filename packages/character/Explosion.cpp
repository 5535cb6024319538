/*
 * Sets off a blast in two passes. The first gathers the colliders inside the sphere and folds them
 * into one target per owning object; the second walks the targets, raises the hook and then deals
 * damage or a push. Hook handlers and damage may destroy objects, so targets are held as refs and
 * looked up again after the hook. The start trigger and the bound operation both end up in
 * ExplodeAt, which also keeps the counters.
 */
#include "packages/character/Explosion.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/Queries.h"

namespace character {

using engine::Vec3;

QW_COMPONENT(Explosion) {
    type.Field("radius", &Explosion::radius)
        .Field("damageAmount", &Explosion::damageAmount)
        .Field("impactForce", &Explosion::impactForce)
        .Field("upwardsModifier", &Explosion::upwardsModifier)
        .Field("layers", &Explosion::layers)
        .Field("explodeOnStart", &Explosion::explodeOnStart)
        .Field("attacker", &Explosion::attacker)
        .Field("effect", &Explosion::effect)
        .Field("effectLifetime", &Explosion::effectLifetime)
        .Field("destroyDelay", &Explosion::destroyDelay)
        .Field("detonations", &Explosion::detonations)
        .Field("lastReached", &Explosion::lastReached)
        .Op("Explode", &Explosion::ExplodeOp);
}

void Explosion::OnFirstRun() {
    if (explodeOnStart) Explode();
}

int Explosion::Explode() { return ExplodeAt(transform().position(), attacker.Get()); }

int Explosion::ExplodeAt(const Vec3& centre, engine::Entity* by) {
    engine::Ref<Explosion> self(this);
    engine::Ref<engine::Entity> byRef(by);
    ++detonations;
    lastReached = 0;
    // The effect is spawned before the radius is looked at, so a blast of radius 0 still shows it.
    if (engine::Entity* tmpl = effect.Get())
        if (engine::Entity* fx = GetEngine().Copy(tmpl, centre, engine::Quat(1, 0, 0, 0)))
            GetEngine().Destroy(fx, effectLifetime);
    const float r = radius > 0 ? radius : 0.f;

    // One entry per object: the collider on the object itself if it has one in reach,
    // else the first of its colliders the sphere found.
    struct Target {
        engine::Ref<engine::Entity> object;
        engine::Ref<engine::Collider> collider;
        float distance;
    };
    std::vector<Target> targets;
    if (r > 0) {
        for (engine::Collider* c : OverlapSphere(centre, r, layers)) {
            if (!c || &c->entity() == &entity()) continue;
            engine::Entity* key = OwnerObject(*c);
            // The object that carries the explosion (a car blowing up, with the sensors and
            // parts of its own body) is not among those it reaches.
            if (key == &entity()) continue;
            const engine::Bounds b = c->bounds();
            // Distance to the nearest point of the bounding box, not to the object's origin: a
            // centre at x 0 and a box from x 2 to 4 on the same axis give 2, and a centre inside
            // the box gives 0.
            const float d = glm::length(glm::clamp(centre, b.min(), b.max()) - centre);
            auto it = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.object.Get() == key; });
            if (it == targets.end()) {
                targets.push_back({key, c, d});
                continue;
            }
            // The smallest distance over the object's colliders wins, so it may belong to another
            // collider than the one handed to the hook.
            it->distance = std::min(it->distance, d);
            if (&c->entity() == key && it->collider && &it->collider->entity() != key) it->collider = c;
        }
    }
    for (const Target& t : targets) {
        engine::Entity* object = t.object.Get();
        engine::Collider* collider = t.collider.Get();
        if (!object || !collider) continue;
        // Counted before the hook, so an object that a handler destroys stays in the total though
        // it gets no damage.
        ++lastReached;
        ExplosionReachEvent e;
        e.collider = collider;
        e.object = &collider->entity();
        e.explosion = this;
        e.attacker = byRef.Get();
        e.origin = centre;
        e.radius = r;
        Hooks::ExplosionReach().Raise(e);
        if (!self) return lastReached;
        if (!t.object) continue;
        // Distance 2 with radius 5 gives 1 - 0.4 = 0.6, so 100 damage becomes 60. Targets are
        // gathered only when r is above 0, which keeps the division valid.
        const float falloff = std::clamp(1.f - t.distance / r, 0.f, 1.f);
        if (auto* health = t.object->FindInParents<CharacterHealth>()) {
            // The health pushes its own body with an explosion force of this strength.
            const Vec3 away = t.object->transform().position() - centre;
            // At the centre itself there is no direction to normalize, so the push goes up.
            const Vec3 dir = glm::length(away) > 1e-4f ? glm::normalize(away) : engine::kUp;
            health->Damage(damageAmount * falloff, centre, dir * impactForce, r, byRef.Get());
        } else if (engine::Collider* c = t.collider.Get()) {
            if (engine::Body* rb = c->attachedBody(); rb && !rb->isKinematic)
                rb->PushFromBlast(impactForce, centre, r, upwardsModifier, engine::ForceMode::Impulse);
        }
        if (!self) return lastReached;
    }
    if (destroyDelay >= 0) GetEngine().Destroy(&entity(), destroyDelay);
    return lastReached;
}

}  // namespace character
