/*
 * Tracks one character's life state by polling its CharacterHealth each frame and raises a hook on
 * the change from alive to dead.
 */
#include "packages/character/CameraMonitor.h"

#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "packages/character/CharacterHealth.h"

namespace character {

QW_COMPONENT(CameraMonitor) {
    type.Field("character", &CameraMonitor::character)
        .Field("TrafficPedestrianSpawner", &CameraMonitor::TrafficPedestrianSpawner)
        .Field("TrafficSpawner", &CameraMonitor::TrafficSpawner)
        .Field("PedestrianSpawner", &CameraMonitor::PedestrianSpawner)
        .Field("characterDead", &CameraMonitor::characterDead);
}

void CameraMonitor::SetCharacter(engine::Entity* newCharacter) {
    character = newCharacter;
    const CharacterHealth* h = newCharacter ? newCharacter->Get<CharacterHealth>() : nullptr;
    // Taking over a character that is already dead sets the flag here, so OnFrame does not raise
    // CharacterDied for it.
    characterDead = h && !h->alive;
    CharacterChanged.Raise(*this);
}

void CameraMonitor::OnFrame() {
    engine::Entity* ch = character.Get();
    const CharacterHealth* h = ch ? ch->Get<CharacterHealth>() : nullptr;
    const bool dead = h && !h->alive;
    if (dead && !characterDead) {
        characterDead = true;
        CharacterDied.Raise(*this);
    } else if (!dead) {
        // Rearms the report after a revival; a missing character or health also counts as not
        // dead.
        characterDead = false;
    }
}

}  // namespace character
