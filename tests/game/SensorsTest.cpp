// The vehicle sensors: a bike's mounting zone (mount button, delivery point) and a
// deliverable car's parking-lot trigger in level 6.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/BikeSensor.h"
#include "game/vehicles/CarName.h"
#include "game/vehicles/SetCarsinParking.h"
#include "packages/bike/BikeController.h"

namespace {

using engine::Vec3;

// Moves boxes about in a stepped physics world and checks what the sensors do when zones begin or
// stop overlapping. SensorTest builds the engine, the bodies and the log counter; BikeSensorTest
// adds two bikes from a scene, a manager, a HUD with plain objects as buttons, a player and a
// delivery point. A test sets a position and steps frames, since an overlap is noticed during a
// step and not when the position is set. Results are then read from the HUD buttons, the manager,
// the bike's body and the log. The selected level and the game mode are static, so they are saved
// before a test and put back after it.
class SensorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        savedLevel = game::UserPrefs::selectedLevel;
        savedMode = game::GameplayManager::mode;
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override {
        // The engine goes first, so whatever its objects write to these statics while they are
        // destroyed is overwritten by the saved values.
        engine_.reset();
        game::UserPrefs::selectedLevel = savedLevel;
        game::GameplayManager::mode = savedMode;
    }
    engine::Engine& E() { return *engine_; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) E().Step(1.f / 60.f);
    }
    // Adding a half before the cast rounds to the nearest frame: 10 seconds gives 600.5, cut to
    // 600. Without it a product just under a whole number would lose a frame.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    // A still body (kinematic) with a box, tagged, at `at`.
    engine::Entity* Body(const std::string& name, const std::string& tag, Vec3 at, bool trigger = false) {
        engine::Entity* o = E().CreateObject(name);
        o->tag = tag;
        o->transform().SetPosition(at);
        // A zone gets a shape but no body. A solid object gets a kinematic one, so gravity and
        // contacts leave it where the test puts it.
        if (!trigger) o->Add<engine::Body>()->isKinematic = true;
        auto* box = o->Add<engine::BoxShape>();
        box->size = {1, 1, 1};
        box->isTrigger = trigger;
        return o;
    }
    // Counts log lines that contain the text, not how often it occurs in them. The count runs from
    // the last Log::Clear, so a test with several cases must clear between them.
    static int Count(const std::string& line) {
        int n = 0;
        for (const engine::LogLine& l : engine::Log::Lines())
            if (l.text.find(line) != std::string::npos) ++n;
        return n;
    }

    std::unique_ptr<engine::Engine> engine_;
    int savedLevel = 1;
    int savedMode = 0;
};

// ---- BikeSensor -------------------------------------------------------------------------

