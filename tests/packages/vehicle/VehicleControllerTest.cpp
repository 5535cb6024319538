// The car controller on Bullet's raycast vehicle: what the player's inputs do to a car.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/physics/Body.h"

namespace vehicletest {
namespace {

using engine::Vec3;

// Drives a test car on flat ground and checks how it answers its controller's inputs. A test
// typically builds a car, lets it settle for a second, writes throttle, steering or handbrake into
// the controller and steps the simulation. The results are read back from the car's speed and
// heading, the controller's gear, engine speed and torque, and the contact state of the wheels.
// Inputs stay set until they are written again, so later phases of a test build on earlier ones.
class vehicleControl : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Ground();
    }
};

TEST_F(vehicleControl, CarSettlesOnItsWheels) {
    TestCar car = Car();
    Run(2);
    for (auto* w : car.wheels) {
        // Grounded alone would also hold for a wheel barely touching; the compression bounds show
        // that each spring carries load without being pushed in too far.
        EXPECT_TRUE(w->isGrounded());
        EXPECT_GT(w->compression(), 0.1f);
        EXPECT_LT(w->compression(), 0.6f);
    }
    const Vec3 p = car.root->transform().position();
    EXPECT_NEAR(p.y, 0.47f, 0.06f);
    EXPECT_NEAR(p.x, 0, 0.01f);
    EXPECT_NEAR(p.z, 0, 0.05f);
    EXPECT_GT(car.root->transform().up().y, 0.999f);
}

// Full throttle drives forward, full reverse backwards; neither turns the car.
TEST_F(vehicleControl, ThrottleDrivesForwardAndReverseDrivesBackwards) {
    struct Case {
        float throttle;
        float minSpeed, maxSpeed;  // m/s along the car's forward axis after 3 s
    };
    // The cars start turned by 30 degrees, so speed has to be measured along the car's own axis
    // and not along world z.
    for (const Case c : {Case{1.f, 9.f, 25.f}, Case{-1.f, -10.f, -3.f}, Case{0.5f, 4.f, 15.f}}) {
        SCOPED_TRACE(c.throttle);
        TestCar car = Car({0, 0.5f, 0}, 30);
        Run(1);
        car.controller->throttle = c.throttle;
        Run(3);
        const float v = Forward(car);
        EXPECT_GT(v, c.minSpeed);
        EXPECT_LT(v, c.maxSpeed);
        EXPECT_NEAR(Yaw(car.root), 30, 2);
        const Vec3 moved = car.root->transform().position();
        // The car starts at x = z = 0, so its position doubles as the distance moved. The sign
        // makes one check serve both directions: 5 m backwards gives -5 * -1 = 5, which passes.
        EXPECT_GT(glm::dot(moved, car.root->transform().forward()) * (c.throttle > 0 ? 1 : -1), 3.f);
        EXPECT_EQ(car.controller->gear() < 0, c.throttle < 0);
        engine::Destroy(car.root);
        Run(0.1f);
    }
}

TEST_F(vehicleControl, SteeringLeftTurnsLeftAndRightTurnsRight) {
    for (const float steer : {-1.f, 1.f}) {
        SCOPED_TRACE(steer);
        TestCar car = Car();
        Run(1);
        car.controller->throttle = 0.6f;
        // Steering turns a car only while it rolls, so it gathers speed first.
        Run(1.5f);
        car.controller->steering = steer;
        Run(2);
        const float yaw = Yaw(car.root);
        const Vec3 p = car.root->transform().position();
        if (steer < 0) {
            EXPECT_LT(yaw, -20);  // heading swung towards -X
            EXPECT_LT(p.x, -1);
        } else {
            EXPECT_GT(yaw, 20);
            EXPECT_GT(p.x, 1);
        }
        engine::Destroy(car.root);
        Run(0.1f);
    }
}

TEST_F(vehicleControl, HandbrakeStopsTheCarAndHoldsItAgainstThrottle) {
    TestCar car = Car();
    Run(1);
    car.controller->throttle = 1;
    Run(4);
    // Without real speed here the stop below would prove nothing. From 12 m/s, stopping within 3.5
    // s takes an average of about 3.4 m/s² of braking.
    ASSERT_GT(Forward(car), 12);
    car.controller->throttle = 0;
    car.controller->handbrake = 1;
    Run(3.5f);
    EXPECT_LT(std::abs(Forward(car)), 0.3f);
    EXPECT_TRUE(car.controller->isBraking());
    // Throttle with the handbrake on drives nothing.
    car.controller->throttle = 1;
    const Vec3 held = car.root->transform().position();
    Run(2);
    EXPECT_LT(glm::length(car.root->transform().position() - held), 0.3f);
    // Standing still could also mean the brake merely overpowers the engine; zero torque shows the
    // drive itself is cut.
    EXPECT_EQ(car.controller->driveTorque(), 0);
}

