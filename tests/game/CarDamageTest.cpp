// Car damage through the character package's shots and explosions: the health draw, the
// effects by health, the wreck, the police car's blow-up and the delayed blow-up with sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "CarFixture.h"
#include "engine/core/Random.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleEffect.h"
#include "game/GameHooks.h"
#include "game/vehicles/CarBlast.h"
#include "game/vehicles/CarDamage.h"
#include "game/vehicles/CarDestroy.h"
#include "game/vehicles/CarLights.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/Explosion.h"
#include "packages/character/ShootableWeapon.h"
#include "engine/render/Camera.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficNavigation.h"

namespace cartest {
namespace {

using engine::Vec3;

// Gives each test a gun that hits what stands before it, cars with every optional damage part, and
// bombs. Shots and explosions reach a car through the installed hooks, which choose by the
// object's tag what happens to it. A destroyed car is switched off and a copy of the shared wreck
// model takes its place, which Wrecks then finds by tag.
class game_CarDamage : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        game::InstallCarHooks();
        game::InstallCarHooks();  // once per process, however often it is called
        // A gun on a post at the origin, looking along +Z.
        engine::Entity* shooter = E().CreateObject("Shooter");
        // The gun is a child of the shooter, so a test aims it by moving and turning the parent.
        gun = E().CreateObject("Gun", shooter)->Add<character::ShootableWeapon>();
        gun->owner = shooter;
        // With no spread each shot goes straight along the gun's axis, so the shot counts below
        // are not blurred by misses.
        gun->spread = 0;
        gun->fireRange = 50;
        // Cars do not lose this amount: the tests below expect a drawn 2 to 4 per shot instead.
        gun->damageAmount = 10;
        gun->showTracer = false;
    }
    // A car 10 m in front of the gun, with its three effects (inactive) and a wreck.
    struct Damaged {
        engine::Entity* object;
        game::CarDamage* damage;
        engine::Entity *smoke, *spark, *fire;
    };
    // Nothing is drawn yet: health is still at its default until the first frame, so callers step
    // once before they set or read it.
    Damaged Target(const std::string& tag = "TrafficCar", Vec3 at = {0, 0, 10}) {
        Damaged d{};
        d.object = E().CreateObject("Target");
        d.object->tag = tag;
        d.object->transform().SetPosition(at);
        // The odd heading lets a test tell a wreck that copies the car's rotation from one left
        // unturned.
        d.object->transform().SetEulerAngles({0, 30, 0});
        d.object->Add<engine::BoxShape>()->size = {1.8f, 1.2f, 4.5f};
        auto* rb = d.object->Add<engine::Body>();
        // A kinematic body stays where it is, so repeated shots and explosions cannot push the car
        // out of the line of fire.
        rb->isKinematic = true;
        rb->useGravity = false;
        d.damage = d.object->Add<game::CarDamage>();
        // Pointers to the struct's own members let one loop create and store all three effects.
        engine::Entity** effects[3] = {&d.smoke, &d.spark, &d.fire};
        const char* names[3] = {"Smoke", "Spark", "Fire"};
        for (int i = 0; i < 3; ++i) {
            *effects[i] = E().CreateObject(names[i], d.object);
            (*effects[i])->SetLive(false);
        }
        d.damage->smoke = d.smoke;
        d.damage->spark = d.spark;
        d.damage->fire = d.fire;
        d.damage->DestroyedModel = Wreck();
        return d;
    }
    // Made on first use and then shared by all targets. It stands far from the gun and the cars,
    // and its tag is what makes the copies recognisable.
    engine::Entity* Wreck() {
        if (!wreck_) {
            wreck_ = E().CreateObject("Wreck");
            wreck_->tag = "Wreck";
            wreck_->transform().SetPosition({-500, 0, -500});
        }
        return wreck_;
    }
    std::vector<engine::Entity*> Wrecks() {
        std::vector<engine::Entity*> out;
        E().ForEachObject([&](engine::Entity& o) {
            // Copies keep the model's tag, so the model itself has to be left out by address.
            // Returning true continues the walk over the objects.
            if (o.tag == "Wreck" && &o != wreck_) out.push_back(&o);
            return true;
        });
        return out;
    }
    // Placing a bomb does nothing by itself; the caller sets it off with Explode. The 6 m radius
    // easily covers cars 2 to 3 m away.
    character::Explosion* Bomb(Vec3 at) {
        auto* x = E().CreateObject("Bomb")->Add<character::Explosion>();
        x->transform().SetPosition(at);
        x->radius = 6;
        return x;
    }

