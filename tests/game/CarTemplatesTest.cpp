// The game's car and bike templates (content/resources/Cars/): each is the vehicles' template
// of the same name plus the game's components, wired to the copy's own parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarFixture.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleEffect.h"
#include "game/GameHooks.h"
#include "game/movement/VehicleSensors.h"
#include "game/vehicles/CarBlast.h"
#include "game/vehicles/CarDamage.h"
#include "game/vehicles/CarDestroy.h"
#include "game/vehicles/CarEventListener.h"
#include "game/vehicles/CarLights.h"
#include "game/vehicles/PlayerSensor.h"
#include "packages/bike/BikeController.h"
#include "packages/character/Explosion.h"
#include "packages/character/ShootableWeapon.h"
#include "packages/traffic/TrafficCar.h"

namespace cartest {
namespace {

using engine::GameObject;
using engine::Vec3;

struct TrafficCase {
    const char* path;
    int carType;
    const char* colour;
};

// The colour is the word the parking lot matches, and it follows its own order: black is carType 2
// here but the first entry of the lot's list in CarsTest.cpp.
const TrafficCase kTraffic[] = {
    {"Cars/BlueSedan", 0, "blue"},
    {"Cars/YellowHatchback", 1, "yellow"},
    {"Cars/SUV", 2, "black"},
    {"Cars/GreyHatchback", 3, "grey"},
};

class game_CarTemplates : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        game::InstallCarHooks();
    }
    GameObject* Load(const std::string& path) {
        std::string why;
        // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value; a failed
        // load is reported here with its reason and comes back as null, so callers must test the
        // result.
        GameObject* t = E().LoadTemplate(path, nullptr, &why);
        EXPECT_NE(t, nullptr) << path << ": " << why;
        return t;
    }
    // A copy of the template standing still at `at` (no ground under it in these tests).
    GameObject* Place(const std::string& path, Vec3 at) {
        GameObject* t = Load(path);
        if (!t) return nullptr;
        GameObject* car = E().Instantiate(t, at, engine::Quat(1, 0, 0, 0));
        // Changes the copy's body alone; left dynamic, it would fall during the frames a test
        // runs. The (1, 0, 0, 0) above is w first, the identity rotation.
        if (auto* rb = car->GetComponent<engine::Rigidbody>()) {
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        return car;
    }
    static bool IsPartOf(const GameObject* part, const GameObject* root) {
        // Starts at the part itself, so the root counts as its own part; a null part gives false.
        for (const GameObject* o = part; o; o = o->transform().Parent())
            if (o == root) return true;
        return false;
    }
};

TEST_F(game_CarTemplates, TrafficCarsCarryTheGameComponentsWiredToTheirOwnParts) {
    for (const TrafficCase& c : kTraffic) {
        SCOPED_TRACE(c.path);
        GameObject* t = Load(c.path);
        // A missing template is already reported by Load, so the loop goes on to the next car; a
        // failed ASSERT further down ends the whole test.
        if (!t) continue;
        EXPECT_EQ(t->tag, "TrafficCar");
        auto* listener = t->GetComponent<game::CarEventListener>();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(static_cast<int>(listener->carType), c.carType);

        game::PlayerSensor* sensor = listener->sensor.Get();
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->gameObject().name, "EntrySensor");
        EXPECT_EQ(sensor->gameObject().transform().Parent(), t);
        EXPECT_FALSE(sensor->manager) << "taken from the player on first contact";
        auto* volume = sensor->gameObject().GetComponent<engine::SphereCollider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger);
        EXPECT_FLOAT_EQ(volume->radius, 3.5f);

        ASSERT_EQ(listener->TrafficWheels.size(), 4u);
        // The names are checked by index, so a list with the right wheels in another order fails.
        const char* wheelNames[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(listener->TrafficWheels[i]) << i;
            EXPECT_EQ(listener->TrafficWheels[i]->gameObject().name, wheelNames[i]);
            EXPECT_EQ(listener->TrafficWheels[i]->gameObject().transform().Parent(), t);
        }

        auto* damage = t->GetComponent<game::CarDamage>();
        ASSERT_NE(damage, nullptr);
        const engine::Ref<GameObject>* effects[] = {&damage->smoke, &damage->spark, &damage->fire};
        for (const auto* e : effects) {
            ASSERT_TRUE(*e);
            EXPECT_TRUE(IsPartOf(e->Get(), t));
            EXPECT_FALSE((*e)->activeSelf()) << (*e)->name << " waits for the damage";
            EXPECT_NE((*e)->GetComponent<engine::ParticleEffect>(), nullptr) << (*e)->name;
        }
        ASSERT_TRUE(damage->DestroyedModel);
        // Compares pointers, which relies on LoadTemplate returning the same object for the same
        // path.
        EXPECT_EQ(damage->DestroyedModel.Get(), E().LoadTemplate("Vehicles/Wrecks/CarWreck"));

