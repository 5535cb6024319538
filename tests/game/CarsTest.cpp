// Car roles (taken by the player, given back), the entry sensor, deliveries at a delivery
// point, level 6's parking lot and the traffic set-up per level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CarFixture.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/Level.h"
#include "game/vehicles/CarName.h"
#include "game/vehicles/SetCarsinParking.h"
#include "packages/character/CameraMonitor.h"

namespace cartest {
namespace {

using engine::Vec3;

// ---- traffic set-up -----------------------------------------------------------------------

class game_CarsTraffic : public CarTest {};

TEST_F(game_CarsTraffic, TheTwoFlagsRunAtMostOneSpawner) {
    struct Case {
        bool traffic, pedestrians;
        bool both, trafficOnly, pedestriansOnly;  // expected active
    };
    const Case cases[] = {
        {true, true, true, false, false},
        {false, true, false, false, true},
        {true, false, false, true, false},
        {false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("traffic ") + (c.traffic ? "on" : "off") + ", pedestrians " + (c.pedestrians ? "on" : "off"));
        game::GameplayManager* gm = Manager();
        engine::Entity* cam = E().CreateObject("MainCamera");
        auto* monitor = cam->Add<character::CameraMonitor>();
        engine::Entity* spawners[3] = {E().CreateObject("TrafficPedestrianSpawner"), E().CreateObject("TrafficSpawner"),
                                           E().CreateObject("PedestrianSpawner")};
        monitor->TrafficPedestrianSpawner = spawners[0];
        monitor->TrafficSpawner = spawners[1];
        monitor->PedestrianSpawner = spawners[2];
        gm->mainCam = cam;
        gm->levels.clear();
        // Level 2 is the one played; level 1 has the opposite flags.
        for (int i = 0; i < 2; ++i) {
            auto* level = E().CreateObject("Level" + std::to_string(i + 1))->Add<game::Level>();
            level->canUseTraffic = (i == 1) == c.traffic;
            level->canUsePedestrians = (i == 1) == c.pedestrians;
            gm->levels.emplace_back(level);
        }
        game::UserPrefs::selectedLevel = 2;
        gm->InitializeTraffic();
        EXPECT_EQ(spawners[0]->liveSelf(), c.both);
        EXPECT_EQ(spawners[1]->liveSelf(), c.trafficOnly);
        EXPECT_EQ(spawners[2]->liveSelf(), c.pedestriansOnly);
        // A second set-up with the same flags changes nothing.
        gm->InitializeTraffic();
        EXPECT_EQ(spawners[0]->liveSelf(), c.both);
        EXPECT_EQ(spawners[1]->liveSelf(), c.trafficOnly);
        EXPECT_EQ(spawners[2]->liveSelf(), c.pedestriansOnly);
        E().Destroy(cam);
        for (engine::Entity* s : spawners) E().Destroy(s);
        Frames(1);
    }
}

TEST_F(game_CarsTraffic, ALevelOutsideTheListOrNoMonitorLeavesTheSpawnersAlone) {
    game::GameplayManager* gm = Manager();
    engine::Entity* cam = E().CreateObject("MainCamera");
    auto* monitor = cam->Add<character::CameraMonitor>();
    engine::Entity* both = E().CreateObject("TrafficPedestrianSpawner");
    monitor->TrafficPedestrianSpawner = both;  // the other two are not authored
    auto* level = E().CreateObject("Level1")->Add<game::Level>();
    level->canUseTraffic = level->canUsePedestrians = false;
    gm->levels = {level};
    gm->mainCam = cam;
    for (int selected : {0, 2}) {
        game::UserPrefs::selectedLevel = selected;
        gm->InitializeTraffic();
        EXPECT_TRUE(both->liveSelf()) << "level " << selected;
    }
    game::UserPrefs::selectedLevel = 1;
    gm->mainCam = nullptr;
    gm->InitializeTraffic();
    EXPECT_TRUE(both->liveSelf());
    gm->mainCam = cam;
    gm->InitializeTraffic();  // the missing spawner references are skipped
    EXPECT_FALSE(both->liveSelf());
}

// ---- taking a car and giving it back ------------------------------------------------------

class game_CarsRoles : public CarTest {};

TEST_F(game_CarsRoles, TakingSwitchesTrafficOffAndCarPhysicsOn) {
    engine::Entity* pool = E().CreateObject("Pool");
    TestCar car = Car("Sedan", {5, 0, 0}, pool);
    Frames(1);
    car.listener->PlayerEnteredCar();

    EXPECT_TRUE(car.listener->isPlayerDriving);
    EXPECT_TRUE(car.listener->isReached());
    EXPECT_EQ(car.object->tag, "PlayerCar");
    EXPECT_TRUE(car.traffic->playerControlled);
    EXPECT_FLOAT_EQ(car.listener->savedEngineTorque(), 1500);
    EXPECT_FLOAT_EQ(car.listener->savedMaxAcceleration(), 3);
    EXPECT_FLOAT_EQ(car.traffic->engineTorque, 0);
    EXPECT_FLOAT_EQ(car.traffic->maxAcceleration, -5);
    EXPECT_FALSE(car.traffic->enabled());
    EXPECT_FALSE(car.object->Get<traffic::TrafficNavigation>()->enabled());
    EXPECT_FALSE(car.object->Get<traffic::TrafficAI>()->enabled());
    for (traffic::AntiRollBar* bar : car.object->GetAll<traffic::AntiRollBar>()) EXPECT_FALSE(bar->enabled());
    for (traffic::TrafficWheel* w : car.wheels) {
        EXPECT_FALSE(w->enabled());
        EXPECT_TRUE(w->Collider()->enabled());
        EXPECT_EQ(w->transform().localRotation(), engine::Quat(1, 0, 0, 0));
    }
    EXPECT_EQ(car.object->transform().Parent(), nullptr);
    EXPECT_EQ(car.object->transform().position(), Vec3(5, 0, 0)) << "detached in place";
    EXPECT_FLOAT_EQ(car.box->center.y, 0.68f);
    EXPECT_FLOAT_EQ(car.box->center.x, 0);
    EXPECT_FLOAT_EQ(car.box->center.z, 0);
    EXPECT_FLOAT_EQ(car.body->mass, 1850);
    EXPECT_TRUE(car.object->Get<vehicle::VehicleController>()->enabled());
    EXPECT_TRUE(car.object->Get<vehicle::VehicleAudio>()->enabled());
    EXPECT_TRUE(car.object->Get<vehicle::TyreEffects>()->enabled());
}

TEST_F(game_CarsRoles, GivingBackRestoresTheValuesAndTheParentThreeSecondsLater) {
    engine::Entity* pool = E().CreateObject("Pool");
    TestCar car = Car("Sedan", {5, 0, 0}, pool);
    Frames(1);
    car.listener->PlayerEnteredCar();
    car.object->transform().SetPosition({20, 0, 7});  // driven somewhere
    car.listener->PlayerLeftCar();

    EXPECT_FALSE(car.listener->isPlayerDriving);
    EXPECT_FALSE(car.listener->isReached());
    EXPECT_EQ(car.object->tag, "TrafficCar");
    EXPECT_FALSE(car.traffic->playerControlled);
    EXPECT_FLOAT_EQ(car.traffic->engineTorque, 1500);
    EXPECT_FLOAT_EQ(car.traffic->maxAcceleration, 3);
    EXPECT_FLOAT_EQ(car.body->mass, 1250);
    EXPECT_FLOAT_EQ(car.box->center.y, 0.38f);
    EXPECT_FALSE(car.object->Get<vehicle::VehicleController>()->enabled());
    EXPECT_FALSE(car.object->Get<vehicle::VehicleAudio>()->enabled());
    EXPECT_FALSE(car.object->Get<vehicle::TyreEffects>()->enabled());
    // Parked: the traffic components stay off.
    EXPECT_FALSE(car.traffic->enabled());
    EXPECT_FALSE(car.object->Get<traffic::TrafficAI>()->enabled());
    for (traffic::TrafficWheel* w : car.wheels) EXPECT_FALSE(w->enabled());

    Seconds(2.9f);
    EXPECT_EQ(car.object->transform().Parent(), nullptr);
    Seconds(0.2f);
    EXPECT_EQ(car.object->transform().Parent(), pool);
    EXPECT_EQ(car.object->transform().position(), Vec3(20, 0, 7)) << "world placement kept";
}

TEST_F(game_CarsRoles, RepeatedTakesAndGiveBacksNeverDriftTheCar) {
    engine::Entity* pool = E().CreateObject("Pool");
    TestCar car = Car("Sedan", {5, 0, 0}, pool);
    Frames(1);
    // Two takes in a row: the second must not save the zeroed torque as the original.
    car.listener->PlayerEnteredCar();
    car.listener->PlayerEnteredCar();
    EXPECT_FLOAT_EQ(car.body->mass, 1850);
    EXPECT_FLOAT_EQ(car.box->center.y, 0.68f);
    car.listener->PlayerLeftCar();
    car.listener->PlayerLeftCar();
    EXPECT_FLOAT_EQ(car.traffic->engineTorque, 1500);
    EXPECT_FLOAT_EQ(car.traffic->maxAcceleration, 3);
    EXPECT_FLOAT_EQ(car.body->mass, 1250);
    EXPECT_FLOAT_EQ(car.box->center.y, 0.38f);

    // Taken again within the 3 s: the pending return to the pool is off, and the pool is
    // still where the car goes back to afterwards.
    Seconds(1.f);
    car.listener->PlayerEnteredCar();
    Seconds(3.f);
    EXPECT_EQ(car.object->transform().Parent(), nullptr) << "the player's car stays out of the pool";
    car.listener->PlayerLeftCar();
    Seconds(3.1f);
    EXPECT_EQ(car.object->transform().Parent(), pool);
}

TEST_F(game_CarsRoles, ATakenTemplateCarDrivesUnderThePlayersControllerAndParksWhenGivenBack) {
    // The real vehicle template on a floor: the switch must hand the wheels over for real.
    engine::Entity* floor = E().CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->Add<engine::BoxShape>()->size = {400, 1, 400};
    engine::Entity* tmpl = E().LoadTemplate("Vehicles/BlueSedan");
    ASSERT_NE(tmpl, nullptr) << E().LastLoadError();
    engine::Entity* car = E().Copy(tmpl, {0, 0.6f, 0}, engine::Quat(1, 0, 0, 0));
    auto* listener = car->Add<game::CarEventListener>();
    for (traffic::TrafficWheel* w : car->FindAllInChildren<traffic::TrafficWheel>()) listener->TrafficWheels.emplace_back(w);
    ASSERT_EQ(listener->TrafficWheels.size(), 4u);
    Seconds(1.5f);  // settles on its wheels

    listener->PlayerEnteredCar();
    auto* drive = car->Get<vehicle::VehicleController>();
    drive->throttle = 1;
    Seconds(2.f);
    EXPECT_GT(drive->speed(), 3.f) << "the player's controller drives the wheels";
    EXPECT_GT(car->transform().position().z, 2.f);

    drive->throttle = 0;
    listener->PlayerLeftCar();
    Seconds(4.f);
    EXPECT_LT(std::abs(car->Get<engine::Body>()->velocity().z), 0.5f) << "parked, nobody drives it";
    const float z = car->transform().position().z;
    Seconds(2.f);
    EXPECT_NEAR(car->transform().position().z, z, 0.3f);
}

// ---- the entry sensor ---------------------------------------------------------------------

class game_CarsSensor : public CarTest {};

TEST_F(game_CarsSensor, TheCarLinksItselfAndThePlayerHandsOverTheManager) {
    TestCar car = Car("Sedan", {0, 0, 0});
    EXPECT_EQ(car.sensor->thisVehicle.Get(), car.listener);
    car.sensor->thisVehicle = nullptr;
    car.object->SetLive(false);
    car.object->SetLive(true);
    EXPECT_EQ(car.sensor->thisVehicle.Get(), car.listener) << "written again on every activation";

    // Something else walking in is ignored.
    engine::Entity* other = E().CreateObject("Crate");
    other->transform().SetPosition({0, 0, 2});
    other->Add<engine::BoxShape>();
    auto* rb = other->Add<engine::Body>();
    rb->isKinematic = true;
    auto* handler = other->Add<game::PlayerEventHandler>();
    handler->SetEnabled(false);
    handler->manager = Manager();
    Frames(3);
    EXPECT_FALSE(car.sensor->manager);

    engine::Entity* player = Player({0, 0, 2});
    Frames(3);
    EXPECT_EQ(car.sensor->manager.Get(), Manager());
    // Kept: a later player without a manager does not clear it.
    player->Get<game::PlayerEventHandler>()->manager = nullptr;
    player->transform().SetPosition({0, 0, 40});
    Frames(3);
    EXPECT_EQ(car.sensor->manager.Get(), Manager());
}

TEST_F(game_CarsSensor, WalkingOutWhileTheCarIsDrivenGivesItBackWithoutClearingTheFlag) {
    TestCar car = Car("Sedan", {0, 0, 0});
    engine::Entity* player = Player({0, 0, 2});
    Frames(3);
    car.listener->PlayerEnteredCar();
    player->transform().SetPosition({0, 0, 40});
    Frames(3);
    EXPECT_TRUE(car.listener->isPlayerDriving);
    EXPECT_FLOAT_EQ(car.body->mass, 1250);
    EXPECT_FLOAT_EQ(car.box->center.y, 0.38f);
    EXPECT_FLOAT_EQ(car.traffic->engineTorque, 1500);
    EXPECT_FALSE(car.traffic->playerControlled);
    // Leaving the car afterwards gives nothing back a second time.
    car.listener->PlayerLeftCar();
    EXPECT_FLOAT_EQ(car.body->mass, 1250);
    EXPECT_FLOAT_EQ(car.box->center.y, 0.38f);
}

TEST_F(game_CarsSensor, GettingInSwitchesThePlayersColliderOffWithoutGivingTheCarBack) {
    TestCar car = Car("Sedan", {0, 0, 0});
    engine::Entity* player = Player({0, 0, 2});
    Frames(3);
    car.listener->PlayerEnteredCar();
    player->Get<engine::BoxShape>()->SetEnabled(false);  // hidden in the car
    Frames(3);
    EXPECT_TRUE(car.traffic->playerControlled);
    EXPECT_FLOAT_EQ(car.body->mass, 1850);
    EXPECT_EQ(car.object->tag, "PlayerCar");
}

// ---- deliveries ---------------------------------------------------------------------------

class game_CarsDelivery : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        point = DeliveryPoint({30, 0, 0});
        car = Car("Sedan", {0, 0, 0});
        // Given by hand, since no player has walked up to the sensor to hand it over.
        car.sensor->manager = Manager();
        Frames(1);
    }
    // Jumps to the middle of the delivery volume in one step, since the body is kinematic; the
    // frames run afterwards let physics notice the entry or the exit.
    void DriveIn() { car.object->transform().SetPosition({30, 0, 0}); }
    void DriveOut() { car.object->transform().SetPosition({0, 0, 0}); }