class BikeSensorTest : public SensorTest {
protected:
    void SetUp() override {
        // The base set-up has to run first: it makes the engine that E() returns.
        SensorTest::SetUp();
        // Two bikes as a scene file lays them out: the sensor sits on the controller's
        // player trigger. The second has no trigger at all.
        const char* scene = R"({"objects": [
            {"id": "bike", "name": "RedBike", "tag": "Bike", "transform": {"position": [0, 0.5, 0]},
             "components": [{"type": "Body", "isKinematic": true, "locks": ["rotateX", "rotateZ"]},
                            {"type": "BoxShape", "size": [0.5, 0.8, 1.9]},
                            {"type": "BikeController", "enabled": false, "playerTrigger": "zone"}],
             "children": [{"id": "zone", "name": "PlayerTrigger",
                           "components": [{"type": "BoxShape", "isTrigger": true, "size": [3, 2, 3]},
                                          {"type": "BikeSensor"}]}]},
            {"name": "LoneBike", "transform": {"position": [0, 0.5, 40]},
             "components": [{"type": "BikeController", "enabled": false}]}]})";
        // A failed ASSERT in SetUp keeps the test body from running, so a broken scene is reported
        // here with its load error and not as a null pointer later.
        ASSERT_TRUE(E().LoadSceneFromJson("Bikes", scene, "bikes.json")) << E().LastLoadError();
        bikeObj = E().Find("RedBike");
        ASSERT_NE(bikeObj, nullptr);
        controller = bikeObj->Get<bike::BikeController>();
        sensor = controller->playerTrigger->Get<game::BikeSensor>();

        // The mission controller and the HUD, inert (not running their own start-up).
        engine::Entity* hub = E().CreateObject("Hub");
        hub->SetLive(false);
        manager = hub->Add<game::GameplayManager>();
        hud = hub->Add<game::HudMenuEventListener>();
        manager->hud = hud;
        for (auto* slot : {&hud->bikeEnterBtn, &hud->bikeExitBtn, &hud->bikeControls}) {
            *slot = E().CreateObject("Button");
        }
        // Hidden at the start so that a test can see it appear. The exit button and the controls
        // stay live, so the end of a ride can be seen hiding them.
        hud->bikeEnterBtn->SetLive(false);

        // Well clear of the bike: the zone is 3 wide and ends at x = 1.5, while the player's box
        // starts at 19.5.
        player = Body("Player", "Player", {20, 0.5f, 0});
        player->Add<game::PlayerEventHandler>()->manager = manager;
        point = Body("DeliveryPoint", "CarPoint", {0, 0.5f, -60}, true);
        Frames(2);
    }
    // Jumps straight to the place without passing through what lies between, then steps three
    // frames so that zone events are delivered before the caller checks.
    void Move(engine::Entity* o, Vec3 to) {
        o->transform().SetPosition(to);
        Frames(3);
    }

    engine::Entity* bikeObj = nullptr;
    bike::BikeController* controller = nullptr;
    game::BikeSensor* sensor = nullptr;
    game::GameplayManager* manager = nullptr;
    game::HudMenuEventListener* hud = nullptr;
    engine::Entity* player = nullptr;
    engine::Entity* point = nullptr;
};

TEST_F(BikeSensorTest, TheBikeLinksItsSensorWhenCreated) {
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->bike.Get(), bikeObj);
    // A bike without a player trigger is named once in the log (by the bike itself).
    EXPECT_EQ(Count("Assign player trigger to LoneBike"), 1);
    EXPECT_EQ(Count("Assign player trigger to RedBike"), 0);
    // A copy links its own sensor to itself, not to the original.
    engine::Entity* copy = E().Copy(bikeObj, {10, 0.5f, 10}, engine::Quat(1, 0, 0, 0));
    // Reached through the copy's own controller, so this also shows that playerTrigger points into
    // the copied children.
    auto* copySensor = copy->Get<bike::BikeController>()->playerTrigger->Get<game::BikeSensor>();
    ASSERT_NE(copySensor, nullptr);
    EXPECT_EQ(copySensor->bike.Get(), copy);
}

TEST_F(BikeSensorTest, WalkingUpShowsTheMountButtonAndNamesTheBike) {
    // At x = 1 the player's box spans 0.5 to 1.5: inside the zone, but clear of the bike's own
    // box, which ends at 0.25.
    Move(player, {1, 0.5f, 0});
    EXPECT_EQ(sensor->gameplayManager.Get(), manager) << "taken from the player's event handler";
    EXPECT_TRUE(hud->bikeEnterBtn->liveSelf());
    EXPECT_EQ(manager->playerBike.Get(), bikeObj);
    Move(player, {20, 0.5f, 0});
    EXPECT_FALSE(hud->bikeEnterBtn->liveSelf());
    EXPECT_EQ(manager->playerBike.Get(), bikeObj) << "kept after walking away";
    // Anything else walking in is ignored.
    engine::Entity* dog = Body("Dog", "Untagged", {20, 0.5f, 5});
    Move(dog, {0.5f, 0.5f, 0});
    EXPECT_FALSE(hud->bikeEnterBtn->liveSelf());
}

