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
#include "game/vehicles/SetCarsinParking.h"
#include "packages/bike/BikeController.h"
#include "packages/character/Explosion.h"
#include "packages/character/ShootableWeapon.h"
#include "packages/traffic/TrafficCar.h"

namespace cartest {
namespace {

using engine::Entity;
using engine::Vec3;

struct TrafficCase {
    const char* path;
    int carType;
    const char* colour;
};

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
    Entity* Load(const std::string& path) {
        std::string why;
        Entity* t = E().LoadTemplate(path, nullptr, &why);
        EXPECT_NE(t, nullptr) << path << ": " << why;
        return t;
    }
    // A copy of the template standing still at `at` (no ground under it in these tests).
    Entity* Place(const std::string& path, Vec3 at) {
        Entity* t = Load(path);
        if (!t) return nullptr;
        Entity* car = E().Copy(t, at, engine::Quat(1, 0, 0, 0));
        if (auto* rb = car->Get<engine::Body>()) {
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        return car;
    }
    static bool IsPartOf(const Entity* part, const Entity* root) {
        for (const Entity* o = part; o; o = o->transform().Parent())
            if (o == root) return true;
        return false;
    }
};

TEST_F(game_CarTemplates, TrafficCarsCarryTheGameComponentsWiredToTheirOwnParts) {
    for (const TrafficCase& c : kTraffic) {
        SCOPED_TRACE(c.path);
        Entity* t = Load(c.path);
        if (!t) continue;
        EXPECT_EQ(t->tag, "TrafficCar");
        auto* listener = t->Get<game::CarEventListener>();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(static_cast<int>(listener->carType), c.carType);

        game::PlayerSensor* sensor = listener->sensor.Get();
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->entity().name, "EntrySensor");
        EXPECT_EQ(sensor->entity().transform().Parent(), t);
        EXPECT_FALSE(sensor->manager) << "taken from the player on first contact";
        auto* volume = sensor->entity().Get<engine::SphereShape>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger);
        EXPECT_FLOAT_EQ(volume->radius, 3.5f);

        ASSERT_EQ(listener->TrafficWheels.size(), 4u);
        const char* wheelNames[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(listener->TrafficWheels[i]) << i;
            EXPECT_EQ(listener->TrafficWheels[i]->entity().name, wheelNames[i]);
            EXPECT_EQ(listener->TrafficWheels[i]->entity().transform().Parent(), t);
        }

        auto* damage = t->Get<game::CarDamage>();
        ASSERT_NE(damage, nullptr);
        const engine::Ref<Entity>* effects[] = {&damage->smoke, &damage->spark, &damage->fire};
        for (const auto* e : effects) {
            ASSERT_TRUE(*e);
            EXPECT_TRUE(IsPartOf(e->Get(), t));
            EXPECT_FALSE((*e)->liveSelf()) << (*e)->name << " waits for the damage";
            EXPECT_NE((*e)->Get<engine::ParticleEffect>(), nullptr) << (*e)->name;
        }
        ASSERT_TRUE(damage->DestroyedModel);
        EXPECT_EQ(damage->DestroyedModel.Get(), E().LoadTemplate("Cars/Wreck"));

        auto* lights = t->Get<game::CarLights>();
        ASSERT_NE(lights, nullptr);
        ASSERT_TRUE(lights->BrakeLights);
        ASSERT_TRUE(lights->ReverseLights);
        EXPECT_EQ(lights->BrakeLights.Get(), t->transform().Find("BrakeLights"));
        EXPECT_EQ(lights->ReverseLights.Get(), t->transform().Find("ReverseLights"));

        auto* name = t->Get<game::CarName>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->name, c.colour);
        EXPECT_EQ(t->Get<game::CarDestroy>(), nullptr);
    }
}

TEST_F(game_CarTemplates, PackageTemplatesStayFreeOfGameComponents) {
    const char* paths[] = {"Vehicles/BlueSedan", "Vehicles/YellowHatchback", "Vehicles/SUV",
                           "Vehicles/GreyHatchback", "Vehicles/PoliceCar", "Vehicles/Motorbike"};
    for (const char* path : paths) {
        Entity* t = Load(path);
        if (!t) continue;
        EXPECT_TRUE(t->FindAllInChildren<game::CarEventListener>(true).empty()) << path;
        EXPECT_TRUE(t->FindAllInChildren<game::CarDamage>(true).empty()) << path;
        EXPECT_TRUE(t->FindAllInChildren<game::CarDestroy>(true).empty()) << path;
        EXPECT_TRUE(t->FindAllInChildren<game::PlayerSensor>(true).empty()) << path;
        EXPECT_TRUE(t->FindAllInChildren<game::BikeSensor>(true).empty()) << path;
        EXPECT_TRUE(t->FindAllInChildren<game::CarName>(true).empty()) << path;
    }
}

