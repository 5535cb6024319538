// The game's layer rules: a sensor riding on a car or bike never pairs with the city it
// drives through, while it still meets the player and the delivery points, and every
// other collider keeps the engine's trigger promise.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "game/Layers.h"

namespace {

using engine::Entity;
using engine::Vec3;

struct Enters : engine::Component {
    static inline std::vector<std::string>* log = nullptr;
    void OnZoneEnter(engine::Collider& other) override {
        if (log) log->push_back(entity().name + ">" + other.entity().name);
    }
};

enum class Other { CitySolid, CityTrigger, PlainSolid, PlainTrigger, MovingBody };
struct Case {
    const char* what;
    int sensorLayer;  // of a trigger riding on a moving body
    Other other;
    bool reported;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class LayerRules : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        game::layers::InstallLayerRules();
        Enters::log = &events;
    }
    void TearDown() override {
        engine_.reset();
        Enters::log = nullptr;
    }
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> events;
};

// A car (a body without gravity, its sensor a child) sits inside the other collider from
// the first step on.
TEST_P(LayerRules, ARideAlongSensorMeetsWhatTheRulesAllow) {
    engine::Engine& e = *engine_;
    const Case& c = GetParam();
    Entity* other = e.CreateObject("other");
    other->transform().SetPosition(Vec3(0, 0, 0));
    if (c.other == Other::CitySolid || c.other == Other::CityTrigger) other->layer = game::layers::kCity;
    auto* box = other->Add<engine::BoxShape>();
    box->size = Vec3(4);
    box->isTrigger = c.other == Other::CityTrigger || c.other == Other::PlainTrigger;
    if (c.other == Other::MovingBody) other->Add<engine::Body>()->useGravity = false;

    Entity* car = e.CreateObject("car");
    car->transform().SetPosition(Vec3(0, 0.5f, 10));
    car->Add<engine::Body>()->useGravity = false;
    car->Add<engine::BoxShape>()->size = Vec3(0.5f);
    Entity* sensor = e.CreateObject("sensor", car);
    sensor->layer = c.sensorLayer;
    auto* trigger = sensor->Add<engine::SphereShape>();
    trigger->isTrigger = true;
    trigger->radius = 1;
    sensor->Add<Enters>();
    // Far apart first, then driven into the other collider by hand.
    e.Step(e.FixedDeltaTime());
    car->transform().SetPosition(Vec3(0, 0.5f, 0.5f));
    for (int i = 0; i < 3; ++i) e.Step(e.FixedDeltaTime());

    const bool sensorEntered = std::find(events.begin(), events.end(), "sensor>other") != events.end();
    EXPECT_EQ(sensorEntered, c.reported) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerRules,
    ::testing::Values(Case{"a ride-along sensor passes the city's solids", game::layers::kRideAlongSensor, Other::CitySolid, false},
                      Case{"a ride-along sensor meets a trigger on the city layer", game::layers::kRideAlongSensor, Other::CityTrigger, false},
                      Case{"a ride-along sensor meets the player's body", game::layers::kRideAlongSensor, Other::MovingBody, true},
                      Case{"a ride-along sensor meets a delivery point", game::layers::kRideAlongSensor, Other::PlainTrigger, true},
                      Case{"a ride-along sensor meets a solid outside the city", game::layers::kRideAlongSensor, Other::PlainSolid, true},
                      Case{"any other trigger on a body meets the city", 0, Other::CitySolid, true},
                      Case{"any other trigger on a body meets a solid", 0, Other::PlainSolid, true}),
    [](const auto& info) { return std::to_string(info.index); });

// The sensors the game's vehicles carry are on the ride-along layer, as their templates
// make them (a car's entry sensor, the bike's mounting zone).
TEST(RideAlongContent, EveryVehicleSensorIsOnTheRideAlongLayer) {
    engine::Engine e(engine::EngineConfig{});
    for (const char* path : {"Cars/BlueSedan", "Cars/GreyHatchback", "Cars/SUV", "Cars/YellowHatchback", "Cars/Motorbike"}) {
        engine::Entity* t = e.LoadTemplate(path);
        ASSERT_NE(t, nullptr) << path << ": " << e.LastLoadError();
        int sensors = 0;
        std::function<void(engine::Entity&)> walk = [&](engine::Entity& o) {
            for (const auto& c : o.Components())
                if (auto* col = dynamic_cast<engine::Collider*>(c.get()); col && col->isTrigger) {
                    ++sensors;
                    EXPECT_EQ(o.layer, game::layers::kRideAlongSensor) << path << " " << o.Path();
                }
            for (engine::Entity* child : o.transform().Children()) walk(*child);
        };
        walk(*t);
        EXPECT_GT(sensors, 0) << path;
    }
}

}  // namespace