    character::ShootableWeapon* gun = nullptr;
    engine::Entity* wreck_ = nullptr;
};

TEST_F(game_CarDamage, HealthIsDrawnFromFifteenToThirtyWhenTheCarStarts) {
    std::set<int> whole;
    for (int i = 0; i < 40; ++i) {
        auto* d = E().CreateObject("Car")->Add<game::CarDamage>();
        // The default of 10 lies outside the drawn range, so the checks after the frame cannot
        // pass without a draw.
        EXPECT_FLOAT_EQ(d->health, 10) << "before it starts";
        Frames(1);
        EXPECT_GE(d->health, 15);
        EXPECT_LE(d->health, 30);
        EXPECT_FLOAT_EQ(d->savedHealth(), d->health);
        whole.insert(static_cast<int>(d->health));
    }
    // Forty draws are sorted by whole number into the values 15 to 30; more than five different
    // ones rule out a constant or a nearly fixed value.
    EXPECT_GT(whole.size(), 5u) << "a draw, not a constant";
}

TEST_F(game_CarDamage, EveryDrawComesFromTheEnginesSeededSourceInOrder) {
    // A replay with the same seed must give every car the same health and every shot the
    // same damage: start-up draw, one draw per shot, the fresh draw when destroyed.
    for (std::uint64_t seed : {1ull, 42ull, 977ull}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seeding comes before the car is made, so its start-up draw is the first number taken
        // from the sequence.
        E().Rng().Seed(seed);
        // A second generator with the same seed predicts each value. It only stays in step if it
        // makes the same calls in the same order, so an extra draw anywhere in the car's code
        // would fail this test.
        engine::Random replay(seed);
        Damaged d = Target();
        Frames(1);
        ASSERT_FLOAT_EQ(d.damage->health, replay.Range(15.f, 30.f));
        for (int shot = 0; shot < 3; ++shot) {
            const float before = d.damage->health;
            d.damage->DecreaseHealth();
            // The whole-number range leaves out its upper end, so Range(2, 5) gives 2, 3 or 4,
            // while the health draws use the float version.
            EXPECT_FLOAT_EQ(before - d.damage->health, static_cast<float>(replay.Range(2, 5))) << "shot " << shot;
        }
        // Three shots take at most 12 and the car starts with at least 15, so it is still alive
        // here and this call is what destroys it.
        d.damage->ImmediateBlast();
        ASSERT_FALSE(d.object->liveSelf());
        EXPECT_FLOAT_EQ(d.damage->health, replay.Range(15.f, 30.f)) << "the fresh health after the wreck";
        E().Destroy(d.object);
        for (engine::Entity* w : Wrecks()) E().Destroy(w);
        Frames(1);
    }
}