        auto* lights = t->GetComponent<game::CarLights>();
        ASSERT_NE(lights, nullptr);
        ASSERT_TRUE(lights->BrakeLights);
        ASSERT_TRUE(lights->ReverseLights);
        EXPECT_EQ(lights->BrakeLights.Get(), t->transform().Find("BrakeLights"));
        EXPECT_EQ(lights->ReverseLights.Get(), t->transform().Find("ReverseLights"));

        auto* name = t->GetComponent<game::CarName>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->name, c.colour);
        // Traffic cars break through CarDamage and its wreck; CarDestroy is what the police car
        // carries, checked below.
        EXPECT_EQ(t->GetComponent<game::CarDestroy>(), nullptr);
    }
}

TEST_F(game_CarTemplates, PackageTemplatesStayFreeOfGameComponents) {
    const char* paths[] = {"Vehicles/BlueSedan", "Vehicles/YellowHatchback", "Vehicles/SUV",
                           "Vehicles/GreyHatchback", "Vehicles/PoliceCar", "Vehicles/Motorbike"};
    for (const char* path : paths) {
        GameObject* t = Load(path);
        if (!t) continue;
        // Searches the children too: the entry sensor, for one, sits on a child and not on the
        // root.
        EXPECT_TRUE(t->GetComponentsInChildren<game::CarEventListener>(true).empty()) << path;
        EXPECT_TRUE(t->GetComponentsInChildren<game::CarDamage>(true).empty()) << path;
        EXPECT_TRUE(t->GetComponentsInChildren<game::CarDestroy>(true).empty()) << path;
        EXPECT_TRUE(t->GetComponentsInChildren<game::PlayerSensor>(true).empty()) << path;
        EXPECT_TRUE(t->GetComponentsInChildren<game::BikeSensor>(true).empty()) << path;
        EXPECT_TRUE(t->GetComponentsInChildren<game::CarName>(true).empty()) << path;
    }
}

TEST_F(game_CarTemplates, ACopyLinksItsSensorAndHandsItsOwnWheelsOver) {
    GameObject* car = Place("Cars/BlueSedan", {0, 0.5f, 10});
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* listener = car->GetComponent<game::CarEventListener>();
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(listener->sensor);
    // A copy that still pointed at the template's sensor would pass the null check above, so the
    // parent chain is walked as well.
    EXPECT_TRUE(IsPartOf(&listener->sensor->gameObject(), car)) << "the copy's own sensor";
    EXPECT_EQ(listener->sensor->thisVehicle.Get(), listener);

    listener->PlayerEnteredCar();
    EXPECT_EQ(car->tag, "PlayerCar");
    EXPECT_FALSE(car->GetComponent<traffic::TrafficCar>()->enabled());
    for (const auto& w : listener->TrafficWheels) {
        ASSERT_TRUE(w);
        EXPECT_TRUE(IsPartOf(&w->gameObject(), car));
        EXPECT_FALSE(w->enabled());
    }
}

