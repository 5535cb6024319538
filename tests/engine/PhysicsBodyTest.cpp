// Rigid bodies: drag, gravity, freezing, forces, mass changes, hand-made moves, compound
// bodies, content files and repeatability.
#include <cmath>
#include <cstring>
#include <functional>

#include "PhysicsFixture.h"

using namespace engine;
using enginetest::PhysicsTest;

namespace {

// Step length, in seconds, that the expected values are computed with: drag factors, fall
// distances and the velocity gained from a force held over one step. It has to equal the time one
// Step() advances the physics, or those expectations stop matching.
constexpr float kDt = 0.02f;

// ---- drag ---------------------------------------------------------------------------------

struct DragCase {
    float drag;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; a failing case then prints its drag instead of raw bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << "drag " << c.drag; }
class PhysicsDrag : public PhysicsTest, public ::testing::WithParamInterface<DragCase> {};

// Gravity is off, so drag is the only thing that changes the velocity. The expected vector is
// multiplied by the factor once per step and compared each time: drag 26 gives 1 / (1 + 0.52) =
// 0.658, so 3 becomes 1.974 after the first step. The tolerance shrinks with the expected value,
// which keeps the check strict when little speed is left.
TEST_P(PhysicsDrag, SlowsByTheStatedFactorEveryStep) {
    Entity* o = Object("Ball", Vec3(0, 5, 0));
    AddBall(o);
    Body* rb = AddBody(o, false);
    rb->drag = GetParam().drag;
    rb->angularDrag = 0;
    Vec3 expected(3, -2, 1);
    rb->SetVelocity(expected);
    const float factor = 1.f / (1.f + GetParam().drag * kDt);
    for (int i = 0; i < 10; ++i) {
        Step();
        expected *= factor;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(rb->velocity()[axis], expected[axis], 1e-5f * std::abs(expected[axis]) + 1e-7f) << "step " << i;
    }
}

// Test names may not contain a decimal point, so the drag is written in tenths: 0.5 becomes Drag5
// and 26 becomes Drag260. A new case needs a value that still differs after this truncation.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsDrag, ::testing::Values(DragCase{0}, DragCase{0.5f}, DragCase{1.5f}, DragCase{26}),
                         [](const auto& info) { return "Drag" + std::to_string(static_cast<int>(info.param.drag * 10)); });

TEST_F(PhysicsTest, DragActsOnTopOfGravitySoAFallSettlesAtGravityOverDrag) {
    // The jetpack's slow sink: with the factor applied after gravity, each step ends at
    // (v + g dt) / (1 + d dt), whose fixed point is g / d.
    Entity* o = Object("Hero", Vec3(0, 100, 0));
    AddBall(o);
    Body* rb = AddBody(o);
    rb->drag = 26;
    // The distance from the settled speed is divided by 1.52 in each step, so after 200 steps what
    // remains is far below the tolerance. The speed reached is 9.81 / 26, about 0.377 downwards.
    Step(200);
    EXPECT_NEAR(rb->velocity().y, -9.81f / 26.f, 1e-4f);
}

// ---- gravity -----------------------------------------------------------------------------

TEST_F(PhysicsTest, GravityOffHoldsHeightAndSwitchingItKeepsTheVelocity) {
    Entity* still = Object("Still", Vec3(0, 5, 0));
    AddBall(still);
    Body* hover = AddBody(still, false);
    // Placed five units to the side so that the two balls never touch and each shows only the
    // effect of its own gravity setting.
    Entity* fall = Object("Fall", Vec3(5, 5, 0));
    AddBall(fall);
    Body* drop = AddBody(fall);
    // The steps 1 to 50 add up to 1275, so the drop is 9.81 * 0.0004 * 1275 = 5.003. There is no
    // floor in this scene to cut the fall short.
    Step(50);
    EXPECT_FLOAT_EQ(still->transform().position().y, 5.f);
    EXPECT_EQ(hover->velocity(), Vec3(0));
    // Semi-implicit steps: v_n = n g dt, y drops by the sum of v_n dt.
    EXPECT_NEAR(5.f - fall->transform().position().y, 9.81f * kDt * kDt * 50 * 51 / 2, 1e-3f);

    // Thrust held: gravity off mid-fall keeps the speed it had, no more, no less.
    drop->useGravity = false;
    const Vec3 v = drop->velocity();
    Step(10);
    EXPECT_NEAR(drop->velocity().y, v.y, 1e-5f);
}

// ---- freezing ------------------------------------------------------------------------------