TEST_F(game_CarDamage, EffectsComeOnStrictlyBelowTheirShareOfTheFullHealth) {
    struct Case {
        float health;  // of 20
        bool smoke, spark, fire, destroyed;
    };
    const Case cases[] = {
        {20, false, false, false, false},   {15, false, false, false, false},  // exactly 75 %: no smoke
        {14.99f, true, false, false, false}, {10, true, false, false, false},  // exactly 50 %
        {9.99f, true, true, false, false},   {5, true, true, false, false},    // exactly 25 %
        {4.99f, true, true, true, false},    {0.01f, true, true, true, false},
        {0, false, false, false, true},      {-2, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("health " + std::to_string(c.health));
        Damaged d = Target();
        // The start-up draw happens in this frame and would overwrite a health set earlier.
        Frames(1);
        // A full health of 20 puts the limits at 15, 10 and 5. The current health is set after it,
        // because setting the full health fills the car up as well.
        d.damage->SetFullHealth(20);
        d.damage->health = c.health;
        d.damage->ProceedForBlast();
        EXPECT_EQ(d.object->liveSelf(), !c.destroyed);
        // A destroyed car has already drawn new health and switched its effects off, so these
        // values only mean something while it lives.
        if (!c.destroyed) {
            EXPECT_EQ(d.smoke->liveSelf(), c.smoke);
            EXPECT_EQ(d.spark->liveSelf(), c.spark);
            EXPECT_EQ(d.fire->liveSelf(), c.fire);
            EXPECT_FLOAT_EQ(d.damage->health, c.health);
        }
        E().Destroy(d.object);
        Frames(1);
    }
}

TEST_F(game_CarDamage, ShotsTakeTwoToFourAndDestroyTheCarWithinTheirRange) {
    struct Case {
        float full;
        // The bounds are the full health divided by the largest and smallest damage, rounded up:
        // 15 / 4 gives 4 shots and 15 / 2 gives 8; 30 / 4 gives 8 and 30 / 2 gives 15.
        int earliest, latest;
    };
    const Case cases[] = {{15, 4, 8}, {30, 8, 15}};
    for (const Case& c : cases) {
        std::set<int> counts;
        for (int run = 0; run < 60; ++run) {
            SCOPED_TRACE("full " + std::to_string(c.full) + ", run " + std::to_string(run));
            Damaged d = Target();
            Frames(1);
            d.damage->SetFullHealth(c.full);
            int shots = 0;
            float before = d.damage->health;
            // The cap of 20 lies above the latest possible shot, 15, so a car that cannot be
            // destroyed fails the checks instead of looping forever.
            while (d.object->liveSelf() && shots < 20) {
                gun->FireOneShot();
                ++shots;
                // The destroying shot also draws fresh health, so the difference to the value
                // before would not be the damage.
                if (!d.object->liveSelf()) break;
                const float taken = before - d.damage->health;
                // Comparing floats exactly works here because whole numbers this small have no
                // rounding error.
                EXPECT_TRUE(taken == 2 || taken == 3 || taken == 4) << taken;
                before = d.damage->health;
            }
            EXPECT_GE(shots, c.earliest);
            EXPECT_LE(shots, c.latest);
            counts.insert(shots);
            EXPECT_EQ(LogCount("Hitting this car Target"), shots) << "one line per shot";
            // The count of lines is per run, so the log starts empty for the next car, which has
            // the same name.
            engine::Log::Clear();
            E().Destroy(d.object);
            for (engine::Entity* w : Wrecks()) E().Destroy(w);
            Frames(1);
        }
        EXPECT_GT(counts.size(), 1u) << "the damage is drawn";
    }
}

TEST_F(game_CarDamage, TheDestroyingShotLeavesAWreckAndParksTheCarAwayWithFreshHealth) {
    Damaged d = Target();
    Frames(1);
    d.damage->SetFullHealth(20);
    // With 1 left, the smallest damage of 2 is enough, so a single shot is certain to destroy the
    // car whatever is drawn.
    d.damage->health = 1;
    d.damage->ProceedForBlast();  // burning
    ASSERT_TRUE(d.fire->liveSelf());
    // Place and heading are noted before the shot, since the car itself is moved far away when it
    // is destroyed.
    const Vec3 where = d.object->transform().position();
    const engine::Quat heading = d.object->transform().rotation();
    gun->FireOneShot();

    EXPECT_FALSE(d.object->liveSelf());
    const std::vector<engine::Entity*> wrecks = Wrecks();
    ASSERT_EQ(wrecks.size(), 1u);
    EXPECT_LT(glm::length(wrecks[0]->transform().position() - where), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(wrecks[0]->transform().rotation(), heading)), 0.9999f);
    // The car is parked and switched off rather than deleted, so the object and its component can
    // still be read afterwards.
    EXPECT_EQ(d.object->transform().position(), Vec3(50000, 50000, 50000));
    EXPECT_FALSE(d.smoke->liveSelf());
    EXPECT_FALSE(d.spark->liveSelf());
    EXPECT_FALSE(d.fire->liveSelf());
    EXPECT_GE(d.damage->health, 15);
    EXPECT_LE(d.damage->health, 30);
    // The two values part here: the current health is drawn anew, while the value the effect
    // limits are shares of stays at 20.
    EXPECT_FLOAT_EQ(d.damage->savedHealth(), 20) << "the full health stays the first draw";
}

TEST_F(game_CarDamage, WithoutOptionalPartsTheCarIsStillDestroyed) {
    Damaged d = Target();
    Frames(1);
    // Effects and wreck model are optional, so the blow-up has to check each for null; without a
    // model the car just disappears.
    d.damage->smoke = d.damage->spark = d.damage->fire = nullptr;
    d.damage->DestroyedModel = nullptr;
    d.damage->ImmediateBlast();
    EXPECT_FALSE(d.object->liveSelf());
    EXPECT_TRUE(Wrecks().empty());
}

TEST_F(game_CarDamage, AnExplosionDestroysATrafficCarInTheSameFrame) {
    Damaged d = Target("TrafficCar", {0, 0, 30});
    Frames(1);
    ASSERT_GE(d.damage->health, 15);
    Bomb({2, 0, 30})->Explode();
    // No frame runs between the explosion and this check, so the car has to be switched off within
    // the Explode call itself.
    EXPECT_FALSE(d.object->liveSelf()) << "whatever its health";
    EXPECT_EQ(Wrecks().size(), 1u);
}