    engine::Entity* point = nullptr;
    TestCar car;
};

TEST_F(game_CarsDelivery, AnyCarFillsTheImageInThreeSecondsButOnlyATakenOneCompletes) {
    // A traffic car: the image fills and stays full and visible; nothing completes.
    DriveIn();
    Seconds(1.5f);
    EXPECT_TRUE(Fill()->entity().liveSelf());
    EXPECT_NEAR(Fill()->fill, 0.5f, 0.02f);
    Seconds(1.4f);
    EXPECT_LT(Fill()->fill, 1.f);
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(Fill()->fill, 1.f);
    Seconds(2.f);
    EXPECT_TRUE(Fill()->entity().liveSelf());
    EXPECT_TRUE(point->liveSelf());
    EXPECT_EQ(LogCount("PASSED"), 0);
    EXPECT_TRUE(car.object->liveSelf());
}

TEST_F(game_CarsDelivery, LeavingBeforeTheEndResetsTheImageAndEnteringAgainStartsFromZero) {
    car.listener->PlayerEnteredCar();
    DriveIn();
    Seconds(2.f);
    DriveOut();
    Frames(3);
    EXPECT_FALSE(Fill()->entity().liveSelf());
    EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
    DriveIn();
    Seconds(1.5f);
    EXPECT_NEAR(Fill()->fill, 0.5f, 0.02f);
    EXPECT_EQ(LogCount("PASSED"), 0);
}

