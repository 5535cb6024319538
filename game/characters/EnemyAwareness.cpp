/*
 * Gives enemies a target by three routes that end in EnemyShooter: an alert passed to allies, a
 * delayed assignment of the game manager's player, and a zone entry by an object tagged Player.
 * Each sets the target before engaging.
 */
#include "game/characters/EnemyAwareness.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/characters/EnemyShooter.h"
#include "game/gameplay/GameplayManager.h"

namespace game {

QW_COMPONENT(Alert) { type.Field("alertAlly", &Alert::alertAlly); }
QW_COMPONENT(AssignTarget) {
    type.Field("gameManager", &AssignTarget::gameManager).Op("AssigningPlayer", &AssignTarget::AssigningPlayer);
}
QW_COMPONENT(DetectEnemy) { type.Field("enemy", &DetectEnemy::enemy); }
QW_COMPONENT(TriggerPlayer) {}

void Alert::alertOthers(engine::Entity* target) {
    for (const auto& ally : alertAlly) {
        engine::Entity* o = ally.Get();
        if (!o) continue;
        EnemyShooter* e = o->Get<EnemyShooter>();
        if (!e) continue;  // not expected in authored content; nothing to alert
        e->target = target;
        e->followTarget = true;
        // Replaces the ally's own range and is not restored here: with 20 it would drop a target
        // 30 units away, now it keeps pursuing.
        e->lostDistance = 100;
        e->Engage();
    }
}

void AssignTarget::OnFirstRun() {
    // The string has to match the operation name registered above.
    if (gameManager) CallLater("AssigningPlayer", 1.f);
}

void AssignTarget::AssigningPlayer() {
    GameplayManager* gm = gameManager.Get();
    if (!gm) return;
    // An empty player arrives as null, which clears the enemy's target and does not engage it.
    if (EnemyShooter* e = Get<EnemyShooter>()) e->FollowPlayerOnStart(gm->player.Get());
}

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