// A traffic car carried along its lane far from the camera (no wheels, a kinematic body)
// is back on its wheels when a shot reaches it, so the shot's push moves it as any car.
TEST_F(game_CarDamage, AShotPutsACarriedTrafficCarBackOnItsWheelsBeforeItPushes) {
    engine::Entity* city = E().CreateObject("City");
    auto* n = city->Add<traffic::RoadNetwork>();
    traffic::RoadNode a, b;
    b.position = {0, 0, 400};
    n->nodes = {a, b};
    traffic::Road road;
    road.from = 0, road.to = 1;
    n->roads = {road};
    // The lanes are worked out from the nodes and roads, so this must run after both are filled in
    // and before Lanes is read.
    n->Rebuild();
    int lane = -1;
    // Connectors are skipped and the lane must start at node 0, so the car has the length of the
    // road towards z = 400 ahead of it.
    for (const traffic::Lane& l : n->Lanes())
        if (!l.connector && l.fromNode == 0) lane = l.id;
    ASSERT_GE(lane, 0);
    engine::Entity* car = E().Copy(E().LoadTemplate("Vehicles/BlueSedan"), n->GetLane(lane)->PointAt(20) + Vec3(0, 0.5f, 0),
                                   engine::Quat(1, 0, 0, 0));
    car->Get<traffic::TrafficNavigation>()->Place(lane, 20);
    engine::Entity* cam = E().CreateObject("Main Camera");
    // The camera is over 100 m from the car and looks the other way, so the car is both distant
    // and out of view.
    cam->transform().SetPosition({0, 5, -100});
    cam->transform().LookAt({0, 5, -200});
    cam->Add<engine::Camera>();
    // Three seconds give the car time to change over to being carried; the assertion below makes
    // sure that it did.
    Frames(180);
    auto* tc = car->Get<traffic::TrafficCar>();
    ASSERT_TRUE(tc->carried());
    // Shot from beside the road, square across the car.
    const Vec3 p = car->transform().position();
    // Moves the post, not the gun, 8 m to the car's -X side. The shot then flies along +X, across
    // the direction of travel.
    gun->entity().transform().Parent()->transform().SetPosition(p + Vec3(-8, 0.3f, 0));
    gun->entity().transform().Parent()->transform().LookAt(p + Vec3(0, 0.3f, 0));
    gun->impactForce = 3000;
    // Sideways speed is read before the shot, so the check measures the push alone and not
    // movement the car already had.
    const float across = car->Get<engine::Body>()->velocity().x;
    gun->FireOneShot();
    EXPECT_FALSE(tc->carried());
    // A kinematic body does not react to forces, so the body must be dynamic again before the
    // impact is applied, or the push would be lost.
    EXPECT_FALSE(car->Get<engine::Body>()->isKinematic);
    EXPECT_GT(car->Get<engine::Body>()->velocity().x, across + 1.f);  // pushed away from the gun
}

TEST_F(game_CarDamage, ThePlayersCarTakesNoDamage) {
    Damaged d = Target("PlayerCar");
    Frames(1);
    const float health = d.damage->health;
    // Twenty shots would destroy any ordinary car, since 30 health at 2 per shot lasts 15. The
    // bomb then tests the explosion path as well.
    for (int i = 0; i < 20; ++i) gun->FireOneShot();
    Bomb({2, 0, 10})->Explode();
    EXPECT_FLOAT_EQ(d.damage->health, health);
    EXPECT_TRUE(d.object->liveSelf());
    EXPECT_FALSE(d.smoke->liveSelf());
    EXPECT_TRUE(Wrecks().empty());
    // Not even the hit is logged, so the tag has to be checked before the line is written.
    EXPECT_EQ(LogCount("Hitting this car Target"), 0);
}

TEST_F(game_CarDamage, ATrafficCarWithoutDamageIsOnlyLogged) {
    engine::Entity* car = E().CreateObject("Bare");
    car->tag = "TrafficCar";
    car->transform().SetPosition({0, 0, 10});
    car->Add<engine::BoxShape>();
    gun->FireOneShot();
    Bomb({0, 0, 10})->Explode();
    // The one line comes from the shot; the explosion adds none. Both have to cope with a car that
    // has no damage component.
    EXPECT_EQ(LogCount("Hitting this car Bare"), 1);
    EXPECT_TRUE(car->liveSelf());
}