struct FreezeCase {
    // Used both as the printed parameter and as the suffix of the test name, so it must be unique
    // and made of letters, digits or underscores.
    const char* name;
    AxisLocks flags;
    Vec3 velocity;
    Vec3 spin;
};
void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.name; }
class PhysicsFreeze : public PhysicsTest, public ::testing::WithParamInterface<FreezeCase> {};

// The body gets moving first, then the locks are set and the pose at that moment becomes the
// reference. Locked axes must keep that pose exactly although velocity, gravity and a fresh push
// act on them, while every unlocked axis has to leave it by more than 0.01, so a lock that catches
// too much fails as well.
TEST_P(PhysicsFreeze, FrozenCoordinatesHoldWhileTheRestMoves) {
    const FreezeCase& c = GetParam();
    Entity* o = Object("Car", Vec3(1, 10, 2));
    AddBox(o, Vec3(1, 0.5f, 2));
    Body* rb = AddBody(o);
    rb->angularDrag = 0;
    rb->SetVelocity(c.velocity);
    rb->SetAngularVelocity(c.spin);
    Step(3);  // already moving when the flags are set (a delivered car is frozen in motion)
    rb->locks = c.flags;
    const Vec3 heldPos = o->transform().position();
    const Quat heldRot = o->transform().rotation();
    // Pushed along all three axes and twisted after the locks are set, so a locked coordinate is
    // tested against new input and not just against the motion it already had.
    rb->AddForce(Vec3(30, 30, 30));
    rb->AddTorque(Vec3(5, 5, 5));
    Step(30);
    const Vec3 p = o->transform().position();
    // The loop relies on MoveX, MoveY and MoveZ being bits 0, 1 and 2. For the XZ case the value
    // has bits 0 and 2 set, so axis 1 yields zero and y is expected to move.
    const int f = static_cast<int>(c.flags);
    for (int axis = 0; axis < 3; ++axis) {
        if (f & (1 << axis)) EXPECT_FLOAT_EQ(p[axis], heldPos[axis]) << "axis " << axis;
        else EXPECT_GT(std::abs(p[axis] - heldPos[axis]), 0.01f) << "axis " << axis << " should move";
    }
    // The dot product of two unit quaternions is the cosine of half the angle between them, and
    // the absolute value is taken because q and -q are the same rotation. A result of 1e-4 is a
    // turn of roughly 1.6 degrees.
    const float turned = 1.f - std::abs(glm::dot(o->transform().rotation(), heldRot));
    if (HasAll(c.flags, AxisLocks::Rotate)) EXPECT_LT(turned, 1e-6f);
    else EXPECT_GT(turned, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsFreeze,
    ::testing::Values(FreezeCase{"Y", AxisLocks::MoveY, Vec3(1, 5, -1), Vec3(0, 2, 0)},
                      FreezeCase{"XZ", AxisLocks::MoveX | AxisLocks::MoveZ,
                                 Vec3(2, 0, 3), Vec3(1, 0, 0)},
                      FreezeCase{"Rotation", AxisLocks::Rotate, Vec3(1, 1, 1), Vec3(3, 2, 1)},
                      FreezeCase{"All", AxisLocks::All, Vec3(1, 1, 1), Vec3(1, 1, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, FrozenBodyFollowsAMoveByHandAndHoldsThere) {
    Entity* o = Object("Car", Vec3(0, 3, 0));
    AddBox(o);
    Body* rb = AddBody(o);
    rb->locks = AxisLocks::All;
    // One step with the locks in force before the move, so the new position has to win over a pose
    // the body is already holding.
    Step();
    // Locks hold a body against the simulation, not against writes to its transform: the new
    // position is taken over and becomes the one that is held, exactly, through the next 20 steps.
    o->transform().SetPosition(Vec3(4, 6, 0));
    Step(20);
    EXPECT_EQ(o->transform().position(), Vec3(4, 6, 0));
}

// ---- forces and mass ---------------------------------------------------------------------

struct MassCase {
    const char* name;
    ForceMode mode;
    bool scalesWithMass;  // the velocity change is divided by the mass
    bool overAStep;       // the change shows after a step rather than at once
};
void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }
class PhysicsMass : public PhysicsTest, public ::testing::WithParamInterface<MassCase> {};

// One body goes through all three masses, so a mass remembered from an earlier round would give a
// wrong velocity in the next. The four modes differ in two ways only: whether the change is
// divided by the mass, and whether it is spread over a step or shows at once.
TEST_P(PhysicsMass, ForceModesSeeTheMassOfTheMoment) {
    const MassCase& c = GetParam();
    Entity* o = Object("Hero", Vec3(0, 5, 0));
    AddBall(o);
    Body* rb = AddBody(o, false);
    Step();
    for (float mass : {1.f, 0.1f, 1.f}) {  // jetpack on, then off
        rb->mass = mass;
        // Clears what the previous round left, so the checks below measure a single push.
        rb->SetVelocity(Vec3(0));
        rb->AddForce(Vec3(1, 0, 0), c.mode);
        if (!c.overAStep) {
            EXPECT_NEAR(rb->velocity().x, c.scalesWithMass ? 1.f / mass : 1.f, 1e-5f) << "mass " << mass;
        }
        // For the immediate modes this step must add nothing more. For the others it is where the
        // push takes effect.
        Step();
        // With mass 0.1, Force gives 1 / 0.1 * 0.02 = 0.2 after the step, while Impulse gives 10
        // both before and after it.
        const float perStep = c.overAStep ? kDt : 1.f;
        EXPECT_NEAR(rb->velocity().x, (c.scalesWithMass ? 1.f / mass : 1.f) * perStep, 1e-5f) << "mass " << mass;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsMass,
                         ::testing::Values(MassCase{"Force", ForceMode::Force, true, true},
                                           MassCase{"Acceleration", ForceMode::Acceleration, false, true},
                                           MassCase{"Impulse", ForceMode::Impulse, true, false},
                                           MassCase{"VelocityChange", ForceMode::VelocityChange, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, MassChangeKeepsTheBodyRestingAndMoving) {
    Floor();
    Entity* o = Object("Hero", Vec3(0, 0.5f, 0));
    AddBox(o);
    Body* rb = AddBody(o);
    Step(20);
    rb->mass = 0.1f;
    Step(20);
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
    rb->SetVelocity(Vec3(0, 3, 0));
    // Set after the velocity, because the point is that the speed survives. One step of gravity
    // takes 3 down to about 2.8; had the momentum been kept instead, ten times the mass would have
    // left only 0.3.
    rb->mass = 1;
    Step();
    EXPECT_GT(rb->velocity().y, 2.5f);  // a mass change is no velocity change
}

// The body sits at this distance along x from a blast at the origin. The upwards value lowers the
// point the push comes from, which changes its direction but not its strength: at distance 3
// lifted by 3 the factor is still 1 - 3 / 10 = 0.7.
struct ExplosionCase {
    float distance;
    float upwards;
    Vec3 expectedVelocity;
};
void PrintTo(const ExplosionCase& c, std::ostream* os) { *os << "at " << c.distance << ", lifted " << c.upwards; }
class PhysicsExplosion : public PhysicsTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(PhysicsExplosion, PushesBodiesWithinTheRadiusOnly) {
    const ExplosionCase& c = GetParam();
    Entity* o = Object("Part", Vec3(c.distance, 0, 0));
    AddBox(o, Vec3(0.3f));
    Body* rb = AddBody(o, false);
    rb->mass = 2;
    // The falloff runs from the centre to the body's position, not to the near face of its box: at
    // distance 2 the speed is 7 * 0.8 / 2 = 2.8. It is read back without a step, since the push
    // changes the velocity at once.
    rb->PushFromBlast(7, Vec3(0), 10, c.upwards);
    const Vec3 v = rb->velocity();
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(v[axis], c.expectedVelocity[axis], 1e-5f) << "axis " << axis;
}

// Impulse 7 falling off linearly to 0 at radius 10, on a mass of 2.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsExplosion,
                         ::testing::Values(ExplosionCase{2, 0, Vec3(7 * 0.8f / 2, 0, 0)},
                                           ExplosionCase{5, 0, Vec3(7 * 0.5f / 2, 0, 0)},
                                           ExplosionCase{10.5f, 0, Vec3(0)},
                                           ExplosionCase{12, 0, Vec3(0)},
                                           // The wreck's own position, lifted: straight up.
                                           ExplosionCase{0, 1, Vec3(0, 7.f / 2, 0)},
                                           // Lifted from 3 below: the push leans up by 45 degrees.
                                           ExplosionCase{3, 3, Vec3(7 * 0.7f / 2 / std::sqrt(2.f), 7 * 0.7f / 2 / std::sqrt(2.f), 0)}),
                         [](const auto& info) {
                             return "At" + std::to_string(static_cast<int>(info.param.distance * 10)) + "Up" +
                                    std::to_string(static_cast<int>(info.param.upwards));
                         });

// ---- moves by hand -------------------------------------------------------------------------

TEST_F(PhysicsTest, MovingATransformByHandMovesItsBodyAtOnce) {
    Entity* o = Object("Hero", Vec3(0, 20, 0));
    AddBox(o);
    Body* rb = AddBody(o);
    // Ten steps of falling give the body a speed of about 1.96 downwards, so that keeping the
    // velocity through the move is a real check and not zero against zero.
    Step(10);
    const Vec3 v = rb->velocity();
    o->transform().SetPosition(Vec3(30, 2, -4));  // the respawn point
    RayHit hit;
    // No step lies between the move and this ray, so the query itself has to bring the collider to
    // the new place. The unit box centred at height 2 has its top at 2.5.
    ASSERT_TRUE(Physics::CastRay(Vec3(30, 10, -4), Vec3(0, -1, 0), hit));
    EXPECT_EQ(&hit.collider->entity(), o);
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-4f);
    EXPECT_EQ(rb->position(), Vec3(30, 2, -4));
    EXPECT_EQ(rb->velocity(), v);  // a teleport keeps the velocity
    Step();
    EXPECT_NEAR(o->transform().position().x, 30.f, 1e-5f);
    EXPECT_LT(o->transform().position().y, 2.f);
}

// The wall has no body, so its place in the physics world comes from its transform chain alone.
// Each ray starts at the origin and meets the near face, half a unit in front of the centre until
// the scale changes.
TEST_F(PhysicsTest, StaticCollidersFollowTheirTransformAndTheirParents) {
    Entity* parent = Object("Block", Vec3(0));
    Entity* wall = Object("Wall", Vec3(0, 0, 5), parent);
    AddBox(wall);
    RayHit hit;
    ASSERT_TRUE(Physics::CastRay(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    wall->transform().SetLocalPosition(Vec3(0, 0, 8));
    // Needed before each further ray: an earlier query has already taken in the transforms and no
    // step follows, so without it the ray would still meet the wall at its old place.
    Physics::SyncTransforms();  // a second query in the same frame
    ASSERT_TRUE(Physics::CastRay(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    parent->transform().SetPosition(Vec3(0, 0, -2));
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::CastRay(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);
    // Doubling z moves the wall's centre to -2 + 8 * 2 = 14 and makes its half depth 1, so the
    // near face lies at 13.
    parent->transform().SetLocalScale(Vec3(1, 1, 2));  // scale applies to the shape (and the offset)
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::CastRay(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, -2 + 16 - 1, 1e-4f);
}

TEST_F(PhysicsTest, QueriesSeeChangesMadeBeforeTheFirstQueryAfterAStep) {
    Entity* wall = Object("Wall", Vec3(0, 0, 5));
    AddBox(wall);
    RayHit hit;
    // A miss returns -1, so it fails the comparison instead of passing on the distance left in the
    // hit by an earlier ray.
    auto distance = [&] { return Physics::CastRay(Vec3(0), Vec3(0, 0, 1), hit) ? hit.distance : -1.f; };
    Step();
    wall->transform().SetPosition(Vec3(0, 0, 8));
    EXPECT_NEAR(distance(), 7.5f, 1e-4f);  // the first query after the step looks
    wall->transform().SetPosition(Vec3(0, 0, 10));
    EXPECT_NEAR(distance(), 7.5f, 1e-4f);  // later ones in the frame reuse that
    Physics::SyncTransforms();
    EXPECT_NEAR(distance(), 9.5f, 1e-4f);
    wall->transform().SetPosition(Vec3(0, 0, 6));
    // A new frame is enough for the next query to look at the transforms again, even when too
    // little time has passed for a physics step.
    E().Step(E().FixedDeltaTime() / 2);  // a frame without a physics step
    EXPECT_NEAR(distance(), 5.5f, 1e-4f);
}

TEST_F(PhysicsTest, BoxCentreChangedAtRunTimeMovesItsContacts) {
    // A static box: the ray meets it where the new centre puts it.
    Entity* post = Object("Post", Vec3(5, 0, 0));
    BoxShape* postBox = AddBox(post);
    RayHit hit;
    ASSERT_TRUE(Physics::CastRay(Vec3(5, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    // Written straight to the field with no setter to announce it; the step that follows has to
    // notice the change and rebuild the shape. The top then lies at 2 + 0.5 = 2.5.
    postBox->center = Vec3(0, 2, 0);
    Step();
    ASSERT_TRUE(Physics::CastRay(Vec3(5, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-4f);
    EXPECT_NEAR(postBox->bounds().center.y, 2.f, 1e-5f);

    // A car's box raised by 0.3: the body settles 0.3 lower, resting on the raised box.
    Floor();
    Entity* car = Object("Car", Vec3(0, 0.5f, 0));
    BoxShape* carBox = AddBox(car);
    AddBody(car);
    Step(30);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.02f);
    // The body is already at rest here, so the change has to reach a settled body too. The box
    // bottom is now 0.5 - 0.3 = 0.2 below the car's origin, which is the height it comes to rest
    // at.
    carBox->center.y += 0.3f;
    Step(60);
    EXPECT_NEAR(car->transform().position().y, 0.2f, 0.02f);
    // Lowering the box again puts its bottom 0.3 inside the floor, so this time the contact has to
    // push the car back up.
    carBox->center.y -= 0.3f;
    Step(60);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.02f);
}

// ---- bodies made of several colliders -------------------------------------------------------

TEST_F(PhysicsTest, CollidersOnChildObjectsJoinTheBodyOfTheirParent) {
    Floor();
    Entity* car = Object("Car", Vec3(0, 3, 0));
    // The body is added while the car has no collider at all; those of the children created
    // afterwards must find it by going up through their parents.
    Body* rb = AddBody(car);
    // Positions given to Object are in world space even with a parent: the hull sits on the car's
    // origin and the cabin one unit above it, hence 0.5 and 1.5 after the fall.
    Entity* hull = Object("Hull", Vec3(0, 3, 0), car);
    AddBox(hull, Vec3(2, 1, 4));
    Entity* cabin = Object("Cabin", Vec3(0, 4, 0), car);
    AddBox(cabin, Vec3(2, 1, 2));
    EXPECT_EQ(rb->AttachedColliders().size(), 2u);
    Step(150);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.03f);  // the hull's bottom on the floor
    EXPECT_NEAR(cabin->transform().position().y, 1.5f, 0.03f);

    RayHit hit;
    ASSERT_TRUE(Physics::CastRay(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
    // A hit names the object that carries the collider, while its body is the one shared by the
    // whole car. The second ray, at height 0.5, passes below the cabin, whose bottom is at 1, and
    // so meets the hull.
    EXPECT_EQ(hit.entity(), cabin);
    EXPECT_EQ(hit.body(), rb);
    ASSERT_TRUE(Physics::CastRay(Vec3(0, 0.5f, 10), Vec3(0, 0, -1), hit));
    EXPECT_EQ(hit.entity(), hull);
}

TEST_F(PhysicsTest, APartThatGetsItsOwnBodyLeavesTheCarAndFliesOff) {
    Floor();
    Entity* car = Object("Car", Vec3(0, 0.5f, 0));
    AddBox(car, Vec3(2, 1, 4));
    Body* carBody = AddBody(car);
    Entity* door = Object("Door", Vec3(1.2f, 0.5f, 0), car);
    Step(10);
    // The wreck: collider and body added, then detached with its world placement kept.
    AddBox(door, Vec3(0.2f, 1, 1));
    EXPECT_EQ(carBody->AttachedColliders().size(), 2u);
    // The door is still a child of the car here. Its collider changes over because a body on its
    // own object comes before one further up, and the count drops to one before the door is
    // detached.
    Body* part = AddBody(door);
    EXPECT_EQ(carBody->AttachedColliders().size(), 1u);
    door->transform().SetParent(nullptr);
    // The blast is centred on the car, 1.2 to the side of the door, and lifted by 1, so the door
    // is thrown outwards and up. Only this body is pushed, which is why the car is expected to
    // stay where it rests.
    part->PushFromBlast(7, car->transform().position(), 10, 1);
    Step(10);
    EXPECT_GT(door->transform().position().y, 0.7f);
    EXPECT_GT(door->transform().position().x, 1.3f);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ARemovedBodyLeavesItsCollidersStatic) {
    Entity* o = Object("Crate", Vec3(0, 5, 0));
    AddBox(o);
    Body* rb = AddBody(o);
    Step(5);
    const float y = o->transform().position().y;
    // Destroys the body component only; the object and its collider live on. The crate was
    // falling, so its height would go on changing if the physics still moved it, yet rays must
    // still hit it and report no body.
    E().Destroy(rb);
    Step(20);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    RayHit hit;
    EXPECT_TRUE(Physics::CastRay(Vec3(0, 20, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.body(), nullptr);
}

// ---- kinematic bodies, sleep -----------------------------------------------------------------

TEST_F(PhysicsTest, KinematicBodiesMoveWhereToldAndPushDynamicOnes) {
    Entity* pusher = Object("Pusher", Vec3(-3, 0.5f, 0));
    AddBox(pusher);
    Body* kin = AddBody(pusher);
    kin->isKinematic = true;
    Entity* ball = Object("Ball", Vec3(0, 0.5f, 0));
    AddBall(ball);
    AddBody(ball, false);
    Step(5);
    EXPECT_EQ(pusher->transform().position(), Vec3(-3, 0.5f, 0));  // no gravity on kinematic bodies
    for (int i = 1; i <= 40; ++i) {
        // Each step gets its own target 0.1 further on, and the last is -3 + 4 = 1. The pusher's
        // front face then stands at 1.5, so the ball's centre has to be beyond that.
        kin->MovePosition(Vec3(-3 + 0.1f * i, 0.5f, 0));
        Step();
    }
    EXPECT_NEAR(pusher->transform().position().x, 1.f, 1e-5f);
    EXPECT_GT(ball->transform().position().x, 1.5f);
}

TEST_F(PhysicsTest, ASleepingBodyStaysUntilWokenUp) {
    Entity* o = Object("Crate", Vec3(0, 5, 0));
    AddBox(o);
    Body* rb = AddBody(o);
    Step();
    // Put to sleep in mid-air, where only sleep can keep it from falling, so the height must stay
    // exactly the same. After waking, ten steps from rest drop it by about 0.2, well past the 0.1
    // asked for.
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    const float y = o->transform().position().y;
    Step(10);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    rb->WakeUp();
    Step(10);
    EXPECT_LT(o->transform().position().y, y - 0.1f);
}

TEST_F(PhysicsTest, ValuesThatAreNotNumbersAreRefused) {
    Entity* o = Object("Crate", Vec3(0, 5, 0));
    AddBox(o);
    Body* rb = AddBody(o, false);
    // Gravity is off and nothing else acts, so if one of these three calls got through, the crate
    // would leave its place or its position would stop comparing equal to itself.
    rb->SetVelocity(Vec3(NAN, 0, 0));
    rb->AddForce(Vec3(0, INFINITY, 0), ForceMode::Impulse);
    rb->MovePosition(Vec3(NAN));
    Step(3);
    EXPECT_EQ(o->transform().position(), Vec3(0, 5, 0));
    EXPECT_TRUE(Log::Contains("not a number"));
}

// ---- content files ---------------------------------------------------------------------------

TEST_F(PhysicsTest, ContentFilesCreateBodiesAndColliders) {
    ASSERT_TRUE(E().LoadSceneFromJson("Level", R"({"objects": [
        {"name": "Point", "tag": "CarPoint", "transform": {"position": [0, 0, 0]},
         "components": [{"type": "BoxShape", "size": [4, 2, 4], "isTrigger": true}]},
        {"name": "Car", "layer": 8, "transform": {"position": [10, 1, 0]},
         "components": [{"type": "Body", "mass": 2, "drag": 0.5, "useGravity": false, "locks": ["moveX", "moveY", "moveZ", "rotateX", "rotateY", "rotateZ"]},
                        {"type": "CapsuleShape", "radius": 0.4, "height": 3, "direction": 2}]}]})",
                                      "level.json"));
    Entity* car = E().Find("Car");
    ASSERT_TRUE(car);
    auto* rb = car->Get<Body>();
    ASSERT_TRUE(rb);
    EXPECT_FLOAT_EQ(rb->mass, 2);
    // The six names in the file are combined into one set of flags, which must equal the full set.
    EXPECT_EQ(rb->locks, AxisLocks::All);
    // Asked for by the base type, which finds the BoxShape the file created.
    auto* zone = E().Find("Point")->Get<Collider>();
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->isTrigger);
    RayHit hit;
    // The capsule's height counts its round ends: 3 in all, so 1.5 each way from the centre.
    // Direction 2 selects the z axis, the one this ray travels along.
    ASSERT_TRUE(Physics::CastRay(Vec3(10, 1, 5), Vec3(0, 0, -1), hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);  // the capsule lies along z: 1.5 from its centre
    EXPECT_EQ(hit.body(), rb);
}

TEST_F(PhysicsTest, BadPhysicsFieldsInContentNameTheFileAndPlace) {
    EXPECT_FALSE(E().LoadSceneFromJson("Bad", R"({"objects": [
        {"name": "Wall", "components": [{"type": "BoxShape", "size": [1, 2]}]}]})", "bad.json"));
    // The message has to give the file name and the path to the field inside the JSON, with
    // positions counted from zero, so that an author can find the bad value. Here size has two
    // numbers where three are needed.
    EXPECT_NE(E().LastLoadError().find("bad.json: /objects/0/components/0/size"), std::string::npos) << E().LastLoadError();
}

TEST_F(PhysicsTest, MeshShapesBlockRaysAndCatchBodies) {
    Entity* ground = Object("City", Vec3(0));
    auto* mesh = ground->Add<MeshShape>();
    ASSERT_TRUE(mesh->SetMesh({Vec3(-10, 0, -10), Vec3(10, 0, -10), Vec3(10, 0, 10), Vec3(-10, 0, 10)}, {0, 2, 1, 0, 3, 2}));
    // Here the indices point past the single vertex, and in the next call their number is not a
    // multiple of three. The ray and the ball below then show that the first mesh is still in
    // place.
    EXPECT_FALSE(mesh->SetMesh({Vec3(0)}, {0, 1, 2}));  // refused, the old mesh stays
    EXPECT_FALSE(mesh->SetMesh({Vec3(0), Vec3(1), Vec3(2)}, {0, 1}));
    RayHit hit;
    ASSERT_TRUE(Physics::CastRay(Vec3(2, 5, 3), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 0.f, 1e-4f);
    EXPECT_NEAR(std::abs(hit.normal.y), 1.f, 1e-4f);
    Entity* ball = Object("Ball", Vec3(0, 2, 0));
    AddBall(ball);
    AddBody(ball);
    Step(120);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
}

// A tree built ahead on a worker is the one the world uses only while the mesh is still the
// one it was built from; a mesh changed meanwhile (by SetMesh or in its fields) is built
// again, and one destroyed before the world took it in waits for its worker. Each case is
// set against the same mesh built the usual way.
TEST_F(PhysicsTest, MeshShapesPreparedInTheBackgroundFollowTheirMesh) {
    // A ramp rising along x: where a ray from above meets it tells which mesh was built.
    const auto ramp = [](float rise) {
        // At x = 6 the ray is 16 / 20 of the way along, so it meets the ramp at 0.8 times the
        // rise: 1.6 for a rise of 2, 6.4 for 8, -4.8 for -6 and -3.2 for -4.
        return std::vector<Vec3>{Vec3(-10, 0, -10), Vec3(10, rise, -10), Vec3(10, rise, 10), Vec3(-10, 0, 10)};
    };
    const std::vector<int> quad = {0, 2, 1, 0, 3, 2};
    struct Case {
        const char* what;
        std::function<void(MeshShape&)> change;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](MeshShape&) {}},
        {"replaced", [&](MeshShape& m) { m.SetMesh(ramp(8), quad); }},
        {"changed in its fields", [](MeshShape& m) { m.vertices[1].y = m.vertices[2].y = -6; }},
        {"prepared again after a change", [&](MeshShape& m) { m.SetMesh(ramp(-4), quad), m.PrepareInBackground(); }},
    };
    // Builds one ground, applies the change and returns the height the ray meets. The change comes
    // after the background work has been asked for, so the tree made there may belong to the old
    // mesh and must then not be used.
    const auto hitAt = [&](const Case& c, bool background) {
        Entity* ground = Object(c.what, Vec3(0));
        auto* mesh = ground->Add<MeshShape>();
        EXPECT_TRUE(mesh->SetMesh(ramp(2), quad));
        if (background) mesh->PrepareInBackground();
        c.change(*mesh);
        RayHit hit;
        EXPECT_TRUE(Physics::CastRay(Vec3(6, 20, 3), Vec3(0, -1, 0), hit)) << c.what;
        // Removed, with a step to carry it out, before the next ground is made in the same place;
        // otherwise a later ray could meet this one.
        Destroy(ground);
        Step(1);
        return hit.point.y;
    };
    const float unchanged = hitAt(cases[0], false);
    for (const Case& c : cases) {
        const float usual = hitAt(c, false);
        EXPECT_FLOAT_EQ(hitAt(c, true), usual) << c.what;
        // The case list is walked by reference, so comparing addresses picks out the unchanged
        // entry. For the others, the height must differ from the plain ramp, or a stale tree would
        // pass unnoticed.
        if (&c != &cases[0]) {
            EXPECT_GT(std::abs(usual - unchanged), 0.5f) << c.what << ": the change must show";
        }
    }
    // Many at once: some taken up by the workers, the rest built when the ray needs them.
    const auto manyHits = [&](bool background) {
        std::vector<Entity*> many;
        for (int i = 0; i < 24; ++i) {
            // The ramps are 20 wide and stand 100 apart, so each ray can meet only its own. Their
            // rises differ as well, giving heights of 0.4 * i, so a tree handed to the wrong mesh
            // would show.
            many.push_back(Object("Many", Vec3(100.f * i, 0, 0)));
            auto* m = many.back()->Add<MeshShape>();
            EXPECT_TRUE(m->SetMesh(ramp(0.5f * i), quad));
            if (background) m->PrepareInBackground();
        }
        std::vector<float> ys;
        for (int i = 0; i < 24; ++i) {
            RayHit hit;
            EXPECT_TRUE(Physics::CastRay(Vec3(100.f * i + 6, 20, 3), Vec3(0, -1, 0), hit)) << i;
            ys.push_back(hit.point.y);
        }
        for (Entity* o : many) Destroy(o);
        Step(1);
        return ys;
    };
    // Compared exactly, without a tolerance: where a tree was built must not change the result at
    // all.
    EXPECT_EQ(manyHits(true), manyHits(false));
    Entity* gone = Object("Gone", Vec3(0));
    auto* mesh = gone->Add<MeshShape>();
    ASSERT_TRUE(mesh->SetMesh(ramp(2), quad));
    mesh->PrepareInBackground();
    // Destroyed right after the work was asked for and before any query or step has used the mesh,
    // so a worker may still be reading it. Afterwards nothing may be left for the ray to hit.
    Destroy(gone);
    Step(1);
    EXPECT_FALSE(Physics::CastRay(Vec3(6, 20, 3), Vec3(0, -1, 0)));
}

// ---- layers ----------------------------------------------------------------------------------

struct LayerCase {
    bool ignore;
    bool landsOnFloor;
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << (c.ignore ? "ignored" : "colliding"); }
class PhysicsLayers : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(PhysicsLayers, IgnoredLayerPairsPassThroughEachOther) {
    Entity* floor = Floor();
    floor->layer = 9;
    Entity* o = Object("Ghost", Vec3(0, 1, 0));
    o->layer = 8;
    AddBox(o);
    AddBody(o);
    // Set after both objects have their layers and before the first step, so the pair is decided
    // before the box can touch the floor.
    Physics::IgnoreLayerCollision(8, 9, GetParam().ignore);
    // In 1.2 seconds a free fall covers about 7 units, far past the -2 asked for, while a box that
    // collides has time to come to rest at 0.5.
    Step(60);
    if (GetParam().landsOnFloor) EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
    else EXPECT_LT(o->transform().position().y, -2.f);
    // Asked with the layers the other way round, because the setting belongs to the pair and not
    // to an order.
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(9, 8), GetParam().ignore);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsLayers, ::testing::Values(LayerCase{false, true}, LayerCase{true, false}),
                         [](const auto& info) { return std::string(info.param.ignore ? "Ignored" : "Colliding"); });

// ---- repeatability ---------------------------------------------------------------------------

std::vector<float> RunPile() {
    // Each run has an engine and physics world of its own, so nothing such as contacts or sleep
    // state is carried from the first run to the second.
    Engine engine;
    engine.AddSubsystem(std::make_unique<PhysicsWorld>());
    Entity* floor = engine.CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->Add<BoxShape>()->size = Vec3(40, 1, 40);
    std::vector<Entity*> pile;
    // Boxes and spheres alternate, each with its own tilt and mass and a small sideways offset, so
    // the pile topples through many contacts. Any dependence on order or leftover state then has
    // many chances to show in the result.
    for (int i = 0; i < 24; ++i) {
        Entity* o = engine.CreateObject("Piece");
        o->transform().SetPosition(Vec3(0.3f * (i % 3), 1 + 1.1f * i, 0.2f * (i % 4)));
        o->transform().SetEulerAngles(Vec3(7.f * i, 13.f * i, 0));
        if (i % 2) o->Add<BoxShape>();
        else o->Add<SphereShape>();
        o->Add<Body>()->mass = 1 + 0.1f * i;
        pile.push_back(o);
    }
    engine.RunFrames(200, 0.02);
    std::vector<float> out;
    for (Entity* o : pile) {
        const Vec3 p = o->transform().position();
        const Quat q = o->transform().rotation();
        // Seven floats per piece, position before rotation, so index 1 of the result is the height
        // of the first piece.
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}

TEST(PhysicsRepeatability, TwoRunsWithTheSameInputsEndInTheSamePlaces) {
    const std::vector<float> a = RunPile();
    const std::vector<float> b = RunPile();
    // Has to stop the test on a mismatch, since the comparison below reads as many bytes from b as
    // a holds.
    ASSERT_EQ(a.size(), b.size());
    // Compares the bytes, not the values within a tolerance: a difference in the last bit of one
    // number is already a failure.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // The pile did tumble (a run that did nothing would pass trivially).
    EXPECT_LT(a[1], 10.f);
}

}  // namespace