TEST_F(game_CarsDelivery, ATakenCarCompletesOnceAndIsHiddenNineSecondsLater) {
    car.listener->PlayerEnteredCar();
    DriveIn();
    Seconds(2.9f);
    EXPECT_EQ(LogCount("PASSED"), 0);
    Seconds(0.2f);
    ASSERT_EQ(LogCount("PASSED"), 1);
    EXPECT_FALSE(car.listener->isReached());
    EXPECT_FALSE(point->liveSelf()) << "outside level 6 a point serves once";
    EXPECT_FALSE(Fill()->entity().liveSelf());
    EXPECT_EQ(car.body->locks, engine::AxisLocks::None);
    Seconds(1.f);
    EXPECT_EQ(car.body->locks, engine::AxisLocks::All);
    Seconds(7.8f);
    EXPECT_TRUE(car.object->liveSelf());
    Seconds(0.3f);
    EXPECT_FALSE(car.object->liveSelf());
    EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
    EXPECT_EQ(LogCount("PASSED"), 1);
}

TEST_F(game_CarsDelivery, ADeliveredCarCannotBeTakenAgainAndTheHeroGetsTheCrosshairBack) {
    // A HUD of plain fields, as the mission controller's (its own handlers stay off).
    engine::Entity* hudHolder = E().CreateObject("HudHolder");
    hudHolder->SetLive(false);
    auto* hud = E().CreateObject("HUD", hudHolder)->Add<game::HudMenuEventListener>();
    auto* crosshair = E().CreateObject("Crosshair")->Add<engine::UiImage>();
    crosshair->SetEnabled(false);  // off while driving
    hud->crosshair = crosshair;
    hud->manager = Manager();
    Manager()->hud = hud;
    game::UserPrefs::selectedLevel = 6;  // the point stays for further cars

    car.listener->PlayerEnteredCar();
    DriveIn();
    Seconds(3.1f);
    ASSERT_EQ(LogCount("PASSED"), 1);
    EXPECT_FALSE(car.sensor->entity().liveSelf()) << "no enter button beside a delivered car";
    Seconds(1.f);
    EXPECT_TRUE(crosshair->enabled()) << "let out as by the exit button";
    // The hero walks up to it while it waits to be hidden: nothing is offered.
    Manager()->playerVehicle = nullptr;
    Player({30, 0, 3});
    Frames(3);
    EXPECT_EQ(Manager()->playerVehicle.Get(), nullptr);
    Seconds(8.f);
    EXPECT_FALSE(car.object->liveSelf());
    EXPECT_EQ(LogCount("PASSED"), 1);
    // Switched on again (a pooled traffic car coming back), it can be taken as before.
    DriveOut();
    car.object->SetLive(true);
    EXPECT_TRUE(car.sensor->entity().liveSelf());
}

