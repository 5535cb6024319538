// The game's car and bike templates (content/resources/Cars/): each is the vehicles' template
// of the same name plus the game's components, wired to the copy's own parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarFixture.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleEffect.h"
#include "game/GameHooks.h"
#include "game/vehicles/BikeSensor.h"
#include "game/vehicles/CarBlast.h"
#include "game/vehicles/CarDamage.h"
#include "game/vehicles/CarDestroy.h"
#include "game/vehicles/CarEventListener.h"
#include "game/vehicles/CarLights.h"
#include "game/vehicles/CarName.h"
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

// One row for each traffic template. The carType is a plain int because the test casts the
// listener's value to int before comparing, and the colour must equal the CarName text exactly.
struct TrafficCase {
    const char* path;
    int carType;
    const char* colour;
};

// Two tests walk this table, the wiring check and the blast check, so a new row is held to both:
// the same wheel, sensor, light and effect layout, and an Explosion whose radius is above 4.
const TrafficCase kTraffic[] = {
    {"Cars/BlueSedan", 0, "blue"},
    {"Cars/YellowHatchback", 1, "yellow"},
    {"Cars/SUV", 2, "black"},
    {"Cars/GreyHatchback", 3, "grey"},
};

// Load hands out the template itself and Place hands out a copy of it. Tests that blow up, move or
// switch parts do so on a copy, so the template keeps its authored state for the loads that
// follow.
class game_CarTemplates : public CarTest {
protected:
    // The base class goes first because it makes the engine. The hooks go in before a test body
    // can load its first template.
    void SetUp() override {
        CarTest::SetUp();
        game::InstallCarHooks();
    }
    // A failed load is recorded here with its reason, but the test goes on, since ASSERT cannot be
    // used in a function that returns a value. The caller gets null and must check for it.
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
        // With no ground, a body under gravity would fall away from the spot the distances in the
        // tests are worked out from. Only a Body on the root is held still; a copy without one is
        // returned as it is.
        if (auto* rb = car->Get<engine::Body>()) {
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        return car;
    }
    // Climbs the parents from the part itself, so the root counts as part of itself, and a null
    // part gives false.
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
        // Load has already recorded the failure, so the next template still gets its turn. A
        // failed ASSERT further down is different: it leaves the whole test.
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
        // The order matters as well as the names: slot 0 must hold the front left wheel and slot 3
        // the rear right one.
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
        // A pointer comparison: the field must name the shared wreck template, not a copy of it,
        // and this relies on repeated loads of one path giving the same object.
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
        // Traffic cars blow up through CarDamage. CarDestroy belongs to the police car, and a car
        // is not meant to carry both.
        EXPECT_EQ(t->Get<game::CarDestroy>(), nullptr);
    }
}

TEST_F(game_CarTemplates, PackageTemplatesStayFreeOfGameComponents) {
    // SetUp has installed the car hooks here too, so this shows that the game's components stay
    // off the package templates even with the hooks in place.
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
    // The sensor's link back to its listener is looked at only after the copy has had a frame to
    // start in.
    Frames(1);
    auto* listener = car->Get<game::CarEventListener>();
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(listener->sensor);
    EXPECT_TRUE(IsPartOf(&listener->sensor->entity(), car)) << "the copy's own sensor";
    EXPECT_EQ(listener->sensor->thisVehicle.Get(), listener);

    // Called directly, so no player or button is needed. The listener must switch off the wheels
    // in its own list, and if the copy still pointed at the template's wheels, the ownership check
    // below would fail.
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
    // The gun sits at the origin and the car 10 along z, well inside the range of 50. With no
    // spread, each shot follows the same line.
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
    // These pointers are still read after the car has gone, which works because the car is
    // switched off rather than destroyed.
    Entity* smoke = damage->smoke.Get();
    Entity* fire = damage->fire.Get();

    bool smoked = false, burned = false;
    int shots = 0;
    // The cap of 20 ends the loop if the shots miss or do no harm. No frame runs between shots, so
    // the damage must take effect within the shot itself.
    while (car->liveSelf() && shots < 20) {
        gun->FireOneShot();
        ++shots;
        // Smoke and fire are sampled only while the car is live, as its children go dark with it.
        // Each flag stays set once its effect has been seen.
        if (car->liveSelf()) {
            smoked = smoked || smoke->IsLive();
            burned = burned || fire->IsLive();
        }
    }
    EXPECT_FALSE(car->liveSelf());
    // A range rather than an exact count. If equal hits had to use up the 30 health, 8 to 15 shots
    // would mean at least 2 and a little under 4.3 a hit.
    EXPECT_GE(shots, 8);
    EXPECT_LE(shots, 15);
    EXPECT_TRUE(smoked);
    EXPECT_TRUE(burned);
    // LogCount matches whole lines, so one line a shot shows that each shot hit this car.
    EXPECT_EQ(LogCount("Hitting this car YellowHatchback"), shots);
    Entity* wreck = E().Find("CarWreck");
    ASSERT_NE(wreck, nullptr) << "the wreck takes the car's place";
    EXPECT_LT(glm::length(wreck->transform().position() - Vec3(0, 0.2f, 10)), 1e-3f);
    EXPECT_FALSE(smoke->liveSelf());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);

    // The wreck burns, then its fire goes out and its smoke clears within half a minute;
    // the wreck itself stays where it is, solid.
    const engine::Ref<Entity> wreckRef(wreck);
    // Looks the effect up afresh on each call, because the wreck or its effect may be destroyed
    // meanwhile. Gone and switched off both read as not burning.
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
    // Without this the two checks above would also pass if the whole wreck had vanished.
    ASSERT_TRUE(wreckRef);
    EXPECT_NE(wreckRef->Get<engine::BoxShape>(), nullptr);
}

