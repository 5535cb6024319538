// The sea drowns the hero, and only him: on foot, or in the car or on the bike he is in,
// never through his vehicle while he is out of it, another car, or a sensor reaching into
// the water.
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/city/SeaWater.h"
#include "game/gameplay/GameplayManager.h"
#include "packages/character/CharacterHealth.h"

using engine::Entity;
using game::GameplayManager;

namespace {

enum class What { Hero, HerosHand, Car, CarSensor, Bike, OtherCar };

struct SeaCase {
    const char* name;
    int mode;  // 0 on foot, 1 on the bike, 2 in the car
    What enters;
    bool drowns;
    friend void PrintTo(const SeaCase& c, std::ostream* os) { *os << c.name; }
};

class Sea : public ::testing::TestWithParam<SeaCase> {
protected:
    void SetUp() override {
        engine::Log::Clear();
        savedMode_ = GameplayManager::mode;
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        // The mission controller only names the hero and his vehicles here.
        Entity* m = engine_->CreateObject("GameplayManager");
        m->SetLive(false);
        manager = m->Add<GameplayManager>();
        hero = engine_->CreateObject("Hero");
        health = hero->Add<character::CharacterHealth>();
        hand = engine_->CreateObject("Hand", hero);
        car = engine_->CreateObject("Car");
        sensor = engine_->CreateObject("EntrySensor", car);
        bike = engine_->CreateObject("Bike");
        other = engine_->CreateObject("TrafficCar");
        manager->player = hero;
        manager->playerVehicle = car;
        manager->playerBike = bike;
        sea = engine_->CreateObject("Sea")->Add<game::SeaWater>();
        sea->manager = manager;
    }
    void TearDown() override {
        engine_.reset();
        GameplayManager::mode = savedMode_;
    }
    engine::Collider& ColliderOf(What w) {
        Entity* o = w == What::Hero        ? hero
                    : w == What::HerosHand ? hand
                    : w == What::Car       ? car
                    : w == What::CarSensor ? sensor
                    : w == What::Bike      ? bike
                                           : other;
        auto* box = o->Add<engine::BoxShape>();
        box->isTrigger = w == What::CarSensor;
        return *box;
    }

    std::unique_ptr<engine::Engine> engine_;
    GameplayManager* manager = nullptr;
    Entity *hero = nullptr, *hand = nullptr, *car = nullptr, *sensor = nullptr, *bike = nullptr, *other = nullptr;
    character::CharacterHealth* health = nullptr;
    game::SeaWater* sea = nullptr;
    int savedMode_ = 0;
};

TEST_P(Sea, DrownsOnlyTheHeroAndWhatCarriesHim) {
    const SeaCase& c = GetParam();
    GameplayManager::mode = c.mode;
    sea->OnZoneEnter(ColliderOf(c.enters));
    EXPECT_EQ(!health->IsAlive(), c.drowns);
    EXPECT_EQ(sea->Drowned(), c.drowns ? 1 : 0);
    // The hero himself always drowns, and only once however often he touches the water.
    engine::Collider& himself = ColliderOf(What::Hero);
    sea->OnZoneEnter(himself);
    sea->OnZoneEnter(himself);
    EXPECT_EQ(sea->Drowned(), 1);
    EXPECT_EQ(health->DeathCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sea,
    ::testing::Values(SeaCase{"HeroOnFoot", 0, What::Hero, true}, SeaCase{"APartOfTheHero", 0, What::HerosHand, true},
                      SeaCase{"HisCarWhileHeDrives", 2, What::Car, true}, SeaCase{"HisBikeWhileHeRides", 1, What::Bike, true},
                      SeaCase{"HisCarWhileHeIsOnFoot", 0, What::Car, false},
                      SeaCase{"HisCarWhileHeRidesTheBike", 1, What::Car, false}, SeaCase{"AnotherCar", 2, What::OtherCar, false},
                      SeaCase{"TheSensorOfTheCarHeDrives", 2, What::CarSensor, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