TEST_F(game_CarTemplates, ACopyLinksItsSensorAndHandsItsOwnWheelsOver) {
    Entity* car = Place("Cars/BlueSedan", {0, 0.5f, 10});
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* listener = car->Get<game::CarEventListener>();
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(listener->sensor);
    EXPECT_TRUE(IsPartOf(&listener->sensor->entity(), car)) << "the copy's own sensor";
    EXPECT_EQ(listener->sensor->thisVehicle.Get(), listener);

    listener->PlayerEnteredCar();
    EXPECT_EQ(car->tag, "PlayerCar");
    EXPECT_FALSE(car->Get<traffic::TrafficCar>()->enabled());
    for (const auto& w : listener->TrafficWheels) {
        ASSERT_TRUE(w);
        EXPECT_TRUE(IsPartOf(&w->entity(), car));
        EXPECT_FALSE(w->enabled());
    }
}

TEST_F(game_CarTemplates, ATrafficCarShotToDestructionSmokesBurnsAndBecomesAWreck) {
    engine::Entity* shooter = E().CreateObject("Shooter");
    shooter->transform().SetPosition({0, 0.5f, 0});
    auto* gun = E().CreateObject("Gun", shooter)->Add<character::ShootableWeapon>();
    gun->owner = shooter;
    gun->spread = 0;
    gun->fireRange = 50;
    gun->showTracer = false;
    Entity* car = Place("Cars/YellowHatchback", {0, 0.2f, 10});
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* damage = car->Get<game::CarDamage>();
    ASSERT_NE(damage, nullptr);
    damage->SetFullHealth(30);
    Entity* smoke = damage->smoke.Get();
    Entity* fire = damage->fire.Get();

    bool smoked = false, burned = false;
    int shots = 0;
    while (car->liveSelf() && shots < 20) {
        gun->FireOneShot();
        ++shots;
        if (car->liveSelf()) {
            smoked = smoked || smoke->IsLive();
            burned = burned || fire->IsLive();
        }
    }
    EXPECT_FALSE(car->liveSelf());
    EXPECT_GE(shots, 8);
    EXPECT_LE(shots, 15);
    EXPECT_TRUE(smoked);
    EXPECT_TRUE(burned);
    EXPECT_EQ(LogCount("Hitting this car YellowHatchback"), shots);
    Entity* wreck = E().Find("CarWreck");
    ASSERT_NE(wreck, nullptr) << "the wreck takes the car's place";
    EXPECT_LT(glm::length(wreck->transform().position() - Vec3(0, 0.2f, 10)), 1e-3f);
    EXPECT_FALSE(smoke->liveSelf());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);

    // The wreck burns, then its fire goes out and its smoke clears within half a minute;
    // the wreck itself stays where it is, solid.
    const engine::Ref<Entity> wreckRef(wreck);
    auto burning = [&](const char* effect) {
        Entity* w = wreckRef.Get();
        Entity* part = w ? w->transform().Find(effect) : nullptr;
        return part && part->IsLive() && part->Get<engine::ParticleEffect>();
    };
    EXPECT_TRUE(burning("Fire"));
    EXPECT_TRUE(burning("Smoke"));
    Frames(60 * 15);
    EXPECT_TRUE(burning("Fire")) << "still burning after 15 s";
    EXPECT_TRUE(burning("Smoke"));
    Frames(60 * 15);
    EXPECT_FALSE(burning("Fire")) << "out within 30 s";
    EXPECT_FALSE(burning("Smoke")) << "cleared within 30 s";
    ASSERT_TRUE(wreckRef);
    EXPECT_NE(wreckRef->Get<engine::BoxShape>(), nullptr);
}

