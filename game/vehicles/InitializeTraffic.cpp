// The traffic set-up of a level: which of the three spawners on the main camera's monitor
// runs. At most one does.
#include <cstddef>

#include "engine/core/Engine.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/Level.h"
#include "game/shell/UserPrefs.h"
#include "packages/character/CameraMonitor.h"

namespace game {

void GameplayManager::InitializeTraffic() {
    const Level* level = CurrentLevel();
    engine::Entity* cam = mainCam.Get();
    if (!level || !cam) return;
    auto* monitor = cam->Get<character::CameraMonitor>();
    if (!monitor) return;

    // Pedestrians first, then traffic.
    engine::Entity* on = nullptr;
    if (level->canUsePedestrians)
        on = level->canUseTraffic ? monitor->TrafficPedestrianSpawner.Get() : monitor->PedestrianSpawner.Get();
    else if (level->canUseTraffic)
        on = monitor->TrafficSpawner.Get();

    // Off first, so two spawners never run side by side for a moment.
    for (const engine::Ref<engine::Entity>* ref : {&monitor->TrafficPedestrianSpawner, &monitor->TrafficSpawner, &monitor->PedestrianSpawner})
        if (engine::Entity* s = ref->Get(); s && s != on) s->SetLive(false);
    if (on) on->SetLive(true);
}

}  // namespace game