TEST_F(game_CarTemplates, ATrafficCarShotToDestructionSmokesBurnsAndBecomesAWreck) {
    engine::GameObject* shooter = E().CreateObject("Shooter");
    shooter->transform().SetPosition({0, 0.5f, 0});
    auto* gun = E().CreateObject("Gun", shooter)->AddComponent<character::ShootableWeapon>();
    gun->owner = shooter;
    // No spread, so the shots follow one fixed line; the gun at z 0 and the car at z 10 are well
    // within the range of 50.
    gun->spread = 0;
    gun->fireRange = 50;
    gun->showTracer = false;
    GameObject* car = Place("Cars/YellowHatchback", {0, 0.2f, 10});
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* damage = car->GetComponent<game::CarDamage>();
    ASSERT_NE(damage, nullptr);
    damage->SetFullHealth(30);
    // Fetched up front and read again after the car is gone; that works because the car is
    // switched off, not destroyed.
    GameObject* smoke = damage->smoke.Get();
    GameObject* fire = damage->fire.Get();

    bool smoked = false, burned = false;
    int shots = 0;
    // No frame runs between shots, so smoke, fire and the wreck must come about inside FireOneShot
    // itself. The limit of 20 lies above the 15 allowed below, so a car that never breaks fails
    // the test instead of hanging it.
    while (car->activeSelf() && shots < 20) {
        gun->FireOneShot();
        ++shots;
        // Once the car is off, activeInHierarchy is false for its children, so the effects are
        // sampled only while it is still on.
        if (car->activeSelf()) {
            smoked = smoked || smoke->activeInHierarchy();
            burned = burned || fire->activeInHierarchy();
        }
    }
    EXPECT_FALSE(car->activeSelf());
    EXPECT_GE(shots, 8);
    EXPECT_LE(shots, 15);
    EXPECT_TRUE(smoked);
    EXPECT_TRUE(burned);
    // One line per shot, the last included, shows that no shot missed the car.
    EXPECT_EQ(LogCount("Hitting this car YellowHatchback"), shots);
    GameObject* wreck = E().Find("CarWreck");
    ASSERT_NE(wreck, nullptr) << "the wreck takes the car's place";
    EXPECT_LT(glm::length(wreck->transform().position() - Vec3(0, 0.2f, 10)), 1e-3f);
    EXPECT_FALSE(smoke->activeSelf());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(game_CarTemplates, ThePoliceCarBlowsUpOnAnExplosionAndSwitchesOffSixSecondsLater) {
    GameObject* t = Load("Cars/PoliceCar");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tag, "PoliceCar");
    auto* tdestroy = t->GetComponent<game::CarDestroy>();
    ASSERT_NE(tdestroy, nullptr);
    EXPECT_FALSE(tdestroy->enabled()) << "authored off until an explosion";
    EXPECT_EQ(tdestroy->DetachableObjects.size(), 9u);
    for (const auto& p : tdestroy->DetachableObjects) {
        ASSERT_TRUE(p);
        EXPECT_TRUE(IsPartOf(p.Get(), t)) << p->name;
    }

    GameObject* car = Place("Cars/PoliceCar", {0, 0.2f, 20});
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* destroy = car->GetComponent<game::CarDestroy>();
    ASSERT_NE(destroy, nullptr);
    ASSERT_TRUE(destroy->fire);
    ASSERT_TRUE(destroy->Explosion);
    EXPECT_FALSE(destroy->fire->activeSelf());
    // Copied before the blast, so the checks do not depend on what the component does with its own
    // list. A Ref tests false once its object is destroyed, which the last loop needs; a raw
    // pointer would dangle.
    std::vector<engine::Ref<GameObject>> parts = destroy->DetachableObjects;

    auto* bomb = E().CreateObject("Bomb")->AddComponent<character::Explosion>();
    // About 2 units from the car at {0, 0.2, 20}, well inside the radius of 6.
    bomb->transform().SetPosition({2, 0, 20});
    bomb->radius = 6;
    bomb->Explode();
    // Enabling happens within Explode(); the fire, the explosion and the loose parts are looked at
    // a frame later.
    EXPECT_TRUE(destroy->enabled());
    Frames(1);
    EXPECT_TRUE(destroy->fire->activeSelf());
    EXPECT_TRUE(destroy->Explosion->activeSelf());
    for (const auto& p : parts) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->transform().Parent(), nullptr) << p->name << " flies off";
        EXPECT_NE(p->GetComponent<engine::Rigidbody>(), nullptr);
    }
    // With the frame above this is 349 frames, about 5.82 s, and the next step makes it 367, about
    // 6.12 s, so the two checks close in on the 6 s.
    Seconds(5.8f);
    EXPECT_TRUE(car->activeSelf());
    Seconds(0.3f);
    EXPECT_FALSE(car->activeSelf());
    for (const auto& p : parts) EXPECT_FALSE(p) << "parts go 4 s after the blow-up";
}

TEST_F(game_CarTemplates, TheBikeSensorSitsOnThePlayerTriggerAndFindsItsBike) {
    GameObject* t = Load("Cars/Motorbike");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tag, "Bike") << "the target name a delivery point counts";
    EXPECT_EQ(t->GetComponentsInChildren<game::BikeSensor>(true).size(), 1u);

    GameObject* bike = Place("Cars/Motorbike", {5, 0.2f, 0});
    ASSERT_NE(bike, nullptr);
    auto* controller = bike->GetComponent<bike::BikeController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->playerTrigger);
    EXPECT_TRUE(IsPartOf(controller->playerTrigger.Get(), bike));
    auto* sensor = controller->playerTrigger->GetComponent<game::BikeSensor>();
    ASSERT_NE(sensor, nullptr);
    // No frame has run since Place, so the sensor must have found its bike while the copy was
    // being made.
    EXPECT_EQ(sensor->bike.Get(), bike);
    // SetUp cleared the log, so only lines from this test can match.
    EXPECT_FALSE(engine::Log::Contains("Assign player trigger to"));
}

}  // namespace
}  // namespace cartest
