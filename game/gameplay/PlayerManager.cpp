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
    // The main camera's rig, without which there is no player to control.
    m_CameraController = MainCameraController(GetEngine());
    if (!m_CameraController) {
        engine::Log::Error("Error: Unable to find the CameraController.");
        SetEnabled(false);
        return;
    }
    engine::Entity& rig = m_CameraController->entity();
    m_CameraMonitor = rig.Get<character::CameraMonitor>();
    m_CameraHandler = rig.Get<character::CameraHandler>();
    if (player) player->SetLive(true);
    // The camera rig starts clean with the live player (the scheduler refreshes it).
    RefreshScheduler(GetEngine());
    // The camera rig runs, following the hero.
    m_CameraController->SetEnabled(true);
    if (m_CameraMonitor) m_CameraMonitor->SetEnabled(true);
    if (m_CameraHandler) m_CameraHandler->SetEnabled(true);
    HookUpCharacter();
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

// The flag is read at the moment of the call: a request for true during a ride gives true &&
// !true, which is false. The car methods do not call this themselves, so the caller has to ask
// again after the ride.
void PlayerManager::EnablePlayerInput(bool status) {
    // In a vehicle the character's own input stays off, whatever is asked.
    character::AllowGameplayInput(player.Get(), status && !isPlayerInCar);
}

void PlayerManager::PutPlayerInCar() {
    engine::Log::Info("Putting Player In CAr");
    engine::Entity* p = player.Get();
    if (p) {
        // Running, jumping and the rest stop at once.
        character::CharacterController* cc = m_CharacterController.Get();
        if (!cc) cc = p->Get<character::CharacterController>();
        if (cc) cc->StopAllAbilities(true);
        // The hero disappears into the vehicle: his model and every drawer on him go,
        if (engine::Entity* model = p->transform().Child(0)) model->SetLive(false);
        for (engine::MeshDrawer* r : p->FindAllInChildren<engine::MeshDrawer>(false)) r->SetEnabled(false);
        // and he neither falls nor collides while he rides.
        if (auto* rb = p->Get<engine::Body>()) rb->useGravity = false;
        if (auto* capsule = p->Get<engine::CapsuleShape>()) capsule->SetEnabled(false);
    }
    isPlayerInCar = true;
}

void PlayerManager::PutPlayerOutOfCar(const engine::Vec3& pos, const engine::Quat& rot) {
    if (engine::Entity* p = player.Get()) {
        // The hero shows again, falls and collides again,
        if (engine::Entity* model = p->transform().Child(0)) model->SetLive(true);
        for (engine::MeshDrawer* r : p->FindAllInChildren<engine::MeshDrawer>(false)) r->SetEnabled(true);
        if (auto* rb = p->Get<engine::Body>()) rb->useGravity = true;
        if (auto* capsule = p->Get<engine::CapsuleShape>()) capsule->SetEnabled(true);
        // the camera rig starts clean with him (the scheduler refreshes it),
        RefreshScheduler(GetEngine());
        // the screen fades in, hiding the jump,
        if (m_ImageFader) m_ImageFader->Fade();
        HookUpCharacter();
        // and he stands where he got out.
        RepositionPlayer(pos, rot);
    }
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
