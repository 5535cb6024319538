/*
 * Hands targets to EnemyShooter components by three routes: a list of allies, a delayed call after
 * start and a trigger volume. Each route looks the enemy up at the moment it acts and skips it if
 * it is missing. Alert and DetectEnemy set the target before calling Engage, while AssignTarget
 * leaves the rest to FollowPlayerOnStart.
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

void Alert::alertOthers(engine::GameObject* target) {
    for (const auto& ally : alertAlly) {
        engine::GameObject* o = ally.Get();
        if (!o) continue;
        EnemyShooter* e = o->GetComponent<EnemyShooter>();
        if (!e) continue;  // not expected in authored content; nothing to alert
        e->target = target;
        e->followTarget = true;
        e->lostDistance = 100;
        e->Engage();
    }
}

void AssignTarget::Start() {
    // Invoke is given the method by name, so the string must match the Op registered above.
    if (gameManager) Invoke("AssigningPlayer", 1.f);
}

void AssignTarget::AssigningPlayer() {
    GameplayManager* gm = gameManager.Get();
    if (!gm) return;
    if (EnemyShooter* e = GetComponent<EnemyShooter>()) e->FollowPlayerOnStart(gm->player.Get());
}

void DetectEnemy::OnTriggerEnter(engine::Collider& other) {
    if (fired_) return;
    engine::GameObject& o = other.gameObject();
    if (o.tag != "Player") return;
    // Set even when `enemy` is empty: the first contact with the player uses the volume up either
    // way.
    fired_ = true;
    if (EnemyShooter* e = enemy.Get()) {
        e->target = &o;
        e->Engage();
    }
    GetEngine().Destroy(&gameObject());
}

}  // namespace game
