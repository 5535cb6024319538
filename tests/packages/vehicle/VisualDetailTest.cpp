// The shortcuts that keep visual detail cheap: sibling lookups kept between calls, wheel
// models placed in the body's space, and detail left alone while no camera can see it.
#include <gtest/gtest.h>

#include <cmath>

#include "VehicleFixture.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "packages/vehicle/SiblingCache.h"
#include "packages/vehicle/Sight.h"
#include "packages/vehicle/VehicleLights.h"

namespace vehicletest {
namespace {

using engine::Quat;
using engine::Vec3;

class visualDetail : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Ground();
    }
    engine::Camera* MainCamera(Vec3 at, Vec3 lookAt) {
        engine::Entity* o = E().CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().SetPosition(at);
        o->transform().LookAt(lookAt);
        return o->Add<engine::Camera>();
    }
    // The world pose the model must have, worked out the long way.
    static void ExpectModelAtItsPose(const vehicle::SuspensionWheel& w, const engine::Entity& model) {
        Vec3 p;
        Quat q;
        w.GetWorldPose(p, q);
        const Vec3 got = model.transform().position();
        EXPECT_NEAR(got.x, p.x, 1e-3f);
        EXPECT_NEAR(got.y, p.y, 1e-3f);
        EXPECT_NEAR(got.z, p.z, 1e-3f);
        EXPECT_GT(std::abs(glm::dot(model.transform().rotation(), q)), 0.99999f);
    }
};

// The cache gives what Get gives, through additions and destruction.
TEST_F(visualDetail, SiblingCacheFollowsTheObjectsComponents) {
    engine::Entity* o = E().CreateObject("Thing");
    vehicle::SiblingCache<vehicle::VehicleLights> cache;
    EXPECT_EQ(cache.Get(*o), nullptr);
    auto* first = o->Add<vehicle::VehicleLights>();
    EXPECT_EQ(cache.Get(*o), first);  // added after an empty answer: found
    auto* second = o->Add<vehicle::VehicleLights>();
    EXPECT_EQ(cache.Get(*o), first);  // the first stays the first
    engine::Destroy(first);
    Run(0.05f);
    EXPECT_EQ(cache.Get(*o), second);  // the one left
    EXPECT_EQ(cache.Get(*o), o->Get<vehicle::VehicleLights>());
    engine::Destroy(second);
    Run(0.05f);
    EXPECT_EQ(cache.Get(*o), nullptr);
}

// A wheel under a parent chain (as traffic cars hang under their spawner), on a turned
// and tilted wheel object: the model lands where the world-space placement puts it.
TEST_F(visualDetail, WheelModelsMatchTheirPoseUnderMovedParents) {
    engine::Entity* pool = E().CreateObject("Pool");
    pool->transform().SetPositionAndRotation({4, 0, -3}, engine::QuatFromEuler({0, 25, 0}));
    TestCar car = Car({0, 0.5f, 0}, 40);
    car.root->transform().SetParent(pool);
    car.wheels[1]->transform().SetLocalRotation(engine::QuatFromEuler({0, 90, 10}));
    engine::Entity* models[4];
    for (int i = 0; i < 4; ++i) {
        models[i] = E().CreateObject("Tyre", &car.wheels[i]->entity());
        car.wheels[i]->wheelModel = models[i];
    }
    Run(1);
    car.controller->throttle = 0.7f;
    car.controller->steering = 0.5f;
    Run(1.5f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectModelAtItsPose(*car.wheels[i], *models[i]);
    }
    // A scaled wheel object takes the long way; the placement is the same.
    car.wheels[0]->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    Run(0.5f);
    ExpectModelAtItsPose(*car.wheels[0], *models[0]);
}

// What no camera can see waits; what one can see, or with no camera at all, does not.
TEST_F(visualDetail, DetailWaitsOnlyWhileNoCameraCanSeeIt) {
    struct Case {
        const char* what;
        Vec3 point;
        bool outOfSight;
    };
    EXPECT_FALSE(vehicle::OutOfSight(E(), {0, 0, -500}));  // no camera: never
    engine::Camera* cam = MainCamera({0, 2, 0}, {0, 2, 10});  // looking along +Z
    Run(0.05f);
    for (const Case& c : {Case{"ahead, far", {0, 1, 300}, false}, Case{"behind, far", {0, 1, -300}, true},
                          Case{"behind, near", {0, 1, -8}, false}, Case{"to the side, far", {300, 1, 0}, true},
                          Case{"just outside the picture's edge, far", {140, 1, 200}, false},
                          Case{"beyond the far plane", {0, 1, 1200}, true}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vehicle::OutOfSight(E(), c.point), c.outOfSight);
    }
    // A second camera sees what the first does not.
    engine::Camera* back = MainCamera({0, 2, 0}, {0, 2, -10});
    back->entity().tag = "Untagged";
    Run(0.05f);
    EXPECT_FALSE(vehicle::OutOfSight(E(), {0, 1, -300}));
    // A flat projection may show anything.
    back->orthographic = true;
    Run(0.05f);
    EXPECT_FALSE(vehicle::OutOfSight(E(), {300, 1, 0}));
    (void)cam;
}

// A car far behind the camera keeps its wheel model where it was; turned towards, the
// model is placed in the same frame.
TEST_F(visualDetail, AWheelOutOfSightIsPlacedOnceSeen) {
    TestCar car = Car({0, 0.5f, -150});
    engine::Entity* model = E().CreateObject("Tyre", &car.wheels[0]->entity());
    car.wheels[0]->wheelModel = model;
    engine::Camera* cam = MainCamera({0, 2, 0}, {0, 2, 10});
    Run(1.5f);  // the car settles on its wheels unseen; the model rides along untouched
    EXPECT_NEAR(glm::length(model->transform().localPosition()), 0, 1e-6f);
    cam->transform().LookAt({0, 2, -150});
    Run(1.f / 60.f);
    ExpectModelAtItsPose(*car.wheels[0], *model);
}

}  // namespace
}  // namespace vehicletest