// Level 6's lot parks a copy of the full car template: the copy is for show. Nobody can get
// in, and standing on the delivery point it fills no bar and counts nothing.
TEST_F(game_CarTemplates, LevelSixParkedCopiesAreForShowOnly) {
    game::UserPrefs::selectedLevel = 6;
    engine::Entity* point = DeliveryPoint({30, 0, 0});
    auto* lot = point->Add<game::SetCarsinParking>();
    // The same template fills all four places, so whichever entry the lot picks, the copy is a
    // BlueSedan.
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
    // The callback returns true to go on and false to stop, so the search ends at the first live
    // BlueSedan without a parent.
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

    // The player stands 3 from the car's origin, inside the 3.5 radius of a traffic template's
    // entry sensor, so a sensor left on the copy would have a chance to react.
    Player({30, 0, 3});  // walks up to it
    Seconds(4.f);
    EXPECT_EQ(Manager()->playerVehicle.Get(), nullptr) << "no enter button beside a parked copy";
    EXPECT_FLOAT_EQ(Fill()->fill, 0.f);
    EXPECT_FALSE(Fill()->entity().liveSelf());
    // With the 4 seconds before it this makes 13, longer than the 9.1 the first delivery was
    // given, so a second copy would have had time to be counted.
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
    // The test keeps its own refs, taken while the parts are still attached, so later checks do
    // not depend on what the component does with its list.
    std::vector<engine::Ref<Entity>> parts = destroy->DetachableObjects;

    auto* bomb = E().CreateObject("Bomb")->Add<character::Explosion>();
    bomb->transform().SetPosition({2, 0, 20});
    bomb->radius = 6;
    bomb->Explode();
    // The explosion must switch the component on within the call. The flames and the loose parts
    // are checked only after a frame.
    EXPECT_TRUE(destroy->enabled());
    Frames(1);
    EXPECT_TRUE(destroy->fire->liveSelf());
    EXPECT_TRUE(destroy->Explosion->liveSelf());
    for (const auto& p : parts) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->transform().Parent(), nullptr) << p->name << " flies off";
        EXPECT_NE(p->Get<engine::Body>(), nullptr);
    }
    // The two waits bracket the six seconds: 1 + 348 frames is about 5.8 s with the car still on,
    // and 18 more make 367, about 6.1 s, with it off.
    Seconds(5.8f);
    EXPECT_TRUE(car->liveSelf());
    Seconds(0.3f);
    EXPECT_FALSE(car->liveSelf());
    // A ref turns false once its object is destroyed, so this asks for the parts to be gone, not
    // just switched off.
    for (const auto& p : parts) EXPECT_FALSE(p) << "parts go 4 s after the blow-up";
}

