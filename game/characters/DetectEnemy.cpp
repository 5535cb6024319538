/*
 * Hands the first entity tagged Player that enters the zone to the linked enemy as its target,
 * engages that enemy, then destroys the zone's own entity.
 */
#include "game/characters/DetectEnemy.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/characters/EnemyShooter.h"

namespace game {

QW_COMPONENT(DetectEnemy) { type.Field("enemy", &DetectEnemy::enemy); }

void DetectEnemy::OnZoneEnter(engine::Collider& other) {
    if (fired_) return;
    engine::Entity& o = other.entity();
    if (o.tag != "Player") return;
    fired_ = true;
    if (EnemyShooter* e = enemy.Get()) {
        e->target = &o;
        e->Engage();
    }
    GetEngine().Destroy(&entity());
}

}  // namespace game
