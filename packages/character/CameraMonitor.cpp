/*
 * Watches the health of one character and raises an event at the moment it dies. SetCharacter
 * records the state it finds, and Update compares the current state with characterDead to tell a
 * new death from an old one.
 */
#include "packages/character/CameraMonitor.h"

#include "engine/core/GameObject.h"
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

void CameraMonitor::SetCharacter(engine::GameObject* newCharacter) {
    character = newCharacter;
    const CharacterHealth* h = newCharacter ? newCharacter->GetComponent<CharacterHealth>() : nullptr;
    // A character that is already dead when set is recorded as such, so Update does not report its
    // death as new.
    characterDead = h && !h->alive;
    CharacterChanged.Raise(*this);
}

void CameraMonitor::Update() {
    engine::GameObject* ch = character.Get();
    const CharacterHealth* h = ch ? ch->GetComponent<CharacterHealth>() : nullptr;
    const bool dead = h && !h->alive;
    if (dead && !characterDead) {
        characterDead = true;
        CharacterDied.Raise(*this);
    } else if (!dead) {
        // A revived character, or none to watch, arms the flag again for the next death.
        characterDead = false;
    }
}

}  // namespace character