TEST_F(game_CarDamage, TheEffectAndWreckTemplatesLoad) {
    const char* effects[] = {"Vehicles/Effects/Smoke", "Vehicles/Effects/Sparks", "Vehicles/Effects/Fire", "Vehicles/Effects/Explosion"};
    for (const char* path : effects) {
        engine::Entity* t = E().LoadTemplate(path);
        // A failed load gives null and leaves its reason in LastLoadError, which is printed with
        // the path because the pointer is used right after.
        ASSERT_NE(t, nullptr) << path << ": " << E().LastLoadError();
        EXPECT_NE(t->Get<engine::ParticleEffect>(), nullptr) << path;
    }
    engine::Entity* wreck = E().LoadTemplate("Vehicles/Wrecks/CarWreck");
    ASSERT_NE(wreck, nullptr) << E().LastLoadError();
    Damaged d = Target();
    // Replaces the plain test model before the blast, so that the wreck template itself is what
    // gets copied into the scene.
    d.damage->DestroyedModel = wreck;
    Frames(1);
    d.damage->ImmediateBlast();
    engine::Entity* copy = E().Find("CarWreck");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Get<engine::BoxShape>(), nullptr) << "the wreck stays solid";
    EXPECT_GE(copy->FindAllInChildren<engine::ParticleEffect>().size(), 2u) << "it burns";
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

// ---- police cars ----------------------------------------------------------------------------

class game_CarDamagePolice : public game_CarDamage {
protected:
    void SetUp() override {
        game_CarDamage::SetUp();
        police = Target("PoliceCar", {0, 0, 30});
        destroy = police.object->Add<game::CarDestroy>();
        // Starts switched off and serves as the trigger: the explosion enables it, and its blow-up
        // begins in the frame after that.
        destroy->SetEnabled(false);
        flames = E().CreateObject("Flames", police.object);
        flames->SetLive(false);
        blast = E().CreateObject("Blast", police.object);
        blast->SetLive(false);
        destroy->fire = flames;
        destroy->Explosion = blast;
        // Parts are placed relative to the car, one ahead of its middle and one behind, both above
        // it.
        const Vec3 at[2] = {{0, 1, 1}, {0, 1, -1.5f}};
        for (const Vec3& p : at) {
            engine::Entity* part = E().CreateObject("Part", police.object);
            part->transform().SetLocalPosition(p);
            // The parts have a drawn size but no shape or body yet; the blow-up must add both, and
            // the size shows whether the box was fitted.
            part->Add<engine::MeshDrawer>()->size = {1.2f, 0.2f, 0.6f};
            parts.push_back(part);
            destroy->DetachableObjects.emplace_back(part);
        }
        // A frame with the component still disabled lets the car draw its health without starting
        // the blow-up.
        Frames(1);
    }
    Damaged police{};
    game::CarDestroy* destroy = nullptr;
    engine::Entity *flames = nullptr, *blast = nullptr;
    std::vector<engine::Entity*> parts;
};

TEST_F(game_CarDamagePolice, AnExplosionThrowsThePartsOffAndSwitchesTheCarOffSixSecondsLater) {
    const float health = police.damage->health;
    Bomb({3, 0, 30})->Explode();
    // The explosion only enables the component. Wreck, health and switching off belong to the
    // ordinary cars' path and must stay untouched here.
    EXPECT_TRUE(destroy->enabled());
    EXPECT_FLOAT_EQ(police.damage->health, health) << "its health is not touched";
    EXPECT_TRUE(police.object->liveSelf());
    EXPECT_TRUE(Wrecks().empty());

    Frames(1);  // the blow-up starts
    EXPECT_TRUE(flames->liveSelf());
    EXPECT_TRUE(blast->liveSelf());
    // Taken after the parts have come off, so the distance measured later is their flight and not
    // the act of detaching.
    const Vec3 start = parts[0]->transform().position();
    for (engine::Entity* p : parts) {
        EXPECT_EQ(p->transform().Parent(), nullptr);
        EXPECT_NE(p->Get<engine::Body>(), nullptr);
        auto* box = p->Get<engine::BoxShape>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size, Vec3(1.2f, 0.2f, 0.6f)) << "fitted to the drawn part";
    }
    Seconds(0.5f);
    EXPECT_GT(glm::length(parts[0]->transform().position() - start), 0.5f) << "the parts fly";

    // A second explosion does nothing more.
    Bomb({3, 0, 30})->Explode();
    // The part will be deleted, so a reference that then reads as empty is needed; the raw pointer
    // in parts would dangle.
    engine::Ref<engine::Entity> part0(parts[0]);
    // The second explosion came 0.5 s after the first. Had it restarted the clock, the parts would
    // last until 4.5 s and the car until 6.5 s, and the checks at 4.1 s and 6.1 s would fail.
    Seconds(3.6f);  // 4.1 s after the blow-up
    EXPECT_FALSE(part0) << "parts go 4 s later";
    Seconds(1.8f);  // 5.9 s
    EXPECT_TRUE(police.object->liveSelf());
    Seconds(0.2f);  // 6.1 s
    EXPECT_FALSE(police.object->liveSelf());
    EXPECT_FLOAT_EQ(police.damage->health, health);
}

