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
    engine::Ref<engine::GameObject> character;
    engine::Ref<engine::GameObject> TrafficPedestrianSpawner;
    engine::Ref<engine::GameObject> TrafficSpawner;
    engine::Ref<engine::GameObject> PedestrianSpawner;

    bool characterDead = false;  // the watched character has died

    void SetCharacter(engine::GameObject* newCharacter);

    // Raised with the monitor when its character is set or dies.
    Hook<CameraMonitor&> CharacterChanged;
    Hook<CameraMonitor&> CharacterDied;

    void Update() override;
};

}  // namespace character
