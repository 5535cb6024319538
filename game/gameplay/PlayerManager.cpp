#include "game/gameplay/PlayerManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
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
        if (auto* cc = cam->Get<character::CameraController>()) return cc;
    if (engine::Entity* tagged = e.FindTagged("MainCamera")) return tagged->Get<character::CameraController>();
    return nullptr;
}

// Disabling and re-enabling the package's scheduler rebuilds the camera rig around the
// character as it is now (and drops events scheduled for the old state).
void RefreshScheduler(engine::Engine& e) {
    if (character::Scheduler* s = e.FindFirst<character::Scheduler>()) {
        s->SetEnabled(false);
        s->SetEnabled(true);
    }
}

}  // namespace

engine::Entity* PlayerManager::SpawnPlayer(engine::Entity* _player, const engine::Vec3& pos, const engine::Quat& rot) {
    player = nullptr;
    if (_player) player = GetEngine().Copy(_player, pos, rot, nullptr);
    SpawnPlayer(pos, rot);
    return player.Get();
}

void PlayerManager::SpawnPlayer(const engine::Vec3& pos, const engine::Quat& rot) {
    // 1.
    m_CameraController = MainCameraController(GetEngine());
    if (!m_CameraController) {
        engine::Log::Error("Error: Unable to find the CameraController.");
        SetEnabled(false);
        return;
    }
    // 2.
    engine::Entity& rig = m_CameraController->entity();
    m_CameraMonitor = rig.Get<character::CameraMonitor>();
    m_CameraHandler = rig.Get<character::CameraHandler>();
    // 3.
    if (player) player->SetLive(true);
    // 4.
    RefreshScheduler(GetEngine());
    // 5.
    m_CameraController->SetEnabled(true);
    if (m_CameraMonitor) m_CameraMonitor->SetEnabled(true);
    if (m_CameraHandler) m_CameraHandler->SetEnabled(true);
    // 6. to 8.
    HookUpCharacter();
    // 9.
    RepositionPlayer(pos, rot);
}

void PlayerManager::HookUpCharacter() {
    engine::Entity* p = player.Get();
    m_CharacterController = p ? p->Get<character::CharacterController>() : nullptr;
    m_CharacterIK = p ? p->Get<character::CharacterIK>() : nullptr;
    m_CharacterInventory = p ? p->Get<character::Inventory>() : nullptr;
    m_CharacterAnimatorMonitor = p ? p->Get<character::AnimatorMonitor>() : nullptr;
    if (!p) return;

    if (m_CameraController) m_CameraController->SetCharacter(p);
    if (m_CameraMonitor) m_CameraMonitor->SetCharacter(p);

    // The humanoid bones of the character's animator (the model's objects named "Head"
    // and "Chest"); without an animator both stay unset.
    engine::Transform* head = nullptr;
    engine::Transform* chest = nullptr;
    engine::Animator* animator = p->Get<engine::Animator>();
    if (!animator) animator = p->FindInChildren<engine::Animator>(true);
    if (animator) {
        head = animator->Bone(engine::HumanBone::Head);
        chest = animator->Bone(engine::HumanBone::Chest);
    }
    if (m_CameraController) {
        m_CameraController->SetDeathAnchor(head);
        m_CameraController->SetFadeTransform(chest);
    }
}

void PlayerManager::RepositionPlayer(const engine::Vec3& pos, const engine::Quat& rot) {
    if (character::CharacterController* cc = m_CharacterController.Get()) {
        cc->SetPosition(pos);
        cc->SetRotation(rot);
    } else if (engine::Entity* p = player.Get()) {
        // A character without the package's controller still has to stand there.
        p->transform().SetPositionAndRotation(pos, rot);
    }
    if (m_CharacterIK) m_CharacterIK->instantMove = true;
    if (m_CameraController) m_CameraController->SetImmediatePosition();
}

void PlayerManager::RespawnPlayer(const engine::Vec3& pos, const engine::Quat& rot) {
    if (character::CharacterController* cc = m_CharacterController.Get()) {
        cc->StopAllAbilities(true);
        cc->entity().SetLive(false);
    }
    SpawnPlayer(pos, rot);
}

void PlayerManager::EnablePlayerInput(bool status) {
    // In a vehicle the character's own input stays off, whatever is asked.
    character::AllowGameplayInput(player.Get(), status && !isPlayerInCar);
}

void PlayerManager::PutPlayerInCar() {
    // 1.
    engine::Log::Info("Putting Player In CAr");
    engine::Entity* p = player.Get();
    if (p) {
        // 2.
        character::CharacterController* cc = m_CharacterController.Get();
        if (!cc) cc = p->Get<character::CharacterController>();
        if (cc) cc->StopAllAbilities(true);
        // 3.
        if (engine::Entity* model = p->transform().Child(0)) model->SetLive(false);
        // 4.
        for (engine::MeshDrawer* r : p->FindAllInChildren<engine::MeshDrawer>(false)) r->SetEnabled(false);
        // 5.
        if (auto* rb = p->Get<engine::Body>()) rb->useGravity = false;
        if (auto* capsule = p->Get<engine::CapsuleShape>()) capsule->SetEnabled(false);
    }
    // 6.
    isPlayerInCar = true;
}

void PlayerManager::PutPlayerOutOfCar(const engine::Vec3& pos, const engine::Quat& rot) {
    if (engine::Entity* p = player.Get()) {
        // 1.
        if (engine::Entity* model = p->transform().Child(0)) model->SetLive(true);
        // 2.
        for (engine::MeshDrawer* r : p->FindAllInChildren<engine::MeshDrawer>(false)) r->SetEnabled(true);
        // 3.
        if (auto* rb = p->Get<engine::Body>()) rb->useGravity = true;
        if (auto* capsule = p->Get<engine::CapsuleShape>()) capsule->SetEnabled(true);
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

QW_COMPONENT(PlayerManager) {
    type.Field("player", &PlayerManager::player)
        .Field("m_ImageFader", &PlayerManager::m_ImageFader)
        .Field("isPlayerInCar", &PlayerManager::isPlayerInCar)
        .Op("EnablePlayerInput", &PlayerManager::EnablePlayerInput)
        .Op("PutPlayerInCar", &PlayerManager::PutPlayerInCar);
}

}  // namespace game