// The one-second wait after a delivery can end in the very frame a panel (the level hint,
// the mission statement) opens: the hero is let out all the same, and the car goes back to
// its traffic role before it vanishes.
TEST_F(game_CarsDelivery, TheHeroIsLetOutWhateverPanelIsUp) {
    const struct {
        const char* name;
        bool hint, statement;
    } cases[] = {{"no panel", false, false}, {"the level hint", true, false}, {"the mission statement", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::Clear();
        TestCar taken = Car(std::string("Taken-") + c.name, {0, 0, -30});
        taken.sensor->manager = Manager();
        engine::Entity* hudHolder = E().CreateObject("HudHolder");
        hudHolder->SetLive(false);
        auto* hud = E().CreateObject("HUD", hudHolder)->Add<game::HudMenuEventListener>();
        auto* crosshair = E().CreateObject("Crosshair")->Add<engine::UiImage>();
        crosshair->SetEnabled(false);  // off while driving
        engine::Entity* hint = E().CreateObject("Hint");
        engine::Entity* statement = E().CreateObject("Statement");
        hint->SetLive(false);
        statement->SetLive(false);
        hud->crosshair = crosshair;
        hud->levelHintPanel = hint;
        hud->missionInfo = statement;
        hud->manager = Manager();
        Manager()->hud = hud;
        Manager()->playerVehicle = taken.object;
        game::UserPrefs::selectedLevel = 6;  // the point serves every case
        game::GameplayManager::mode = 2;
        Frames(1);

        taken.listener->PlayerEnteredCar();
        taken.object->transform().SetPosition({30, 0, 0});
        Seconds(3.1f);
        ASSERT_EQ(LogCount("PASSED"), 1);
        Seconds(0.8f);
        hint->SetLive(c.hint);
        statement->SetLive(c.statement);
        Seconds(0.3f);
        EXPECT_EQ(game::GameplayManager::mode, 0) << "on foot";
        EXPECT_FALSE(taken.listener->isPlayerDriving);
        EXPECT_EQ(taken.object->tag, "TrafficCar");
        EXPECT_FLOAT_EQ(taken.body->mass, 1250) << "the driving mass taken off again";
        EXPECT_FLOAT_EQ(taken.traffic->engineTorque, 1500) << "the traffic torque restored";
        EXPECT_EQ(Manager()->playerVehicle.Get(), nullptr);
        EXPECT_EQ(crosshair->enabled(), !c.hint && !c.statement) << "the crosshair waits for the panel to close";
        taken.object->SetLive(false);
        engine::Destroy(taken.object);
        engine::Destroy(hudHolder);
        Manager()->hud = nullptr;
        Frames(1);
    }
    game::GameplayManager::mode = 0;
}

// The car's body must stand on the point: its entry sensor reaches 3.5 m around it and would
// otherwise take a car stopped short of the pad or beside it.
TEST_F(game_CarsDelivery, OnlyTheBodyOnThePointFillsTheBar) {
    const struct {
        const char* name;
        engine::Vec3 at;  // the point spans x 25..35, z -6..6; the body is 1.8 x 4.5
        bool fills;
    } cases[] = {
        {"on the pad", {30, 0, 0}, true},
        {"1.1 m short of the pad", {30, 0, -6.f - 2.25f - 1.1f}, false},
        {"2.4 m beside it", {25.f - 0.9f - 2.4f, 0, 0}, false},
        {"just touching it", {30, 0, -6.f - 2.25f + 0.2f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::Clear();
        DriveOut();
        Frames(2);
        car.listener->PlayerEnteredCar();
        car.object->transform().SetPosition(c.at);
        Seconds(3.5f);
        EXPECT_EQ(LogCount("PASSED"), c.fills ? 1 : 0);
        if (!c.fills) {
            EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
            EXPECT_FALSE(Fill()->entity().liveSelf());
        }
        car.listener->PlayerLeftCar();
        if (c.fills) {  // the point serves once: a fresh one for the next case
            point->SetLive(false);
            engine::Destroy(point);
            point = DeliveryPoint({30, 0, 0});
            car.object->SetLive(false);
            car.object->SetLive(true);
        }
    }
}

// In level 6 a delivered car stands on the point until it is hidden; the next car driven on
// meanwhile fills its own bar from empty instead of completing at once.
TEST_F(game_CarsDelivery, EachCarFillsTheBarFromEmpty) {
    game::UserPrefs::selectedLevel = 6;
    TestCar second = Car("Second", {0, 0, -30});
    second.sensor->manager = Manager();
    Frames(1);
    car.listener->PlayerEnteredCar();
    car.object->transform().SetPosition({27, 0, 0});
    Seconds(3.1f);
    ASSERT_EQ(LogCount("PASSED"), 1);
    Seconds(1.5f);  // the first car still stands there, waiting to be hidden
    ASSERT_TRUE(car.object->liveSelf());
    second.listener->PlayerEnteredCar();
    second.object->transform().SetPosition({33, 0, 0});
    Seconds(1.f);
    EXPECT_EQ(LogCount("PASSED"), 1) << "not at once";
    EXPECT_NEAR(Fill()->fill, 1.f / 3.f, 0.02f);
    EXPECT_TRUE(Fill()->entity().liveSelf());
    Seconds(1.9f);
    EXPECT_EQ(LogCount("PASSED"), 1);
    Seconds(0.2f);
    EXPECT_EQ(LogCount("PASSED"), 2);
}

TEST_F(game_CarsDelivery, InLevelSixThePointServesEveryCar) {
    game::UserPrefs::selectedLevel = 6;
    car.listener->PlayerEnteredCar();
    DriveIn();
    Seconds(3.1f);
    ASSERT_EQ(LogCount("PASSED"), 1);
    EXPECT_TRUE(point->liveSelf());
    EXPECT_FALSE(Fill()->entity().liveSelf());
}

TEST_F(game_CarsDelivery, ACarLeftInsideCompletesOnlyAfterThePlayerTakesItAgain) {
    car.listener->PlayerEnteredCar();
    car.listener->PlayerLeftCar();  // got out inside the point
    DriveIn();
    Seconds(4.f);
    EXPECT_FLOAT_EQ(Fill()->fill, 1.f);
    EXPECT_EQ(LogCount("PASSED"), 0);
    car.listener->PlayerEnteredCar();
    Seconds(0.1f);
    EXPECT_EQ(LogCount("PASSED"), 1);
    EXPECT_FALSE(Fill()->entity().liveSelf());
}

TEST_F(game_CarsDelivery, OtherTriggersFillNothing) {
    point->tag = "Destination";
    car.listener->PlayerEnteredCar();
    DriveIn();
    Seconds(3.5f);
    EXPECT_FALSE(Fill()->entity().liveSelf());
    EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
    EXPECT_EQ(LogCount("PASSED"), 0);
}

// ---- level 6's parking lot ----------------------------------------------------------------

class game_CarsParking : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        lot = E().CreateObject("ParkingLot")->Add<game::SetCarsinParking>();
        const char* colours[4] = {"black", "blue", "yellow", "grey"};
        for (int i = 0; i < 4; ++i) {
            engine::Entity* t = E().CreateObject(std::string("Template-") + colours[i]);
            t->tag = "Parked";
            t->transform().SetPosition({-100.f - 10.f * static_cast<float>(i), 0, -100});
            lot->cars.emplace_back(t);
        }
        for (int i = 0; i < 4; ++i) {  // a fourth bay, which must stay free
            engine::Entity* bay = E().CreateObject("Bay" + std::to_string(i));
            bay->transform().SetPosition({static_cast<float>(i) * 4.f, 0, 50});
            bay->transform().SetEulerAngles({0, 90, 0});
            lot->carParkingPoints.emplace_back(bay);
        }
    }
    // A delivered car whose CarName runs the lot's routine, as it does at the point.
    void Deliver(const std::string& colour) {
        engine::Entity* c = E().CreateObject("Delivered-" + colour);
        auto* name = c->Add<game::CarName>();
        name->name = colour;
        name->StartRoutine(lot->SpwanCars(c));
    }
    // The name of the copy standing on bay `i`, or "" when the bay is free.
    std::string OnBay(int i) {
        const Vec3 at = lot->carParkingPoints[static_cast<std::size_t>(i)]->transform().position();
        std::string found;
        E().ForEachObject([&](engine::Entity& o) {
            if (o.tag == "Parked" && glm::length(o.transform().position() - at) < 1e-3f) {
                found = o.name;
                const engine::Quat bay = lot->carParkingPoints[static_cast<std::size_t>(i)]->transform().rotation();
                EXPECT_GT(std::abs(glm::dot(o.transform().rotation(), bay)), 0.9999f) << "placed with the bay's rotation";
                return false;
            }
            return true;
        });
        return found;
    }
    game::SetCarsinParking* lot = nullptr;
};

TEST_F(game_CarsParking, TheFirstThreeDeliveriesParkCopiesOnBaysZeroToTwoInOrder) {
    Deliver("blue");
    Seconds(1.f);
    Deliver("grey");
    Seconds(1.f);
    Deliver("purple");  // not a colour word: the previous colour again
    Seconds(1.f);
    Deliver("yellow");
    // Deliveries start at 0, 1, 2 and 3 s. This step ends at 8.9 s, the next at 9.1 s with just
    // the first copy placed, and the one after at 12.1 s with all four waits over.
    Seconds(5.9f);
    EXPECT_EQ(OnBay(0), "") << "not before 9 s";
    Seconds(0.2f);
    EXPECT_EQ(OnBay(0), "Template-blue");
    EXPECT_EQ(lot->count, 1);
    Seconds(3.f);
    EXPECT_EQ(OnBay(1), "Template-grey");
    EXPECT_EQ(OnBay(2), "Template-grey");
    EXPECT_EQ(OnBay(3), "") << "a fourth delivery parks nothing";
    // The fourth delivery still counts, so count can exceed the number of copies parked.
    EXPECT_EQ(lot->count, 4);
    // Yellow, at index 2 of the lot's list, is noted although its copy was not parked.
    EXPECT_EQ(lot->lastColourIndex(), 2);
}

TEST_F(game_CarsParking, CarsDeliveredAtTheLevelSixPointParkOnTheBaysInDeliveryOrder) {
    // The whole path: the lot sits on the delivery point, each car's CarName starts the
    // routine on arrival, and the delivery itself runs as in any level but leaves the point.
    game::UserPrefs::selectedLevel = 6;
    engine::Entity* point = DeliveryPoint({30, 0, 0});
    auto* atPoint = point->Add<game::SetCarsinParking>();
    atPoint->cars = lot->cars;
    atPoint->carParkingPoints = lot->carParkingPoints;
    lot = atPoint;

    // Colours in an order unlike the templates', so a bay filled from the wrong car shows.
    const char* colours[4] = {"yellow", "black", "grey", "blue"};
    std::vector<TestCar> cars;
    for (int i = 0; i < 4; ++i) {
        cars.push_back(Car(std::string("Car-") + colours[i], {-40.f - 20.f * static_cast<float>(i), 0, 0}));
        cars.back().object->Add<game::CarName>()->name = colours[i];
        cars.back().sensor->manager = Manager();
    }
    Frames(1);
    const char* expected[4] = {"Template-yellow", "Template-black", "Template-grey", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(std::string("delivery ") + std::to_string(i + 1));
        TestCar& car = cars[static_cast<std::size_t>(i)];
        car.listener->PlayerEnteredCar();
        car.object->transform().SetPosition({30, 0, 0});
        Seconds(3.1f);
        EXPECT_EQ(LogCount("PASSED"), i + 1);
        EXPECT_TRUE(point->liveSelf()) << "the level 6 point serves every car";
        EXPECT_EQ(lot->count, i) << "no copy before 9 s";
        Seconds(6.1f);  // 9.2 s after arriving
        EXPECT_EQ(lot->count, i + 1);
        if (i < 3) {
            EXPECT_EQ(OnBay(i), expected[i]);
        }
        Seconds(3.f);  // the delivered car is gone, the image empty again
        EXPECT_FALSE(car.object->liveSelf());
        EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
    }
    EXPECT_EQ(OnBay(3), "") << "a fourth delivery parks nothing";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(OnBay(i), expected[i]) << "bay " << i << " keeps its copy";
}

TEST_F(game_CarsParking, AnUnknownFirstNameParksABlackCopy) {
    // There is no earlier delivery whose colour could be repeated, so the choice falls on index 0,
    // black; "purple" in the first parking test repeats grey instead.
    Deliver("red");
    Seconds(9.1f);
    EXPECT_EQ(OnBay(0), "Template-black");
    EXPECT_EQ(lot->count, 1);
}

}  // namespace
}  // namespace cartest
