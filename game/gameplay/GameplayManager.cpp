#include "game/gameplay/GameplayManager.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsFacade.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/Indicator.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/gameplay/PlayerManager.h"
#include "game/movement/Jetpack.h"
#include "game/movement/VehicleEntry.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/shell/Show.h"
#include "packages/character/CameraMonitor.h"

namespace game {
namespace {

// Guidance arrows float this high above the vehicle's origin.
constexpr float kArrowHeight = 2.8f;
// Level-complete ads wait this long (game time) so the win has a moment on screen first.
constexpr float kLevelCompleteAdDelay = 1.5f;

// Which entry marks a reported objective.
constexpr const char* kDone = "Done";


// The splash-ad network only runs on the phone; desktop builds have no such network.
void SplashShowThenLoad() {
#ifdef __ANDROID__
    AdsFacade::SplashShowAd();
    AdsFacade::SplashLoadAd();
#endif
}

}  // namespace

void GameplayManager::OnCreate() {
    if (GameManager* gm = GameManager::Instance()) gm->gameplaymanager = this;
}

void GameplayManager::EnablePlayerInput(bool status) {
    if (playerManager) playerManager->EnablePlayerInput(status);
}

// ---- start-up and the level -----------------------------------------------------------

void GameplayManager::OnFirstRun() {
    // The authored facade asks for the banner before the scene is searched for the live one.
    if (AdsObj) AdsObj->ShowBannerAd();
    AdsObj = engine::FindFirst<AdsFacade>();
    fbads = engine::FindFirst<InterstitialAdTest>();
    StartLevel();
    AdsFacade::SplashInitialise();
    AdsFacade::SplashLoadAd();
}

Level* GameplayManager::CurrentLevel() const {
    const int number = UserPrefs::SelectedLevel();
    if (number == 0 || number > static_cast<int>(levels.size())) return nullptr;
    return levels[static_cast<std::size_t>(number - 1)].Get();
}

PlayerEventHandler* GameplayManager::PlayerEvents() const {
    if (!player) return nullptr;
    return player->FindInChildren<PlayerEventHandler>(true);
}

void GameplayManager::StartLevel() {
    Level* level = CurrentLevel();
    if (!level) {
        // Nothing is authored for this number: there is no level to start.
        engine::Log::Warning("no level is authored for level number " + std::to_string(UserPrefs::selectedLevel));
        return;
    }
    level->entity().SetLive(true);
    engine::Log::Info(level->entity().name + " is playing");

    if (level->startPosition) {
        UserPrefs::respawnPosition = level->startPosition->transform().position();
        UserPrefs::respawnRotation = level->startPosition->transform().rotation();
    }
    InitializeTraffic();
    if (hud) hud->manager = this;
    // The money label shows what the player has from the start, not only after a pickup.
    if (hud && hud->moneyText) hud->moneyText->text = std::to_string(UserPrefs::totalMoney);
    amount = static_cast<int>(level->targets.size());

    if (playerManager)
        player = playerManager->SpawnPlayer(playerPrefab.Get(), UserPrefs::respawnPosition, UserPrefs::respawnRotation);
    PlayerEventHandler* events = PlayerEvents();
    if (events) events->manager = this;

    if (engine::Entity* destination = level->destination.Get()) {
        if (destinationTrigger) {
            engine::Transform& at = destination->transform();
            engine::Entity* marker = engine::Copy(destinationTrigger.Get(), at.position(), at.rotation());
            if (marker) marker->transform().SetParent(destination, true);
        }
        if (events && events->arrow) {
            if (auto* pointing = events->arrow->Get<Indicator>()) pointing->target = destination;
            events->arrow->SetLive(true);
        }
    }

    GameManager::Instance()->ChangeState(GameManager::GameStates::Gameplay);
}

// ---- traffic --------------------------------------------------------------------------

// The traffic set-up of a level: which of the three spawners on the main camera's monitor
// runs. At most one does.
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

// ---- objectives -----------------------------------------------------------------------

bool GameplayManager::CountTarget(const std::string& name) {
    if (Level* level = CurrentLevel()) {
        // "Done" marks an entry already reported; a report that happens to carry that name
        // must not consume it a second time.
        if (name != kDone) {
            for (std::string& entry : level->targets) {
                if (entry != name) continue;
                entry = kDone;
                --amount;
                break;
            }
        }
    }
    return amount == 0;
}

void GameplayManager::CompleteByObjectives(bool hudFirst) {
    PlayerEventHandler* events = PlayerEvents();
    if (hudFirst) {
        engine::Log::Info("Its OVER");
        if (hud) hud->entity().SetLive(false);
        if (events) events->LevelComplete();
    } else {
        if (events) events->LevelComplete();
        if (hud) hud->entity().SetLive(false);
    }
    levelComplete = true;
}

void GameplayManager::targetKilled(engine::Entity* target) {
    engine::Log::Info(std::string("Target : ") + (target ? target->name + " (Entity)" : "null"));
    // A report without an object names nothing, but may still complete an emptied list.
    const bool complete = target ? CountTarget(target->tag) : amount == 0;
    if (complete) CompleteByObjectives(false);
}

void GameplayManager::gotItem(const std::string& target) {
    engine::Log::Info("Target : " + target);
    if (CountTarget(target)) CompleteByObjectives(false);
}

void GameplayManager::reachedAtPoint(const std::string& target) {
    engine::Log::Info("Target : " + target);
    if (CountTarget(target)) CompleteByObjectives(true);
}

void GameplayManager::OnFrame() {
    if (!levelComplete) return;
    const int number = UserPrefs::SelectedLevel();
    if (number == 0) return;
    levelComplete = false;
    if (number <= 5) engine::Log::Info("Level : " + std::to_string(number));
    switch ((number - 1) % 5) {
        case 0: StartRoutine(Add1()); break;
        case 1: StartRoutine(Add2()); break;
        case 2: StartRoutine(Add3()); break;
        case 3: StartRoutine(Add4()); break;
        default: StartRoutine(Add5()); break;
    }
}

engine::Routine GameplayManager::Add1() {
    co_await engine::Wait(kLevelCompleteAdDelay);
    if (AdsObj) AdsObj->ShowVideoElseInterstitial();
}

engine::Routine GameplayManager::Add2() {
    co_await engine::Wait(kLevelCompleteAdDelay);
    SplashShowThenLoad();
}

engine::Routine GameplayManager::Add3() {
    co_await engine::Wait(kLevelCompleteAdDelay);
    if (fbads) fbads->ShowInterstitial();
}

engine::Routine GameplayManager::Add4() {
    co_await engine::Wait(kLevelCompleteAdDelay);
    if (AdsObj) AdsObj->ShowInterstitialAd();
}

engine::Routine GameplayManager::Add5() {
    co_await engine::Wait(kLevelCompleteAdDelay);
    SplashShowThenLoad();
}

void GameplayManager::UpdateScore(int score) {
    engine::Log::Info("Updating Score");
    // Saturates at the largest amount an int holds: a wrapped total would show, and be
    // saved, as a debt.
    const long long sum = static_cast<long long>(UserPrefs::totalMoney) + score;
    UserPrefs::totalMoney = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
    const std::string total = std::to_string(UserPrefs::totalMoney);
    if (hud && hud->moneyText) hud->moneyText->text = total;
    // Money is saved the moment it changes, so a failed level cannot lose it.
    UserPrefs::Save();
    engine::Log::Info(total);
}

Level* GameplayManager::missionStatement() { return CurrentLevel(); }

void GameplayManager::showTutorial() {
    if (hud) SetLive(hud->tutorialPanel, true);
}

void GameplayManager::UIStartOk() {
    if (AdsObj) AdsObj->ShowCachedInterstitial();
}

// ---- guidance arrows ------------------------------------------------------------------

void GameplayManager::MountArrow(engine::Entity* vehicle, engine::Entity* goal) {
    if (!vehicle || !ARROW) return;
    engine::Transform& at = vehicle->transform();
    const engine::Vec3 p = at.position() + engine::Vec3(0, kArrowHeight, 0);
    engine::Entity* copy = engine::Copy(ARROW.Get(), p, at.rotation());
    if (!copy) return;
    indicator = copy;
    copy->transform().SetParent(vehicle, true);
    if (auto* pointing = copy->Get<Indicator>()) pointing->target = goal;
    copy->SetLive(true);
}

void GameplayManager::enableArrow() {
    Level* level = CurrentLevel();
    if (!level) return;
    // An arrow flag without a goal to aim at would mount an arrow pointing nowhere.
    engine::Entity* firstObject = level->objects.empty() ? nullptr : level->objects.front().Get();
    if (level->enableCarArrows && playerVehicle && firstObject) MountArrow(playerVehicle.Get(), firstObject);
    if (level->enableBikeArrows && playerBike && firstObject) MountArrow(playerBike.Get(), firstObject);
    engine::Entity* destination = level->destination.Get();
    if (!destination) return;
    if (playerBike) MountArrow(playerBike.Get(), destination);
    if (playerVehicle) MountArrow(playerVehicle.Get(), destination);
}

void GameplayManager::disableArrow() {
    if (indicator) engine::Destroy(indicator.Get());
}

// ---- cars and bikes -------------------------------------------------------------------
// The steps themselves are the movement folder's (VehicleEntry).

void GameplayManager::EnableCarEnterButton(bool status, engine::Entity* vehicle) {
    playerVehicle = vehicle;
    if (hud) hud->EnableCarEnterButton(status);
}

void GameplayManager::PutPlayerInCar() { GetIntoCar(*this); }

void GameplayManager::PutPlayerOutOfCar() { GetOutOfCar(*this); }

void GameplayManager::PutPlayerInBike() { MountBike(*this); }

void GameplayManager::PutPlayerOutOfBike() { DismountBike(*this); }

// ---- jetpack --------------------------------------------------------------------------
// The steps themselves are the movement folder's (Jetpack).

void GameplayManager::JetPackON() { SwitchJetpackOn(*this); }

void GameplayManager::JetPackOFF() { SwitchJetpackOff(*this); }

QW_COMPONENT(GameplayManager) {
    type.Field("AdsObj", &GameplayManager::AdsObj)
        .Field("fbads", &GameplayManager::fbads)
        .Field("playerPrefab", &GameplayManager::playerPrefab)
        .Field("player", &GameplayManager::player)
        .Field("playerVehicle", &GameplayManager::playerVehicle)
        .Field("playerBike", &GameplayManager::playerBike)
        .Field("destinationTrigger", &GameplayManager::destinationTrigger)
        .Field("levels", &GameplayManager::levels)
        .Field("hud", &GameplayManager::hud)
        .Field("mainCam", &GameplayManager::mainCam)
        .Field("ARROW", &GameplayManager::ARROW)
        .StaticField("mode", &GameplayManager::mode)
        .Field("fill_img", &GameplayManager::fill_img)
        .Field("playerManager", &GameplayManager::playerManager)
        .Op("StartLevel", &GameplayManager::StartLevel)
        .Op("gotItem", &GameplayManager::gotItem)
        .Op("reachedAtPoint", &GameplayManager::reachedAtPoint)
        .Op("UpdateScore", &GameplayManager::UpdateScore)
        .Op("showTutorial", &GameplayManager::showTutorial)
        .Op("EnablePlayerInput", &GameplayManager::EnablePlayerInput)
        .Op("UIStartOk", &GameplayManager::UIStartOk)
        .Op("UIHome", &GameplayManager::UIHome)
        .Op("UIRestart", &GameplayManager::UIRestart)
        .Op("enableArrow", &GameplayManager::enableArrow)
        .Op("disableArrow", &GameplayManager::disableArrow)
        .Op("PutPlayerInCar", &GameplayManager::PutPlayerInCar)
        .Op("PutPlayerOutOfCar", &GameplayManager::PutPlayerOutOfCar)
        .Op("PutPlayerInBike", &GameplayManager::PutPlayerInBike)
        .Op("PutPlayerOutOfBike", &GameplayManager::PutPlayerOutOfBike)
        .Op("JetPackON", &GameplayManager::JetPackON)
        .Op("JetPackOFF", &GameplayManager::JetPackOFF)
        .Op("InitializeTraffic", &GameplayManager::InitializeTraffic);
}

}  // namespace game