TEST_F(game_CarDamagePolice, FlamesNeedBothEffectsAuthored) {
    destroy->Explosion = nullptr;
    // Calls the police blow-up directly, without a bomb. With one of the two effects missing,
    // neither is shown, even though the flames are set.
    police.damage->ImmediateBlastPoliceCars();
    Frames(1);
    EXPECT_FALSE(flames->liveSelf());
    EXPECT_EQ(parts[0]->transform().Parent(), nullptr) << "the parts still fly";
}

// ---- the delayed blow-up --------------------------------------------------------------------

TEST_F(game_CarDamage, ABlastHalfASecondAfterEnablingStopsEveryBehaviourButNotTheEngineParts) {
    engine::Entity* car = E().CreateObject("Crashed");
    auto* body = car->Add<engine::Body>();
    body->useGravity = false;
    auto* box = car->Add<engine::BoxShape>();
    auto* lights = car->Add<game::CarLights>();
    engine::Entity* child = E().CreateObject("Child", car);
    // A behaviour on a child object shows that the switching off reaches down the hierarchy and
    // does not stop at the car.
    auto* childDamage = child->Add<game::CarDamage>();
    engine::Entity* fire = E().CreateObject("Fire", car);
    auto* flames = fire->Add<engine::ParticleEffect>();
    flames->preset = "fire";
    fire->SetLive(false);
    engine::Entity* smoke = E().CreateObject("Smoke", car);
    smoke->SetLive(false);
    engine::Entity* part = E().CreateObject("Door", car);
    part->transform().SetLocalPosition({1, 0.5f, 0});

    auto* blastComp = car->Add<game::CarBlast>();
    // Kept off during the first frame so that the half second is counted from the moment it is
    // enabled, not from its creation.
    blastComp->SetEnabled(false);
    blastComp->Fire = fire;
    blastComp->Smoke = smoke;
    blastComp->DetachableObjects = {part};
    Frames(1);
    blastComp->SetEnabled(true);
    // The checks at 0.45 s and 0.55 s bracket the blast at 0.5 s, which leaves room for the
    // rounding of whole frames.
    Seconds(0.45f);
    EXPECT_FALSE(fire->liveSelf());
    EXPECT_TRUE(lights->enabled());
    Seconds(0.1f);
    EXPECT_TRUE(fire->liveSelf());
    EXPECT_TRUE(smoke->liveSelf());
    EXPECT_FALSE(lights->enabled());
    EXPECT_FALSE(childDamage->enabled());
    // The component is off from here on, yet parts and car are still removed later, so those
    // countdowns cannot depend on its own updates.
    EXPECT_FALSE(blastComp->enabled()) << "itself included";
    EXPECT_TRUE(body->enabled());
    EXPECT_TRUE(box->enabled());
    EXPECT_TRUE(flames->enabled()) << "the fire keeps burning";
    EXPECT_EQ(part->transform().Parent(), nullptr);
    EXPECT_NE(part->Get<engine::Body>(), nullptr);

    // Both objects are deleted during the test, so they are watched through references that read
    // as empty afterwards.
    engine::Ref<engine::Entity> partRef(part), carRef(car);
    // The parts are due at 0.5 + 3 = 3.5 s, checked at 3.45 and 3.65 s. The car is due at 4.5 s
    // and must outlast them.
    Seconds(2.9f);  // 3.45 s
    EXPECT_TRUE(partRef);
    Seconds(0.2f);  // 3.65 s
    EXPECT_FALSE(partRef) << "parts go 3 s after the blast";
    EXPECT_TRUE(carRef);
    Seconds(0.9f);  // 4.55 s
    EXPECT_FALSE(carRef) << "the object goes 4 s after the blast";
}

}  // namespace
}  // namespace cartest