TEST_F(BikeSensorTest, AnUntouchedBikeAtADeliveryPointDoesNothing) {
    // The player has not been near this bike, so its sensor holds no manager, and reaching the
    // point must leave the zone and the locks as they were.
    Move(bikeObj, point->transform().position());
    EXPECT_EQ(sensor->gameplayManager.Get(), nullptr);
    EXPECT_TRUE(controller->playerTrigger->liveSelf());
    EXPECT_EQ(bikeObj->Get<engine::Body>()->locks, static_cast<engine::AxisLocks>(40));
    EXPECT_FALSE(engine::Log::Contains("Target : "));
}

TEST_F(BikeSensorTest, ADeliveryPointEndsTheRideAndCountsTheBikesTag) {
    // The walk up is needed first: it is how the sensor gets the manager through which a delivery
    // ends the ride.
    Move(player, {1, 0.5f, 0});
    ASSERT_TRUE(sensor->gameplayManager);
    game::GameplayManager::mode = 1;  // riding
    hud->bikeEnterBtn->SetLive(false);
    // No frames are stepped here, so the player leaves and the bike arrives within the same three
    // frames of Move.
    player->transform().SetPosition({20, 0.5f, 0});
    Move(bikeObj, point->transform().position());
    EXPECT_EQ(Count("Target : Bike"), 1) << "the bike's own tag is the target";
    EXPECT_EQ(game::GameplayManager::mode, 0) << "the ride ended";
    EXPECT_FALSE(hud->bikeControls->liveSelf());
    EXPECT_FALSE(hud->bikeExitBtn->liveSelf());
    EXPECT_EQ(bikeObj->Get<engine::Body>()->locks, engine::AxisLocks::All);
    EXPECT_FALSE(controller->playerTrigger->liveSelf()) << "cannot be mounted again";
    // Leaving and coming back counts nothing more: the sensor is gone.
    Move(bikeObj, {0, 0.5f, 0});
    // The delivery switched off the child object that carries the zone, so the second visit has
    // nothing left to meet the point.
    Move(bikeObj, point->transform().position());
    EXPECT_EQ(Count("Target : Bike"), 1);
}

// ---- CarName ----------------------------------------------------------------------------

TEST_F(SensorTest, CarNameStartsTheParkingLotOnceOnlyInLevelSix) {
    struct Case {
        const char* what;
        int level;
        const char* pointTag;
        int parked;  // cars the lot handled after two deliveries
    };
    const Case cases[] = {
        {"level 6, delivery point", 6, "CarPoint", 1},
        {"another level", 5, "CarPoint", 0},
        {"level 6, another trigger", 6, "Destination", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The log is cleared for each case because Count would otherwise still find the lines of
        // the case before.
        engine::Log::Clear();
        game::UserPrefs::selectedLevel = k.level;
        engine::Entity* car = Body("Car", "PlayerCar", {0, 0.5f, 0});
        auto* name = car->Add<game::CarName>();
        name->name = "blue";
        engine::Entity* lotObj = Body("Lot", k.pointTag, {0, 0.5f, 30}, true);
        auto* lot = lotObj->Add<game::SetCarsinParking>();
        Frames(2);
        // Delivered, driven out and delivered again.
        for (int round = 0; round < 2; ++round) {
            // The second round must add nothing: in level 6 the count stays 1 after two arrivals,
            // and in the other cases it stays 0.
            car->transform().SetPosition({0, 0.5f, 30});
            Frames(3);
            car->transform().SetPosition({0, 0.5f, 0});
            Frames(3);
        }
        // Steps 600 more frames before reading the count, so a car handled late, or handled twice,
        // would show.
        Seconds(10);
        EXPECT_EQ(lot->count, k.parked);
        EXPECT_EQ(Count("This is Car"), k.parked);
        EXPECT_EQ(name->delivered(), k.parked > 0);
        E().Destroy(car);
        E().Destroy(lotObj);
        // Runs a frame after the destruction, so that the next case's car and lot, made at the
        // same places, do not meet the old ones.
        Frames(1);
    }
}

}  // namespace
