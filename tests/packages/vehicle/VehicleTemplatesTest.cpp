// The five car templates: each stands on its wheels, drives under the player's
// controller, shows its wheels turning and steering and its brake and reverse lights.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/physics/Body.h"
#include "engine/render/MeshDrawer.h"
#include "packages/traffic/AntiRollBar.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficWheel.h"
#include "packages/vehicle/TyreEffects.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/VehicleLights.h"

namespace vehicletest {
namespace {

using engine::Vec3;

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

const char* const kCars[] = {"Vehicles/BlueSedan", "Vehicles/YellowHatchback", "Vehicles/SUV", "Vehicles/GreyHatchback",
                             "Vehicles/PoliceCar"};

class CarTemplates : public PhysicsTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Ground();
    }
    engine::Entity* Spawn() {
        engine::Entity* tmpl = E().LoadTemplate(GetParam());
        EXPECT_NE(tmpl, nullptr) << E().LastLoadError();
        if (!tmpl) return nullptr;
        return E().Copy(tmpl, Vec3(0, 0.6f, 0), engine::Quat(1, 0, 0, 0));
    }
    static engine::Entity* Child(engine::Entity* root, const char* path) { return root->transform().Find(path); }
    // Takes the car as the game does for the player: its traffic driver off, the player's
    // controller on.
    static vehicle::VehicleController* TakeAsThePlayer(engine::Entity* car) {
        car->Get<traffic::TrafficCar>()->playerControlled = true;
        car->Get<traffic::TrafficAI>()->SetEnabled(false);
        auto* ctl = car->Get<vehicle::VehicleController>();
        ctl->SetEnabled(true);
        return ctl;
    }
};

