#pragma once
// Creates the player character from its template, hooks the character package's camera rig
// to it, switches its input, and hides and restores it around vehicle rides.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace character {
class AnimatorMonitor;
class CameraController;
class CameraHandler;
class CameraMonitor;
class CharacterController;
class CharacterIK;
class ImageFader;
class Inventory;
}  // namespace character

namespace game {

class PlayerManager : public engine::Component {
public:
    bool isPlayerInCar = false;  // while true the character's input stays off

    engine::Entity* SpawnPlayer(engine::Entity* _player, const engine::Vec3& pos, const engine::Quat& rot);
    void SpawnPlayer(const engine::Vec3& pos, const engine::Quat& rot);
    void RepositionPlayer(const engine::Vec3& pos, const engine::Quat& rot);
    void RespawnPlayer(const engine::Vec3& pos, const engine::Quat& rot);
    void EnablePlayerInput(bool status);
    void PutPlayerInCar();
    void PutPlayerOutOfCar(const engine::Vec3& pos, const engine::Quat& rot);

    engine::Entity* Player() const { return player.Get(); }

    // Authored (registered as fields so the scene can fill them).
    engine::Ref<engine::Entity> player;
    engine::Ref<character::ImageFader> m_ImageFader;

private:
    void HookUpCharacter();  // fetch the character's components, hand it to the camera rig

    engine::Ref<character::CharacterController> m_CharacterController;
    engine::Ref<character::CharacterIK> m_CharacterIK;
    engine::Ref<character::Inventory> m_CharacterInventory;
    engine::Ref<character::AnimatorMonitor> m_CharacterAnimatorMonitor;
    engine::Ref<character::CameraMonitor> m_CameraMonitor;
    engine::Ref<character::CameraController> m_CameraController;
    engine::Ref<character::CameraHandler> m_CameraHandler;
};

}  // namespace game
