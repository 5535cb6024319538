/*
 * Places a character in the scene and ties the scene's camera rig to it. Spawning looks up the
 * camera components, refreshes the scheduler, hooks up the character and repositions it, in that
 * order, because the later steps use the references stored by the earlier ones. Respawning stops
 * and deactivates the current character and then takes the same path. Entering a car hides the
 * character while its root object stays active; leaving the car undoes this and repeats the
 * refresh, hookup and reposition steps. The flag set by the two car methods also decides whether
 * input can be switched on.
 */
#include "game/gameplay/PlayerManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "packages/character/AnimatorMonitor.h"
#include "packages/character/CameraController.h"
#include "packages/character/CameraHandler.h"
#include "packages/character/CameraMonitor.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterIK.h"
#include "packages/character/ImageFader.h"
#include "packages/character/Inventory.h"
#include "packages/character/ObjectEvents.h"
#include "packages/character/Scheduler.h"

namespace game {

namespace {

// The camera controller of the scene's main camera. The camera component itself may be
// switched off while another behaviour drives the view, so an object tagged "MainCamera"
// counts as well.
character::CameraController* MainCameraController(engine::Engine& e) {
    if (engine::Camera* cam = engine::Camera::Main(e))
        if (auto* cc = cam->GetComponent<character::CameraController>()) return cc;
    // Reached both when there is no main camera and when the main camera's object carries no
    // controller. The result may still be null, which SpawnPlayer treats as a failure.
    if (engine::GameObject* tagged = e.FindWithTag("MainCamera")) return tagged->GetComponent<character::CameraController>();
    return nullptr;
}

// Disabling and re-enabling the package's scheduler rebuilds the camera rig around the
// character as it is now (and drops events scheduled for the old state).
void RefreshScheduler(engine::Engine& e) {
    if (character::Scheduler* s = e.FindObjectOfType<character::Scheduler>()) {
        s->SetEnabled(false);
        s->SetEnabled(true);
    }
}

}  // namespace

// Clears the old reference first, so a null template ends with no player and a null return value,
// while the camera part of the other overload still runs. The previous character is only let go of
// here, not destroyed.
engine::GameObject* PlayerManager::SpawnPlayer(engine::GameObject* _player, const engine::Vec3& pos, const engine::Quat& rot) {
    player = nullptr;
    if (_player) player = GetEngine().Instantiate(_player, pos, rot, nullptr);
    SpawnPlayer(pos, rot);
    return player.Get();
}

// Shared by the first spawn and by RespawnPlayer. It works on whatever `player` refers to already
// and creates nothing itself.
void PlayerManager::SpawnPlayer(const engine::Vec3& pos, const engine::Quat& rot) {
    // 1.
    m_CameraController = MainCameraController(GetEngine());
    // Without a controller there is nothing to attach, so the component switches itself off and
    // returns before the player is activated, hooked up or moved.
    if (!m_CameraController) {
        engine::Log::Error("Error: Unable to find the CameraController.");
        SetEnabled(false);
        return;
    }
    // 2.
    engine::GameObject& rig = m_CameraController->gameObject();
    m_CameraMonitor = rig.GetComponent<character::CameraMonitor>();
    m_CameraHandler = rig.GetComponent<character::CameraHandler>();
    // 3.
    if (player) player->SetActive(true);
    // 4.
    RefreshScheduler(GetEngine());
    // 5.
    m_CameraController->SetEnabled(true);
    // The monitor and the handler are optional parts of the rig; only the controller is required.
    if (m_CameraMonitor) m_CameraMonitor->SetEnabled(true);
    if (m_CameraHandler) m_CameraHandler->SetEnabled(true);
    // 6. to 8.
    HookUpCharacter();
    // 9.
    RepositionPlayer(pos, rot);
}

// All four character references are rewritten even when there is no player, so none of them keeps
// pointing at a former character. The camera rig is left as it was in that case.
void PlayerManager::HookUpCharacter() {
    engine::GameObject* p = player.Get();
    m_CharacterController = p ? p->GetComponent<character::CharacterController>() : nullptr;
    m_CharacterIK = p ? p->GetComponent<character::CharacterIK>() : nullptr;
    m_CharacterInventory = p ? p->GetComponent<character::Inventory>() : nullptr;
    m_CharacterAnimatorMonitor = p ? p->GetComponent<character::AnimatorMonitor>() : nullptr;
    if (!p) return;

    // The camera references are filled by SpawnPlayer alone, and PutPlayerOutOfCar can get here
    // without a spawn before it, hence the checks.
    if (m_CameraController) m_CameraController->SetCharacter(p);
    if (m_CameraMonitor) m_CameraMonitor->SetCharacter(p);

    // The humanoid bones of the character's animator (the model's objects named "Head"
    // and "Chest"); without an animator both stay unset.
    engine::Transform* head = nullptr;
    engine::Transform* chest = nullptr;
    engine::Animator* animator = p->GetComponent<engine::Animator>();
    // The animator may sit on a child object instead of the character's root, so the children are
    // searched second.
    if (!animator) animator = p->GetComponentInChildren<engine::Animator>(true);
    if (animator) {
        head = animator->GetBoneTransform(engine::HumanBone::Head);
        chest = animator->GetBoneTransform(engine::HumanBone::Chest);
    }
    // Both are passed on even when null, so that bones of an earlier character are replaced too.
    if (m_CameraController) {
        m_CameraController->SetDeathAnchor(head);
        m_CameraController->SetFadeTransform(chest);
    }
}

// Relies on the references HookUpCharacter stored, so it has to run after it. Moving through the
// controller takes precedence, and the plain transform is written only when there is none.
void PlayerManager::RepositionPlayer(const engine::Vec3& pos, const engine::Quat& rot) {
    if (character::CharacterController* cc = m_CharacterController.Get()) {
        cc->SetPosition(pos);
        cc->SetRotation(rot);
    } else if (engine::GameObject* p = player.Get()) {
        // A character without the package's controller still has to stand there.
        p->transform().SetPositionAndRotation(pos, rot);
    }
    if (m_CharacterIK) m_CharacterIK->instantMove = true;
    // The camera comes last, once the character already stands at its new place.
    if (m_CameraController) m_CameraController->SetImmediatePosition();
}

// Reuses the existing character object. It is deactivated here and activated again by SpawnPlayer,
// so it goes through a full off and on cycle. Without a stored controller the off half is skipped.
void PlayerManager::RespawnPlayer(const engine::Vec3& pos, const engine::Quat& rot) {
    if (character::CharacterController* cc = m_CharacterController.Get()) {
        cc->StopAllAbilities(true);
        cc->gameObject().SetActive(false);
    }
    SpawnPlayer(pos, rot);
}

// The flag is read at the moment of the call: a request for true during a ride gives true &&
// !true, which is false. The car methods do not call this themselves, so the caller has to ask
// again after the ride.
void PlayerManager::EnablePlayerInput(bool status) {
    // In a vehicle the character's own input stays off, whatever is asked.
    character::AllowGameplayInput(player.Get(), status && !isPlayerInCar);
}

void PlayerManager::PutPlayerInCar() {
    // 1.
    engine::Log::Info("Putting Player In CAr");
    engine::GameObject* p = player.Get();
    if (p) {
        // 2.
        character::CharacterController* cc = m_CharacterController.Get();
        // The stored controller is missing when the player was filled in by the scene and never
        // went through a hookup, so it is fetched directly.
        if (!cc) cc = p->GetComponent<character::CharacterController>();
        if (cc) cc->StopAllAbilities(true);
        // 3.
        if (engine::GameObject* model = p->transform().Child(0)) model->SetActive(false);
        // 4.
        for (engine::MeshRenderer* r : p->GetComponentsInChildren<engine::MeshRenderer>(false)) r->SetEnabled(false);
        // 5.
        if (auto* rb = p->GetComponent<engine::Rigidbody>()) rb->useGravity = false;
        // Gravity and capsule go off as a pair: a body that still had gravity but no collider
        // could drop through the ground during the ride.
        if (auto* capsule = p->GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(false);
    }
    // 6.
    isPlayerInCar = true;
}

// Mirrors PutPlayerInCar and then moves the character to the given place. The hookup is repeated
// because the scheduler refresh rebuilds the camera rig. With no player only the flag is cleared.
void PlayerManager::PutPlayerOutOfCar(const engine::Vec3& pos, const engine::Quat& rot) {
    if (engine::GameObject* p = player.Get()) {
        // 1.
        if (engine::GameObject* model = p->transform().Child(0)) model->SetActive(true);
        // 2.
        for (engine::MeshRenderer* r : p->GetComponentsInChildren<engine::MeshRenderer>(false)) r->SetEnabled(true);
        // 3.
        if (auto* rb = p->GetComponent<engine::Rigidbody>()) rb->useGravity = true;
        if (auto* capsule = p->GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(true);
        // 4.
        RefreshScheduler(GetEngine());
        // 5.
        if (m_ImageFader) m_ImageFader->Fade();
        // 6. and 7.
        HookUpCharacter();
        // 8.
        RepositionPlayer(pos, rot);
    }
    // 9.
    isPlayerInCar = false;
}

// The car flag is registered along with the authored references, so a scene can also start with it
// set.
QW_COMPONENT(PlayerManager) {
    type.Field("player", &PlayerManager::player)
        .Field("m_ImageFader", &PlayerManager::m_ImageFader)
        .Field("isPlayerInCar", &PlayerManager::isPlayerInCar)
        .Op("EnablePlayerInput", &PlayerManager::EnablePlayerInput)
        .Op("PutPlayerInCar", &PlayerManager::PutPlayerInCar);
}

}  // namespace game