TEST_P(CarTemplates, LoadsWithTheTrafficAndPlayerComponents) {
    engine::Entity* car = Spawn();
    ASSERT_NE(car, nullptr);
    EXPECT_NE(car->Get<engine::Body>(), nullptr);
    EXPECT_NE(car->Get<engine::BoxShape>(), nullptr);
    EXPECT_NE(car->Get<traffic::TrafficCar>(), nullptr);
    EXPECT_NE(car->Get<traffic::TrafficAI>(), nullptr);
    EXPECT_EQ(car->GetAll<traffic::AntiRollBar>().size(), 2u);
    EXPECT_EQ(car->FindAllInChildren<traffic::TrafficWheel>().size(), 4u);
    EXPECT_EQ(car->FindAllInChildren<vehicle::SuspensionWheel>().size(), 4u);
    // The player's side starts switched off: the game switches it on when the player takes the car.
    EXPECT_FALSE(car->Get<vehicle::VehicleController>()->enabled());
    EXPECT_FALSE(car->Get<vehicle::VehicleAudio>()->enabled());
    EXPECT_FALSE(car->Get<vehicle::TyreEffects>()->enabled());
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

// Letting go of the throttle slows the car as engine braking and rolling resistance do: from
// 30 km/h every car has stopped within 15 m (not coasting on for tens of metres), and stays.
TEST_P(CarTemplates, AReleasedThrottleStopsFrom30KmhWithin15Metres) {
    engine::Entity* car = Spawn();
    ASSERT_NE(car, nullptr);
    auto* ctl = TakeAsThePlayer(car);
    Run(1.f);
    ctl->throttle = 1;
    for (int i = 0; i < 600 && ctl->speed() < 30.f / 3.6f; ++i) E().RunFrames(1);
    ASSERT_GE(ctl->speed(), 30.f / 3.6f) << "never reached 30 km/h";
    ctl->throttle = 0;
    const Vec3 released = car->transform().position();
    float stoppedAfter = -1;
    for (int i = 0; i < 600 && stoppedAfter < 0; ++i) {
        E().RunFrames(1);
        if (std::abs(ctl->speed()) < 0.05f) stoppedAfter = static_cast<float>(i + 1) / 60.f;
    }
    ASSERT_GE(stoppedAfter, 0.f) << "still rolling after 10 s";
    const float rolled = glm::length(Flat(car->transform().position() - released));
    EXPECT_LT(rolled, 15.f) << GetParam() << " rolled " << rolled << " m in " << stoppedAfter << " s";
    EXPECT_GT(rolled, 5.f) << GetParam() << ": stops like a brake, not a released throttle";
    Run(2.f);
    EXPECT_LT(glm::length(Flat(car->transform().position() - released)), rolled + 0.2f) << "crept on afterwards";
}

TEST_P(CarTemplates, StandsOnItsWheelsAndDrivesWhenThePlayerTakesIt) {
    engine::Entity* car = Spawn();
    ASSERT_NE(car, nullptr);
    // No traffic here: take it as the game does.
    auto* ctl = TakeAsThePlayer(car);
    Run(2);
    for (auto* w : car->FindAllInChildren<vehicle::SuspensionWheel>()) EXPECT_TRUE(w->isGrounded());
    EXPECT_GT(car->transform().up().y, 0.999f);
    // The body's lowest point clears the ground.
    const auto* box = car->Get<engine::BoxShape>();
    EXPECT_GT(box->bounds().min().y, 0.15f);

    ctl->throttle = 1;
    Run(3);
    EXPECT_GT(ctl->speed(), 8);
    EXPECT_GT(car->transform().position().z, 10);
    EXPECT_NEAR(car->transform().position().x, 0, 0.5f);
}

TEST_P(CarTemplates, WheelModelsSpinWithTheRoadAndFrontOnesSteer) {
    engine::Entity* car = Spawn();
    ASSERT_NE(car, nullptr);
    auto* ctl = TakeAsThePlayer(car);
    Run(1);
    engine::Entity* fl = Child(car, "WheelFL/WheelModel");
    engine::Entity* rl = Child(car, "WheelRL/WheelModel");
    ASSERT_TRUE(fl && rl);
    const engine::Quat before = rl->transform().rotation();
    ctl->throttle = 0.5f;
    ctl->steering = 1;
    Run(0.5f);
    // The rear wheel turned about its axle; the front one is also turned to the right.
    EXPECT_LT(std::abs(glm::dot(before, rl->transform().rotation())), 0.999f);
    const Vec3 frontAxle = fl->transform().rotation() * Vec3(1, 0, 0);
    const Vec3 bodyRight = car->transform().right();
    const Vec3 bodyFwd = car->transform().forward();
    EXPECT_LT(glm::dot(frontAxle, bodyFwd), -0.2f);  // the axle's right end swung back: steered right
    EXPECT_GT(glm::dot(frontAxle, bodyRight), 0.7f);
    // The model sits where the wheel is: on the ground, at the wheel's radius.
    auto* wc = Child(car, "WheelFL")->Get<vehicle::SuspensionWheel>();
    EXPECT_NEAR(fl->transform().position().y, wc->radius, 0.06f);
}

TEST_P(CarTemplates, BrakeAndReverseLightsGlowWhenBrakingAndReversing) {
    engine::Entity* car = Spawn();
    ASSERT_NE(car, nullptr);
    auto* ctl = TakeAsThePlayer(car);
    auto glow = [&](const char* path) {
        auto* mr = Child(car, path)->FindInChildren<engine::MeshDrawer>();
        return mr->emissive.r + mr->emissive.g + mr->emissive.b;
    };
    Run(1);
    ctl->throttle = 1;
    Run(2);
    EXPECT_LT(glow("BrakeLights"), 0.5f);
    EXPECT_LT(glow("ReverseLights"), 0.1f);
    ctl->throttle = 0;
    ctl->handbrake = 1;
    Run(0.2f);
    EXPECT_GT(glow("BrakeLights"), 0.9f);
    Run(3);
    ctl->handbrake = 0;
    ctl->throttle = -1;
    Run(1);
    EXPECT_TRUE(ctl->isReversing());
    EXPECT_GT(glow("ReverseLights"), 1.5f);
}

INSTANTIATE_TEST_SUITE_P(vehicle, CarTemplates, ::testing::ValuesIn(kCars), [](const auto& info) {
    std::string n = info.param;
    return n.substr(n.find('/') + 1);
});

}  // namespace
}  // namespace vehicletest
