#pragma once
// A headless engine with physics and small car fixtures: a traffic car built like the
// vehicle templates (traffic package, car-physics package, body, box, four wheels, an entry
// sensor), a player collider, delivery points and the mission controller's plain fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/CarDamage.h"
#include "game/vehicles/CarEventListener.h"
#include "game/vehicles/PlayerSensor.h"
#include "packages/traffic/AntiRollBar.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"
#include "packages/traffic/TrafficWheel.h"
#include "packages/vehicle/TyreEffects.h"
#include "packages/vehicle/VehicleAudio.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace cartest {

struct TestCar {
    engine::Entity* object = nullptr;
    game::CarEventListener* listener = nullptr;
    game::PlayerSensor* sensor = nullptr;
    engine::Body* body = nullptr;
    engine::BoxShape* box = nullptr;
    traffic::TrafficCar* traffic = nullptr;
    std::vector<traffic::TrafficWheel*> wheels;
};

class CarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the preferences are static, so both are reset: lines left by an earlier test
        // would spoil LogCount, and a leftover selectedLevel would change how a delivery ends.
        engine::Log::Clear();
        game::UserPrefs::ResetToStartValues();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override {
        engine_.reset();
        game::UserPrefs::ResetToStartValues();
    }

    engine::Engine& E() { return *engine_; }
    void Frames(int n) { engine_->RunFrames(n); }
    // Counts 60 frames to a second; adding 0.5 rounds to the nearest frame, so 2.9 s gives 174
    // frames even if the float product lands just under it.
    void Seconds(float s) { engine_->RunFrames(static_cast<int>(s * 60.f + 0.5f)); }

    // The mission controller with plain fields only: it sits under an inactive holder, so
    // none of its own handlers run, and gets a delivery image.
    game::GameplayManager* Manager() {
        if (manager_) return manager_;
        engine::Entity* holder = E().CreateObject("ManagerHolder");
        holder->SetLive(false);
        manager_ = E().CreateObject("GameplayManager", holder)->Add<game::GameplayManager>();
        engine::Entity* fill = E().CreateObject("FillImage");
        fillImage_ = fill->Add<engine::UiImage>();
        fillImage_->fill = 0.f;
        fill->SetLive(false);
        manager_->fill_img = fillImage_;
        return manager_;
    }
    engine::UiImage* Fill() {
        Manager();
        return fillImage_;
    }

    // A traffic car at `position`: kinematic (it stays where the test puts it), with the
    // car-physics components authored off, as the templates have them.
    TestCar Car(const std::string& name, engine::Vec3 position, engine::Entity* parent = nullptr) {
        TestCar c;
        c.object = E().CreateObject(name, parent);
        c.object->SetLive(false);
        c.object->tag = "TrafficCar";
        c.object->transform().SetPosition(position);
        c.body = c.object->Add<engine::Body>();
        c.body->mass = 1250;
        c.body->isKinematic = true;
        c.body->useGravity = false;
        c.box = c.object->Add<engine::BoxShape>();
        c.box->size = {1.8f, 1.14f, 4.5f};
        c.box->center = {0, 0.38f, 0};
        c.traffic = c.object->Add<traffic::TrafficCar>();
        c.traffic->engineTorque = 1500;
        c.traffic->maxAcceleration = 3;
        c.object->Add<traffic::TrafficNavigation>();
        c.object->Add<traffic::TrafficAI>();
        c.object->Add<traffic::AntiRollBar>();
        c.object->Add<traffic::AntiRollBar>();
        c.object->Add<vehicle::VehicleController>()->SetEnabled(false);
        c.object->Add<vehicle::VehicleAudio>()->SetEnabled(false);
        c.object->Add<vehicle::TyreEffects>()->SetEnabled(false);
        const engine::Vec3 wheelAt[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
        for (const engine::Vec3& p : wheelAt) {
            engine::Entity* w = E().CreateObject("Wheel", c.object);
            w->transform().SetLocalPosition(p);
            w->transform().SetLocalEulerAngles({0, 20, 0});
            w->Add<vehicle::SuspensionWheel>()->SetEnabled(false);
            c.wheels.push_back(w->Add<traffic::TrafficWheel>());
        }
        engine::Entity* s = E().CreateObject("EntrySensor", c.object);
        auto* volume = s->Add<engine::SphereShape>();
        volume->isTrigger = true;
        volume->radius = 3.5f;
        c.sensor = s->Add<game::PlayerSensor>();
        c.listener = c.object->Add<game::CarEventListener>();
        c.listener->sensor = c.sensor;
        for (traffic::TrafficWheel* w : c.wheels) c.listener->TrafficWheels.emplace_back(w);
        c.object->SetLive(true);
        return c;
    }

    // The player character's collider, with its event handler naming the mission controller.
    engine::Entity* Player(engine::Vec3 position) {
        engine::Entity* p = E().CreateObject("Player");
        p->tag = "Player";
        p->transform().SetPosition(position);
        p->Add<engine::BoxShape>()->size = {0.6f, 1.8f, 0.6f};
        auto* rb = p->Add<engine::Body>();
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* handler = p->Add<game::PlayerEventHandler>();
        handler->SetEnabled(false);  // its own reactions are not under test here
        handler->manager = Manager();
        return p;
    }

    // A delivery point: a static trigger volume tagged "CarPoint".
    engine::Entity* DeliveryPoint(engine::Vec3 position) {
        engine::Entity* p = E().CreateObject("DeliveryPoint");
        p->tag = "CarPoint";
        p->transform().SetPosition(position);
        auto* box = p->Add<engine::BoxShape>();
        box->isTrigger = true;
        box->size = {10, 4, 12};
        return p;
    }

    static int LogCount(const std::string& text) {
        // Compares the whole line, so a longer message that merely contains the text is not
        // counted.
        const auto& lines = engine::Log::Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const engine::LogLine& l) { return l.text == text; }));
    }

    std::unique_ptr<engine::Engine> engine_;
    // Not owned: both point into engine_ and stay null until Manager() is first called.
    game::GameplayManager* manager_ = nullptr;
    engine::UiImage* fillImage_ = nullptr;
};

}  // namespace cartest
