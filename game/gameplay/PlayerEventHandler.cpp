#include "game/gameplay/PlayerEventHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Body.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/CarBlast.h"
#include "packages/character/CharacterController.h"
#include "packages/character/SpeedChange.h"

namespace game {

namespace {

constexpr float kBrakeDrag = 1.5f;
constexpr float kCompletePopupDelay = 3.5f;
constexpr float kFailPopupDelay = 2.f;
constexpr int kLastLevel = 10;
// From this level on a crash fails the level; below it the player is put back at the start.
constexpr int kFirstCrashFailLevel = 3;

}  // namespace

void PlayerEventHandler::OnFirstRun() {
    isLevelFinished = false;
    if (briefcase) briefcase->SetLive(false);
    speedChange = Get<character::SpeedChange>();
}

void PlayerEventHandler::OnZoneEnter(engine::Collider& other) {
    engine::Entity& volume = other.entity();
    if (volume.tag == "FinishLine" && !isLevelFinished) LevelComplete();
    if (volume.tag == "Destination") {
        volume.SetLive(false);
        if (arrow) arrow->SetLive(false);
    }
}

void PlayerEventHandler::OnTouchStart(const engine::Collision& collision) {
    if (!collision.entity || collision.entity->tag != "Crash" || isLevelFinished) return;
    if (UserPrefs::SelectedLevel() < kFirstCrashFailLevel) {
        Respawn();
        return;
    }
    LevelFailed();
    // The blow-up follows half a second after the component is switched on.
    if (CarBlast* blast = Get<CarBlast>()) blast->SetEnabled(true);
}

void PlayerEventHandler::LevelComplete() {
    if (isLevelFinished) return;
    isLevelFinished = true;
    ApplyBrakes();
    // Only finishing the furthest open level opens the next one, and never past the
    // last. An episode number outside the table unlocks nothing rather than writing past it.
    // (Compared before subtracting: the smallest int has no episode below it.)
    const int episode = UserPrefs::selectedEpisode;
    if (episode >= 1 && episode <= static_cast<int>(UserPrefs::UnlockedLevels.size())) {
        int& unlocked = UserPrefs::UnlockedLevels[static_cast<std::size_t>(episode - 1)];
        if (UserPrefs::SelectedLevel() >= unlocked && unlocked <= kLastLevel - 1) ++unlocked;
    }
    // The win is stored now, as money is the moment it changes: a player who swipes the
    // game away at the level-complete popup keeps the level it opened.
    UserPrefs::Save();
    // The popup comes up after a moment.
    CallLater("LevelCompleteWithDelay", kCompletePopupDelay);
}

void PlayerEventHandler::LevelFailed() {
    if (isLevelFinished) return;
    isLevelFinished = true;
    ApplyBrakes();
    CallLater("LevelFailWithDelay", kFailPopupDelay);
}

void PlayerEventHandler::ApplyBrakes() {
    if (auto* rb = Get<engine::Body>()) rb->drag = kBrakeDrag;
}

void PlayerEventHandler::Respawn() {
    ApplyBrakes();
    StartRoutine(Respawning());
}

engine::Routine PlayerEventHandler::Respawning() {
    co_await engine::Wait(0.3f);
    // Straight on the transform: the body follows it there.
    transform().SetPosition(UserPrefs::respawnPosition);
    transform().SetRotation(UserPrefs::respawnRotation);
    co_await engine::Wait(0.5f);
    if (auto* rb = Get<engine::Body>()) rb->drag = 0;
}

void PlayerEventHandler::LevelCompleteWithDelay() {
    DisablePlayer();
    if (manager && manager->hud) manager->hud->entity().SetLive(false);
    if (GameManager* gm = GameManager::Instance()) gm->ChangeState(GameManager::GameStates::LevelCompletePopup);
}

void PlayerEventHandler::LevelFailWithDelay() {
    DisablePlayer();
    if (GameManager* gm = GameManager::Instance()) gm->ChangeState(GameManager::GameStates::LevelFailPopup);
}

void PlayerEventHandler::DisablePlayer() {
    if (manager) manager->EnablePlayerInput(false);
    if (auto* cc = Get<character::CharacterController>()) cc->StopAllAbilities(true);
    entity().SetLive(false);
}

// LevelCompleteWithDelay and LevelFailWithDelay are also passed to Invoke as strings, so a rename
// has to change both places.
QW_COMPONENT(PlayerEventHandler) {
    type.Field("isLevelFinished", &PlayerEventHandler::isLevelFinished)
        .Field("manager", &PlayerEventHandler::manager)
        .Field("arrow", &PlayerEventHandler::arrow)
        .Field("briefcase", &PlayerEventHandler::briefcase)
        .Field("jetpack", &PlayerEventHandler::jetpack)
        .Field("speedChange", &PlayerEventHandler::speedChange)
        .Op("LevelComplete", &PlayerEventHandler::LevelComplete)
        .Op("LevelFailed", &PlayerEventHandler::LevelFailed)
        .Op("Respawn", &PlayerEventHandler::Respawn)
        .Op("ApplyBrakes", &PlayerEventHandler::ApplyBrakes)
        .Op("LevelCompleteWithDelay", &PlayerEventHandler::LevelCompleteWithDelay)
        .Op("LevelFailWithDelay", &PlayerEventHandler::LevelFailWithDelay)
        .Op("DisablePlayer", &PlayerEventHandler::DisablePlayer);
}

}  // namespace game
