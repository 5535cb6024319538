#pragma once
// A headless engine with physics and a flat ground, and a plain four-wheeled car built in
// code, for the car, bike and traffic tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace vehicletest {

struct TestCar {
    engine::Entity* root = nullptr;
    engine::Body* body = nullptr;
    engine::BoxShape* box = nullptr;
    vehicle::VehicleController* controller = nullptr;
    vehicle::SuspensionWheel* wheels[4] = {};  // front left, front right, rear left, rear right
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override { engine_.reset(); }

    engine::Engine& E() { return *engine_; }
    // Seconds of game time at 60 frames a second.
    void Run(float seconds) { engine_->RunFrames(static_cast<int>(std::lround(seconds * 60.f))); }

    // A flat static floor, top at y = 0, `half` metres each way from the origin.
    engine::Entity* Ground(float half = 500.f) {
        engine::Entity* g = E().CreateObject("Ground");
        g->transform().SetPosition({0, -0.5f, 0});
        auto* box = g->Add<engine::BoxShape>();
        box->size = {half * 2, 1, half * 2};
        box->friction = 0.8f;
        return g;
    }

    // A 1200 kg car with its centre of mass 0.47 m above the ground it stands on.
    TestCar Car(engine::Vec3 position = {0, 0.5f, 0}, float yawDegrees = 0, bool controllerEnabled = true) {
        TestCar car;
        car.root = E().CreateObject("Car");
        car.root->transform().SetPositionAndRotation(position, engine::QuatFromEuler({0, yawDegrees, 0}));
        car.body = car.root->Add<engine::Body>();
        car.body->mass = 1200;
        car.body->angularDrag = 0.1f;
        car.box = car.root->Add<engine::BoxShape>();
        car.box->size = {1.8f, 1.1f, 4.3f};
        car.box->center = {0, 0.45f, 0};
        const engine::Vec3 spots[4] = {{-0.8f, 0.05f, 1.35f}, {0.8f, 0.05f, 1.35f}, {-0.8f, 0.05f, -1.35f}, {0.8f, 0.05f, -1.35f}};
        const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (int i = 0; i < 4; ++i) {
            engine::Entity* w = E().CreateObject(names[i], car.root);
            w->transform().SetLocalPosition(spots[i]);
            car.wheels[i] = w->Add<vehicle::SuspensionWheel>();
        }
        car.controller = car.root->Add<vehicle::VehicleController>();
        car.controller->SetEnabled(controllerEnabled);
        return car;
    }

    static float Yaw(const engine::Entity* o) {
        const engine::Vec3 f = o->transform().forward();
        return std::atan2(f.x, f.z) * 57.29578f;  // degrees, positive to the right
    }
    static float Forward(const TestCar& car) { return glm::dot(car.body->velocity(), car.root->transform().forward()); }

    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace vehicletest