TEST_F(vehicleControl, ReverseWhileRollingForwardBrakesFirst) {
    TestCar car = Car();
    Run(1);
    car.controller->throttle = 1;
    Run(3);
    const float before = Forward(car);
    ASSERT_GT(before, 8);
    car.controller->throttle = -1;
    Run(0.5f);
    EXPECT_TRUE(car.controller->isBraking());
    // Still in a forward gear: reverse throttle acts as a brake until the car has nearly stopped.
    EXPECT_GT(car.controller->gear(), 0);
    EXPECT_LT(Forward(car), before - 2);
    Run(4);
    EXPECT_LT(Forward(car), -1);  // stopped, then backing up
}

// Disabled, the controller drives nothing: inputs are ignored and the car stays put.
TEST_F(vehicleControl, DisabledControllerDrivesNothing) {
    TestCar car = Car({0, 0.5f, 0}, 0, false);
    Run(1);
    car.controller->throttle = 1;
    car.controller->steering = 1;
    Run(3);
    // 0.47 is the settled ride height, so the drop from 0.5 falls within the tolerance.
    EXPECT_LT(glm::length(car.root->transform().position() - Vec3(0, 0.47f, 0)), 0.1f);
    for (auto* w : car.wheels) EXPECT_EQ(w->driveTorque, 0);

    // Enabled it drives; disabled again mid-run the drive stops at once and the car rolls out.
    car.controller->SetEnabled(true);
    // No new input is needed: the throttle and steering written while disabled are still set and
    // take effect now.
    Run(2);
    EXPECT_GT(Forward(car), 5);
    car.controller->SetEnabled(false);
    // Checked with no step in between, so SetEnabled(false) itself has to clear the wheels.
    for (auto* w : car.wheels) {
        EXPECT_EQ(w->driveTorque, 0);
        EXPECT_EQ(w->steering, 0);
    }
    Run(8);
    EXPECT_LT(std::abs(Forward(car)), 0.2f);
}

TEST_F(vehicleControl, OrdinaryTurnDoesNotFlipTheCar) {
    TestCar car = Car();
    Run(1);
    car.controller->throttle = 1;
    Run(3);
    ASSERT_GT(Forward(car), 10);
    car.controller->throttle = 0.7f;
    car.controller->steering = 1;
    float lowestUp = 1;
    // Sampled at every step, since a brief tilt in mid-turn would be gone by the end. up().y is
    // the cosine of the tilt, so 0.9 is about 26 degrees.
    for (int i = 0; i < 6 * 60; ++i) {
        E().Step(1.0 / 60.0);
        lowestUp = std::min(lowestUp, car.root->transform().up().y);
    }
    EXPECT_GT(lowestUp, 0.9f);  // leans a few degrees at most
    int grounded = 0;
    // Each grounded wheel adds 1; the limit of three tolerates a wheel lifted at this moment.
    for (auto* w : car.wheels) grounded += w->isGrounded();
    EXPECT_GE(grounded, 3);
}

TEST_F(vehicleControl, TopSpeedIsNotExceeded) {
    TestCar car = Car();
    car.controller->topSpeed = 15;
    Run(1);
    car.controller->throttle = 1;
    Run(12);
    EXPECT_LT(Forward(car), 15.8f);
    // The lower bound keeps a car that is merely slow from passing as one that is limited.
    EXPECT_GT(Forward(car), 13.f);
}

TEST_F(vehicleControl, GearsClimbWithSpeedAndEngineSpeedStaysInRange) {
    TestCar car = Car();
    Run(1);
    EXPECT_NEAR(car.controller->engineRpm(), car.controller->idleRpm, 1);
    car.controller->throttle = 1;
    int highest = 1;
    for (int i = 0; i < 10 * 60; ++i) {
        E().Step(1.0 / 60.0);
        highest = std::max(highest, car.controller->gear());
        // ASSERT ends the test at the first breach instead of reporting it for up to 600 steps.
        ASSERT_LE(car.controller->engineRpm(), car.controller->maxRpm);
        ASSERT_GE(car.controller->engineRpm(), car.controller->idleRpm);
    }
    EXPECT_GE(highest, 3);
}

