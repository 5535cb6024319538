#pragma once
// Sits with the camera controller on the main camera and keeps what the rig knows about
// the scene: the character it serves and the three traffic spawners of the level (authored
// references; the traffic set-up switches them). It reports when the character changes and
// when the character it watches dies, for anything that wants to react to either.
#include "engine/core/Component.h"
#include "packages/character/Hook.h"

namespace character {

class CameraMonitor : public engine::Component {
public:
    engine::Ref<engine::Entity> character;
    engine::Ref<engine::Entity> TrafficPedestrianSpawner;
    engine::Ref<engine::Entity> TrafficSpawner;
    engine::Ref<engine::Entity> PedestrianSpawner;

    bool characterDead = false;  // the watched character has died

    void SetCharacter(engine::Entity* newCharacter);

    // Raised with the monitor when its character is set or dies.
    Hook<CameraMonitor&> CharacterChanged;
    Hook<CameraMonitor&> CharacterDied;

    void OnFrame() override;
};

}  // namespace character