// A car's final blast is its own explosion (radius and force set in its template): it kills
// a pedestrian beside it, blows up the traffic cars and the police car around it, and the
// chain stays bounded, each car blowing up once (two cars in reach of each other would
// otherwise blow each other up without end).
TEST_F(game_CarTemplates, ACarsFinalBlastReachesThePeopleAndCarsAroundIt) {
    game::InstallGameHooks();
    for (const TrafficCase& c : kTraffic) {
        Entity* t = Load(c.path);
        ASSERT_NE(t, nullptr);
        auto* blast = t->Get<character::Explosion>();
        ASSERT_NE(blast, nullptr) << c.path << ": its blast is in the template";
        // The cars below stand 4 apart, so a radius of 4 or less could break the chain.
        EXPECT_GT(blast->radius, 4.f) << c.path;
        EXPECT_GT(blast->impactForce, 0.f) << c.path;
    }
    Entity* first = Place("Cars/BlueSedan", {0, 0.5f, 10});
    Entity* second = Place("Cars/SUV", {4, 0.5f, 10});     // in reach of the first
    Entity* third = Place("Cars/GreyHatchback", {8, 0.5f, 10});  // only in reach of the second
    Entity* police = Place("Cars/PoliceCar", {-3.5f, 0.2f, 10});
    Entity* walker = Place("Characters/Pedestrians/Innocent", {0, 0, 13});
    Entity* farWalker = Place("Characters/Pedestrians/Innocent", {0, 0, 40});
    ASSERT_TRUE(first && second && third && police && walker && farWalker);
    Frames(2);
    // Drops what loading and starting logged, so the error count at the end covers the blast
    // alone.
    engine::Log::Clear();

    // No frame runs before the wrecks are counted, so the whole chain from first to second to
    // third must finish inside this one call.
    first->Get<game::CarDamage>()->ImmediateBlast();
    for (Entity* car : {first, second, third}) EXPECT_FALSE(car->liveSelf()) << car->name << " blown up";
    int wrecks = 0;
    E().ForEachObject([&](Entity& o) {
        if (o.name == "CarWreck" && o.IsLive()) ++wrecks;
        return true;
    });
    EXPECT_EQ(wrecks, 3) << "one wreck a car: each blows up once";
    EXPECT_FALSE(walker->liveSelf()) << "the pedestrian beside the car dies";
    EXPECT_TRUE(farWalker->liveSelf());
    auto* destroy = police->Get<game::CarDestroy>();
    EXPECT_TRUE(destroy->enabled()) << "the police car blows up";
    Frames(1);
    EXPECT_TRUE(destroy->fire->liveSelf());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

// A police car switched off after its blow-up and taken back by its spawner (switched on
// again) comes back whole: no flames, every part in its place; and it can blow up again.
TEST_F(game_CarTemplates, APoliceCarTakenBackAfterItsBlastComesBackWhole) {
    game::InstallGameHooks();
    Entity* police = Place("Cars/PoliceCar", {0, 0.2f, 20});
    ASSERT_NE(police, nullptr);
    Frames(1);
    auto* destroy = police->Get<game::CarDestroy>();
    std::vector<std::string> partPaths;
    std::vector<Vec3> partPlaces;
    for (const auto& p : destroy->DetachableObjects) {
        std::string path;
        // Builds the part's path by putting each parent's name in front, stopping below the car: a
        // part B under A gives "A/B". Find takes the same form later, when the original objects
        // may be gone.
        for (const Entity* o = p.Get(); o && o != police; o = o->transform().Parent())
            path = o->name + (path.empty() ? "" : "/" + path);
        partPaths.push_back(path);
        partPlaces.push_back(p->transform().localPosition());
    }
    // The second round shows that coming back leaves the car fit to blow up again, not just
    // looking whole.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first blast" : "after coming back");
        auto* bomb = E().CreateObject("Bomb")->Add<character::Explosion>();
        bomb->transform().SetPosition({2, 0, 20});
        bomb->radius = 6;
        bomb->Explode();
        Frames(1);
        ASSERT_TRUE(destroy->enabled());
        EXPECT_TRUE(destroy->fire->liveSelf());
        for (std::size_t i = 0; i < partPaths.size(); ++i) {
            // Either outcome will do: nothing at that path, or something there that is not live.
            const Entity* left = police->transform().Find(partPaths[i]);
            EXPECT_TRUE(!left || !left->IsLive()) << partPaths[i] << " flew off";
        }
        Seconds(6.1f);
        ASSERT_FALSE(police->liveSelf());

        police->transform().SetPosition({0, 0.2f, 20});
        police->SetLive(true);  // the spawner takes it back
        Frames(1);
        EXPECT_FALSE(destroy->enabled()) << "waits for the next explosion";
        EXPECT_FALSE(destroy->fire->liveSelf());
        EXPECT_FALSE(destroy->Explosion->liveSelf());
        for (std::size_t i = 0; i < partPaths.size(); ++i) {
            Entity* part = police->transform().Find(partPaths[i]);
            ASSERT_NE(part, nullptr) << partPaths[i] << " back in its place";
            EXPECT_TRUE(part->IsLive()) << partPaths[i];
            EXPECT_LT(glm::length(part->transform().localPosition() - partPlaces[i]), 1e-4f) << partPaths[i];
            // Flying parts carry a Body of their own. A part back in its place must have lost it,
            // or it would move apart from the car.
            EXPECT_EQ(part->Get<engine::Body>(), nullptr) << partPaths[i];
        }
        // Longer than the six-second delay, so a timer surviving from the blast would switch the
        // car off within this wait.
        Seconds(7.f);
        EXPECT_TRUE(police->liveSelf()) << "no switch-off left over from the blast";
        engine::Destroy(&bomb->entity());
    }
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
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
    // No frame has run since the copy was made, so the sensor must already name its bike, and it
    // must be the copy's root rather than the template.
    EXPECT_EQ(sensor->bike.Get(), bike);
    EXPECT_FALSE(engine::Log::Contains("Assign player trigger to"));
}

}  // namespace
}  // namespace cartest