TEST_F(vehicleControl, TorqueCurvePeaksAtItsPeakSpeedAndStopsAtTheLimit) {
    TestCar car = Car();
    vehicle::VehicleController& c = *car.controller;
    EXPECT_FLOAT_EQ(c.TorqueAt(c.peakTorqueRpm), c.maxEngineTorque);
    EXPECT_LT(c.TorqueAt(c.idleRpm), c.maxEngineTorque * 0.6f);
    EXPECT_LT(c.TorqueAt(c.maxRpm), c.maxEngineTorque);
    // The limit itself still belongs to the curve; one rpm more gives nothing.
    EXPECT_GT(c.TorqueAt(c.maxRpm), 0);
    EXPECT_EQ(c.TorqueAt(c.maxRpm + 1), 0);
    EXPECT_EQ(c.TorqueAt(-5), 0);
    for (float rpm = c.idleRpm; rpm < c.peakTorqueRpm; rpm += 100) EXPECT_LE(c.TorqueAt(rpm), c.TorqueAt(rpm + 100));
}

TEST_F(vehicleControl, InputsOutsideTheirRangeAreClampedAndNaNIsIgnored) {
    // Car b gets the in-range extremes and serves as the reference: 7 must act like 1 and -9 like
    // -1.
    TestCar a = Car({-5, 0.5f, 0});
    TestCar b = Car({5, 0.5f, 0});
    Run(1);
    a.controller->throttle = 7;
    a.controller->steering = -9;
    b.controller->throttle = 1;
    b.controller->steering = -1;
    Run(2);
    EXPECT_NEAR(Forward(a), Forward(b), 0.3f);
    EXPECT_NEAR(Yaw(a.root), Yaw(b.root), 2);
    // NaN fails every comparison, so an ordinary clamp can let it through, and once in the forces
    // it would spread to the body's position.
    a.controller->throttle = std::nanf("");
    a.controller->steering = std::nanf("");
    a.controller->handbrake = std::nanf("");
    Run(0.5f);
    EXPECT_TRUE(std::isfinite(a.root->transform().position().x));
    EXPECT_EQ(a.controller->driveTorque(), 0);
}

// A wheel switched off takes no load; the car sags on that corner but the rest still hold.
TEST_F(vehicleControl, DisabledWheelTakesNoPartAndComesBackWhenEnabled) {
    TestCar car = Car();
    Run(1);
    car.wheels[0]->SetEnabled(false);
    // Contact must be gone at once, before any step; the check after the run shows that stepping
    // does not bring it back.
    EXPECT_FALSE(car.wheels[0]->isGrounded());
    Run(1);
    EXPECT_FALSE(car.wheels[0]->isGrounded());
    EXPECT_TRUE(car.wheels[3]->isGrounded());
    car.wheels[0]->SetEnabled(true);
    Run(1.5f);
    EXPECT_TRUE(car.wheels[0]->isGrounded());
    EXPECT_GT(car.root->transform().up().y, 0.999f);
}

// Resetting a wheel's rotation to four zeros (no rotation at all) leaves the wheel working
// and its model in place.
TEST_F(vehicleControl, WheelWithAZeroRotationIsStraightenedOut) {
    TestCar car = Car();
    engine::Entity* model = E().CreateObject("Tyre", &car.wheels[0]->entity());
    car.wheels[0]->wheelModel = model;
    Run(1);
    // A quaternion of length zero cannot be normalised: dividing by its length gives NaN, which
    // would pass on to the model as the wheel's child.
    car.wheels[0]->transform().SetLocalRotation(engine::Quat(0, 0, 0, 0));
    car.controller->throttle = 1;
    Run(1);
    const engine::Quat q = car.wheels[0]->transform().localRotation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x));
    const Vec3 p = model->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // A tyre resting on the ground has its centre one radius up.
    EXPECT_NEAR(p.y, car.wheels[0]->radius, 0.06f);
    EXPECT_GT(Forward(car), 3);
}

// The body the wheels stand on can go first; the wheels then just stop pushing.
TEST_F(vehicleControl, RemovingTheBodyLeavesTheWheelsInert) {
    TestCar car = Car();
    Run(1);
    // Only the body goes; the controller and wheels live on and keep being stepped with full
    // throttle.
    engine::Destroy(car.body);
    car.controller->throttle = 1;
    Run(1);
    for (auto* w : car.wheels) EXPECT_FALSE(w->isGrounded());
    // Nothing is checked after this: the test passes if tearing down the rest without a body runs
    // through.
    engine::Destroy(car.root);
    Run(0.1f);
}

}  // namespace
}  // namespace vehicletest
