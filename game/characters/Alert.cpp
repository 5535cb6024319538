/*
 * Hands a target to every listed comrade that still exists and carries an EnemyShooter.
 */
#include "game/characters/Alert.h"

#include "engine/core/TypeRegistry.h"
#include "game/characters/EnemyShooter.h"

namespace game {

QW_COMPONENT(Alert) { type.Field("alertAlly", &Alert::alertAlly); }

void Alert::alertOthers(engine::Entity* target) {
    for (const auto& ally : alertAlly) {
        engine::Entity* o = ally.Get();
        if (!o) continue;
        EnemyShooter* e = o->Get<EnemyShooter>();
        if (!e) continue;  // not expected in authored content; nothing to alert
        e->target = target;
        e->followTarget = true;
        e->lostDistance = 100;
        // Engage comes last, once the target, the pursuit flag and the 100 unit limit are set.
        e->Engage();
    }
}

}  // namespace game