// Level 6's lot parks a copy of the full car template: the copy is for show. Nobody can get
// in, and standing on the delivery point it fills no bar and counts nothing.
TEST_F(game_CarTemplates, LevelSixParkedCopiesAreForShowOnly) {
    game::UserPrefs::selectedLevel = 6;
    engine::Entity* point = DeliveryPoint({30, 0, 0});
    auto* lot = point->Add<game::SetCarsinParking>();
    for (int i = 0; i < 4; ++i) lot->cars.emplace_back(Load("Cars/BlueSedan"));
    engine::Entity* bay = E().CreateObject("Bay0");
    bay->transform().SetPosition({30, 0, 0});  // on the point itself
    lot->carParkingPoints.emplace_back(bay);
    engine::Entity* delivered = E().CreateObject("Delivered");
    auto* name = delivered->Add<game::CarName>();
    name->name = "blue";
    name->StartRoutine(lot->SpwanCars(delivered));
    Seconds(9.1f);
    ASSERT_EQ(lot->count, 1);
    Entity* copy = nullptr;
    E().ForEachObject([&](Entity& o) {
        if (o.name == "BlueSedan" && o.IsLive() && o.transform().Parent() == nullptr) copy = &o;
        return copy == nullptr;
    });
    ASSERT_NE(copy, nullptr);
    if (auto* rb = copy->Get<engine::Body>()) {
        rb->isKinematic = true;  // no ground under it here
        rb->useGravity = false;
    }
    copy->transform().SetPosition({30, 0, 0});
    Frames(1);
    EXPECT_EQ(copy->FindInChildren<game::CarEventListener>(true), nullptr);
    EXPECT_EQ(copy->FindInChildren<game::CarName>(true), nullptr);

    Player({30, 0, 3});  // walks up to it
    Seconds(4.f);
    EXPECT_EQ(Manager()->playerVehicle.Get(), nullptr) << "no enter button beside a parked copy";
    EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
    EXPECT_FALSE(Fill()->entity().liveSelf());
    Seconds(9.f);
    EXPECT_EQ(lot->count, 1) << "a copy on the point starts no copy of its own";
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(game_CarTemplates, ThePoliceCarBlowsUpOnAnExplosionAndSwitchesOffSixSecondsLater) {
    Entity* t = Load("Cars/PoliceCar");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tag, "PoliceCar");
    auto* tdestroy = t->Get<game::CarDestroy>();
    ASSERT_NE(tdestroy, nullptr);
    EXPECT_FALSE(tdestroy->enabled()) << "authored off until an explosion";
    EXPECT_EQ(tdestroy->DetachableObjects.size(), 9u);
    for (const auto& p : tdestroy->DetachableObjects) {
        ASSERT_TRUE(p);
        EXPECT_TRUE(IsPartOf(p.Get(), t)) << p->name;
    }

    Entity* car = Place("Cars/PoliceCar", {0, 0.2f, 20});
    ASSERT_NE(car, nullptr);
    Frames(1);
    auto* destroy = car->Get<game::CarDestroy>();
    ASSERT_NE(destroy, nullptr);
    ASSERT_TRUE(destroy->fire);
    ASSERT_TRUE(destroy->Explosion);
    EXPECT_FALSE(destroy->fire->liveSelf());
    std::vector<engine::Ref<Entity>> parts = destroy->DetachableObjects;

    auto* bomb = E().CreateObject("Bomb")->Add<character::Explosion>();
    bomb->transform().SetPosition({2, 0, 20});
    bomb->radius = 6;
    bomb->Explode();
    EXPECT_TRUE(destroy->enabled());
    Frames(1);
    EXPECT_TRUE(destroy->fire->liveSelf());
    EXPECT_TRUE(destroy->Explosion->liveSelf());
    for (const auto& p : parts) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->transform().Parent(), nullptr) << p->name << " flies off";
        EXPECT_NE(p->Get<engine::Body>(), nullptr);
    }
    Seconds(5.8f);
    EXPECT_TRUE(car->liveSelf());
    Seconds(0.3f);
    EXPECT_FALSE(car->liveSelf());
    for (const auto& p : parts) EXPECT_FALSE(p) << "parts go 4 s after the blow-up";
}

TEST_F(game_CarTemplates, TheBikeSensorSitsOnThePlayerTriggerAndFindsItsBike) {
    Entity* t = Load("Cars/Motorbike");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tag, "Bike") << "the target name a delivery point counts";
    EXPECT_EQ(t->FindAllInChildren<game::BikeSensor>(true).size(), 1u);

    Entity* bike = Place("Cars/Motorbike", {5, 0.2f, 0});
    ASSERT_NE(bike, nullptr);
    auto* controller = bike->Get<bike::BikeController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->playerTrigger);
    EXPECT_TRUE(IsPartOf(controller->playerTrigger.Get(), bike));
    auto* sensor = controller->playerTrigger->Get<game::BikeSensor>();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->bike.Get(), bike);
    EXPECT_FALSE(engine::Log::Contains("Assign player trigger to"));
}

}  // namespace
}  // namespace cartest
