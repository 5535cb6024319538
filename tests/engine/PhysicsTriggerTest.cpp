// Trigger volumes, touch-starts and scene queries.
#include <algorithm>
#include <functional>
#include <iterator>

#include "PhysicsFixture.h"

using namespace engine;
using enginetest::PhysicsRecorder;
using enginetest::PhysicsTest;
using Events = std::vector<std::string>;

namespace {

// A delivery point and a car-sized ball, both listening.
class PhysicsTriggers : public PhysicsTest {
public:
    // Lets the EndCase lambdas, which are not members, reach the engine; the fields below are
    // public for the same reason.
    Engine& Eng() { return E(); }

protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        zone = Object("Zone", Vec3(0));
        // Four units a side, centred on the origin, so it reaches from -2 to 2 on each axis. It
        // has no body: the pair is reported because the mover has one.
        zoneCollider = AddBox(zone, Vec3(4), true);
        zone->Add<PhysicsRecorder>();
        mover = Object("Mover", Vec3(-10, 0, 0));
        moverCollider = AddBall(mover);
        // Without gravity the ball stays where a test puts it, so only deliberate moves start or
        // end an overlap.
        moverBody = AddBody(mover, false);
        mover->Add<PhysicsRecorder>();
    }

public:
    Entity* zone = nullptr;
    Entity* mover = nullptr;
    BoxShape* zoneCollider = nullptr;
    SphereShape* moverCollider = nullptr;
    Body* moverBody = nullptr;
};

// The ball starts at x = -4 with radius 0.5 and has 1.5 to travel before its edge reaches the
// zone's face at -2. At 0.1 per step that takes about 15 steps, so the limit of 60 only stops a
// run in which nothing is reported.
TEST_F(PhysicsTriggers, EnterOnTheFirstStepOfOverlapThenStayOnEveryStep) {
    mover->transform().SetPosition(Vec3(-4, 0, 0));
    moverBody->SetVelocity(Vec3(5, 0, 0));  // 0.1 per step; the ball's edge meets the zone at x = -2.5
    int enteredAt = -1;
    for (int i = 0; i < 60 && enteredAt < 0; ++i) {
        // The position at the start of the step is kept because that is the one the overlap is
        // judged on. The reporting step must start past -2.5, but by no more than the 0.1 covered
        // in the step before.
        const float before = mover->transform().position().x;
        Step();
        if (!events.empty()) {
            enteredAt = i;
            // Reported on the step that began overlapping, not one later.
            EXPECT_GT(before, -2.5f);
            // The small extra margin absorbs float rounding from adding up many steps.
            EXPECT_LT(before, -2.5f + 0.1f + 1e-4f);
        }
    }
    ASSERT_GE(enteredAt, 0);
    // Both sides hear the enter, and no stay comes with it in the same step. The comparison is
    // exact, so the order, zone first, is checked as well.
    EXPECT_EQ(Take(), (Events{"Zone enter Mover", "Mover enter Zone"}));
    Step(5);
    Events stays;
    // Each step adds one stay for each side, so five steps give ten lines in alternating order.
    for (int i = 0; i < 5; ++i) stays.insert(stays.end(), {"Zone stay Mover", "Mover stay Zone"});
    EXPECT_EQ(Take(), stays);
}

// How an overlap ends, and who hears about it.
struct EndCase {
    const char* name;
    // Runs against the live fixture once the overlap is established, and makes the one change that
    // should end it.
    std::function<void(PhysicsTriggers&)> end;
    // The exact lines from the frames after the change. An object that has been destroyed or
    // deactivated does not appear as a listener.
    Events expected;
    int frames = 1;
};
// GoogleTest finds this by overload and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
class PhysicsTriggerEnds : public PhysicsTriggers, public ::testing::WithParamInterface<EndCase> {};

// Each case starts from the same settled overlap, applies its change, and must give its exits
// within the given frames. The three steps at the end catch a repeated exit or a stay from a pair
// that was not forgotten.
TEST_P(PhysicsTriggerEnds, ExitComesOnceAndStaysStop) {
    mover->transform().SetPosition(Vec3(0.5f, 0, 0));
    Step(3);
    // The first step gives two enters and the next two steps give two stays each: 2 + 4 = 6.
    // Taking them here also leaves the list empty for the exits.
    ASSERT_EQ(Take().size(), 6u);
    GetParam().end(*this);
    Step(GetParam().frames);
    EXPECT_EQ(Take(), GetParam().expected);
    Step(3);
    EXPECT_EQ(Take(), Events{});
}

// The rule across the cases is that an object hears the exit as long as it is itself still live.
// Moving away, or disabling or destroying just a collider, leaves both objects able to listen, so
// two lines are expected. Deactivating or destroying a whole object leaves one line, heard by the
// other side.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsTriggerEnds,
    ::testing::Values(
        EndCase{"Leaves", [](PhysicsTriggers& t) { t.mover->transform().SetPosition(Vec3(10, 0, 0)); },
                {"Zone exit Mover", "Mover exit Zone"}},
        EndCase{"MoverDeactivated", [](PhysicsTriggers& t) { t.mover->SetLive(false); }, {"Zone exit Mover"}},
        EndCase{"ZoneDeactivated", [](PhysicsTriggers& t) { t.zone->SetLive(false); }, {"Mover exit Zone"}},
        // The player's capsule switched off in a car: its own object still hears it.
        EndCase{"MoverColliderDisabled", [](PhysicsTriggers& t) { t.moverCollider->SetEnabled(false); },
                {"Zone exit Mover", "Mover exit Zone"}},
        EndCase{"ZoneColliderDisabled", [](PhysicsTriggers& t) { t.zoneCollider->SetEnabled(false); },
                {"Zone exit Mover", "Mover exit Zone"}},
        EndCase{"MoverDestroyed", [](PhysicsTriggers& t) { t.Eng().Destroy(t.mover); }, {"Zone exit Mover"}},
        EndCase{"ZoneDestroyed", [](PhysicsTriggers& t) { t.Eng().Destroy(t.zone); }, {"Mover exit Zone"}},
        EndCase{"ColliderComponentDestroyed", [](PhysicsTriggers& t) { t.Eng().Destroy(t.moverCollider); },
                {"Zone exit Mover", "Mover exit Zone"}},
        // No physics step before the object is freed: the exit goes out while it is torn down.
        EndCase{"DestroyedWhileTimeStandsStill",
                [](PhysicsTriggers& t) {
                    t.Eng().SetTimeScale(0);
                    t.Eng().Destroy(t.mover);
                },
                {"Zone exit Mover"}},
        EndCase{"DisabledThenDestroyedInOneFrame",
                [](PhysicsTriggers& t) {
                    // With time stopped no physics step sees the disabled collider before its
                    // object goes too. The two changes together must still give a single exit, not
                    // one for each.
                    t.Eng().SetTimeScale(0);
                    t.moverCollider->SetEnabled(false);
                    t.Eng().Destroy(t.mover);
                },
                {"Zone exit Mover"}},
        EndCase{"SceneReplaced",
                [](PhysicsTriggers& t) {
                    // The zone has to outlive the load to hear anything; the mover goes with the
                    // old scene, and its removal must produce the exit. The new scene is empty, so
                    // nothing else can add events.
                    t.Eng().KeepAcrossLoads(t.zone);
                    // An ASSERT returns from the function it is in, which works here because the
                    // lambda returns void.
                    ASSERT_TRUE(t.Eng().LoadSceneFromJson("Next", R"({"objects": []})", "next.json"));
                },
                {"Zone exit Mover"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTriggers, BodyOwnerHearsAboutItsChildColliders) {
    // A car: the body on the root, the collider on a child; only the root listens.
    Entity* car = Object("Car", Vec3(0.5f, 5, 0));
    // The body sits on the root while the collider is added to the child below, so the object that
    // owns the body and the one that owns the collider differ.
    AddBody(car, false);
    car->Add<PhysicsRecorder>();
    Entity* hull = Object("Hull", Vec3(0.5f, 5, 0), car);
    AddBox(hull);
    // At y = 5 the hull's underside is at 4.5, clear of the zone's top at 2. This step lets the
    // world take in the car while it is still outside, and the list is emptied before the real
    // move.
    Step();
    Take();
    // Only the root is moved; the hull must follow it into the zone.
    car->transform().SetPosition(Vec3(0.5f, 0, 0));
    Step();
    Events got = Take();
    // The order of the two reports is not part of this test, so they are sorted before comparing.
    std::sort(got.begin(), got.end());
    // The two sides are named differently: the report reaches the root, which has the body, while
    // the zone is told of the child that holds the collider.
    EXPECT_EQ(got, (Events{"Car enter Zone", "Zone enter Hull"}));
}

// Records, for each report it hears, which of its own colliders the report is about.
class OwnSideRecorder : public Component {
public:
    // Kept on the component rather than in the shared log, since these lines have an extra part
    // naming the listener's own collider.
    std::vector<std::string> heard;
    void OnZoneEnter(Collider& other) override { Note("enter", other); }
    void OnZoneExit(Collider& other) override { Note("exit", other); }

private:
    void Note(const char* what, Collider& other) {
        const PhysicsWorld* world = PhysicsWorld::Get();
        // Has to be asked for during the handler, as the world gives null outside one. A missing
        // collider is written as a question mark, so the comparison fails with readable text
        // instead of a null access.
        const Collider* own = world ? world->NotifiedCollider() : nullptr;
        heard.push_back(std::string(what) + " " + other.entity().name + " by " + (own ? own->entity().name : "?"));
    }
};

TEST_F(PhysicsTriggers, ABodyTellsWhichOfItsCollidersAReportIsAbout) {
    // A car whose hull and wide sensor (a trigger) both reach the zone: the body hears both,
    // and can tell them apart. Outside a handler there is no such collider.
    Entity* car = Object("Car", Vec3(0, 20, 0));
    AddBody(car, false);
    auto* recorder = car->Add<OwnSideRecorder>();
    AddBox(Object("Hull", Vec3(0, 20, 0), car));
    // Its radius of 3.5 reaches down to 16.5 from y = 20, still far above the zone. It is a
    // trigger meeting another trigger, which is reported because the car has a body.
    AddBall(Object("Sensor", Vec3(0, 20, 0), car), 3.5f, true);
    Step();
    // Checked once after a step with the car far from the zone and again after the enters, to show
    // that the value does not linger past the handlers.
    EXPECT_EQ(world->NotifiedCollider(), nullptr);
    car->transform().SetPosition(Vec3(0.5f, 0, 0));
    Step();
    std::vector<std::string> got = recorder->heard;
    std::sort(got.begin(), got.end());
    // One line for each collider of the body. The hull and the sensor overlap each other as well,
    // yet no report between the two is expected.
    EXPECT_EQ(got, (Events{"enter Zone by Hull", "enter Zone by Sensor"}));
    EXPECT_EQ(world->NotifiedCollider(), nullptr);
}

TEST_F(PhysicsTriggers, AHandlerMayDestroyOrDeactivateWhatItHears) {
    // Three balls enter at once; the zone's listener destroys one, deactivates another and
    // switches the zone off on the way.
    struct Bouncer : Component {
        int seen = 0;
        // Changes the scene while the world is still handing out this step's enters, so the world
        // must cope with pairs whose objects vanish or go quiet halfway through.
        void OnZoneEnter(Collider& other) override {
            ++seen;
            if (other.entity().name == "A") GetEngine().Destroy(&other.entity());
            if (other.entity().name == "B") other.entity().SetLive(false);
            if (other.entity().name == "C") entity().SetLive(false);
        }
    };
    auto* bouncer = zone->Add<Bouncer>();
    for (const char* name : {"A", "B", "C", "D"}) {
        // All start at the origin, inside the zone, so their enters fall due in the same step.
        Entity* o = Object(name, Vec3(0, 0, 0));
        AddBall(o, 0.3f);
        AddBody(o, false);
    }
    // The two further steps run the world on after the changes, when stale pairs would be touched
    // again.
    Step(3);
    // A lower bound, because once C has switched the zone off the test does not settle whether D
    // is still reported.
    EXPECT_GE(bouncer->seen, 3);
    EXPECT_FALSE(zone->liveSelf());
}

// Which pairs of a trigger with something are reported: at least one side needs a body.
struct PairCase {
    const char* name;
    bool otherIsTrigger;
    // The point itself never gets a body, so this field alone decides whether the pair has one.
    int otherBody;  // 0 none, 1 dynamic, 2 kinematic
    bool reported;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
class PhysicsTriggerPairs : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// The other box is centred at x = 1 and spans 0.5 to 1.5, well inside the point's -2 to 2. The
// overlap is therefore certain in every case, and only the kind of collider and body varies.
TEST_P(PhysicsTriggerPairs, ReportedWhenOneSideHasABody) {
    const PairCase& c = GetParam();
    Entity* point = Object("Point", Vec3(0));
    AddBox(point, Vec3(4), true);
    point->Add<PhysicsRecorder>();
    Entity* other = Object("Other", Vec3(1, 0, 0));
    AddBox(other, Vec3(1), c.otherIsTrigger);
    if (c.otherBody) {
        Body* rb = AddBody(other, false);
        // Both kinds are built as a body without gravity, so the flag is the only difference
        // between the dynamic and kinematic cases.
        rb->isKinematic = c.otherBody == 2;
    }
    Step(2);
    const Events got = Take();
    // Only the point has a recorder, so two steps give two lines: the enter, then one stay.
    if (c.reported) EXPECT_EQ(got, (Events{"Point enter Other", "Point stay Other"}));
    else EXPECT_EQ(got, Events{});
}

// The two cases with no body on either side expect silence, and being a trigger on both sides does
// not change that.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsTriggerPairs,
                         ::testing::Values(PairCase{"DynamicSolid", false, 1, true},
                                           PairCase{"KinematicSolid", false, 2, true},
                                           PairCase{"KinematicTrigger", true, 2, true},
                                           PairCase{"DynamicTrigger", true, 1, true},
                                           PairCase{"StaticSolid", false, 0, false},
                                           PairCase{"StaticTrigger", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TriggerBookkeepingHoldsManyOverlapsAtOnce) {
    Entity* point = Object("Point", Vec3(0));
    AddBox(point, Vec3(30, 4, 30), true);
    auto* rec = point->Add<PhysicsRecorder>();
    (void)rec;
    for (int i = 0; i < 100; ++i) {
        // A grid of ten by ten. For i = 37 the column is 7 and the row 3, giving x = 5.5 and z =
        // -4.5. Centres run from -12 to 10.5, inside the trigger's -15 to 15, and the gap of 2.5
        // keeps balls of radius 0.5 from touching one another.
        Entity* o = Object("Car", Vec3(-12.f + 2.5f * (i % 10), 0, -12.f + 2.5f * static_cast<float>(i / 10)));
        AddBall(o, 0.5f);
        AddBody(o, false);
    }
    Step();
    // Since no two balls touch, the pairs are exactly the point with each ball.
    EXPECT_EQ(world->PairCount(), 100u);
    // The balls share one name, so a single string counts the enters of all of them.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Point enter Car"), 100);
    Take();
    Step();
    // Every overlap must come through to the second step; a lost pair would lower this count or
    // show up as a second enter instead.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Point stay Car"), 100);
}

// ---- touch-starts ----------------------------------------------------------------------------

TEST_F(PhysicsTest, ACrashIsOneTouchStartWithTheOtherColliderAndTheClosingSpeed) {
    // The ordinary floor under another name: a collider without a body, with its top at y = 0.
    Entity* wall = Floor("Wall");
    wall->tag = "Crash";
    auto* wallRec = wall->Add<PhysicsRecorder>();
    // The box is one unit high, so its underside starts at 2.5 and that is how far it falls.
    Entity* car = Object("Car", Vec3(0, 3, 0));
    AddBox(car);
    AddBody(car);
    auto* carRec = car->Add<PhysicsRecorder>();
    // Steps are 0.02 long, so this is 1.6 seconds while the fall takes about 0.7. The rest of the
    // time the car lies on the wall, where lasting contact must not count as another touch.
    Step(80);
    EXPECT_EQ(carRec->collisions, 1);
    EXPECT_EQ(wallRec->collisions, 1);
    EXPECT_EQ(carRec->last.entity, wall);
    EXPECT_EQ(carRec->last.collider, wall->Get<Collider>());
    // The wall has no body, and the report says so with null while still giving its entity and
    // collider.
    EXPECT_EQ(carRec->last.body, nullptr);
    EXPECT_EQ(carRec->last.entity->tag, "Crash");
    EXPECT_NEAR(carRec->last.normal.y, 1.f, 1e-3f);  // from the wall towards the car
    // Each side gets the normal pointing towards itself, so the two are opposite.
    EXPECT_NEAR(wallRec->last.normal.y, -1.f, 1e-3f);
    // Fallen 2.5 m: about 7 m/s, the wall coming up at the car.
    EXPECT_GT(carRec->last.relativeVelocity.y, 6.5f);
    // The velocity is the other object's as seen by the listener: the wall's 0 minus the car's -7
    // gives about +7. The wall gets the same value with the sign turned.
    EXPECT_LT(carRec->last.relativeVelocity.y, 7.5f);
    EXPECT_NEAR(wallRec->last.relativeVelocity.y, -carRec->last.relativeVelocity.y, 1e-5f);
    // The contact lies near the wall's top; the margin allows for the car sinking in or stopping a
    // little short within a step.
    EXPECT_NEAR(carRec->last.point.y, 0.f, 0.1f);
}

TEST_F(PhysicsTest, TriggersNeverTouchAndSolidsNeverTrigger) {
    Floor();
    Entity* ghost = Object("Ghost", Vec3(0, 2, 0));
    AddBox(ghost, Vec3(1), true);
    AddBody(ghost);
    ghost->Add<PhysicsRecorder>();
    Step(60);
    // The floor's underside is at -1, so a centre below that has passed right through. The 1.2
    // seconds of falling leave ample room for it.
    EXPECT_LT(ghost->transform().position().y, -1.f);  // fell through
    EXPECT_EQ(std::count(events.begin(), events.end(), "Ghost touch Floor"), 0);
    // Passing through the floor's whole thickness takes several steps, but it is still one overlap
    // and so one enter.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Ghost enter Floor"), 1);
}

// ---- queries ---------------------------------------------------------------------------------

class PhysicsQueries : public PhysicsTest {
protected:
    // Three unit boxes in a row along z. Their near faces are at 1.5 for the trigger, 4.5 for L3
    // and 9.5 for L5, and the expected distances in the queries come from these. No test on this
    // scene steps the engine, so queries must see colliders that have just been added.
    void SetUp() override {
        PhysicsTest::SetUp();
        Entity* t = Object("T", Vec3(0, 0, 2));
        AddBox(t, Vec3(1), true);
        Entity* a = Object("L3", Vec3(0, 0, 5));
        // A layer is an index, while the queries take a bit mask: layer 3 is picked by 1 << 3.
        a->layer = 3;
        AddBox(a);
        Entity* b = Object("L5", Vec3(0, 0, 10));
        b->layer = 5;
        AddBox(b);
    }
};

struct RayCase {
    const char* name;
    int mask;
    bool triggers;
    float maxDistance;
    const char* hit;  // null: nothing
    // Read only when a hit is expected; cases that miss leave it 0.
    float distance;
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
class PhysicsRaycast : public PhysicsQueries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(PhysicsRaycast, IgnoresCollidersOutsideTheMaskAndTriggersUnlessAsked) {
    const RayCase& c = GetParam();
    RayHit hit;
    // The direction is deliberately two units long. The expected 4.5 is in world units, so the
    // length of the direction must not scale the result; counted in multiples of it, the hit would
    // be at 2.25.
    const bool got = Physics::CastRay(Vec3(0), Vec3(0, 0, 2), c.maxDistance, c.mask, &hit, c.triggers);
    if (!c.hit) {
        EXPECT_FALSE(got) << hit.entity()->name;
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.entity()->name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    // The ray starts at the origin and runs along z, so the point's z equals the distance.
    EXPECT_NEAR(hit.point.z, c.distance, 1e-4f);
    // The normal of the near face looks back at the ray's origin.
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);
}

// Rays cast side by side give each what it gets cast alone: the same collider, point,
// normal and distance, under every mask, trigger setting and length above, with a ray
// that has no direction and one that passes everything among them.
TEST_P(PhysicsRaycast, RaysCastTogetherHitWhatEachHitsAlone) {
    const RayCase& c = GetParam();
    // The third ray starts at z = 0.5 and drifts sideways: it meets L3's face at x = -0.45 + 0.05
    // * 4 = -0.25. That path is about 4.005 long, so a limit of 4 just misses it. The fourth has
    // no direction, the fifth runs 0.01 inside the boxes' edge, and the last passes beside them
    // all.
    const Physics::RayProbe probes[] = {{Vec3(0), Vec3(0, 0, 2), c.maxDistance},
                                        {Vec3(0.4f, 0.3f, 0), Vec3(0, 0, 1), c.maxDistance},
                                        {Vec3(-0.45f, 0, 0.5f), Vec3(0.05f, 0, 1), c.maxDistance},
                                        {Vec3(0.2f, -0.6f, 0), Vec3(0), c.maxDistance},
                                        {Vec3(0, 0.49f, 0), Vec3(0, 0, 1), c.maxDistance},
                                        {Vec3(2, 0, 0), Vec3(0, 0, 1), c.maxDistance}};
    // Results come back by index, one for each probe in the same place.
    RayHit together[std::size(probes)];
    Physics::CastRays(probes, together, c.mask, c.triggers);
    int hits = 0;
    for (std::size_t i = 0; i < std::size(probes); ++i) {
        SCOPED_TRACE("ray " + std::to_string(i));
        RayHit alone;
        const bool got = Physics::CastRay(probes[i].origin, probes[i].direction, probes[i].maxDistance, c.mask, &alone, c.triggers);
        // The batch call gives no flag for each ray, so a null collider is what marks a miss.
        ASSERT_EQ(together[i].collider != nullptr, got);
        if (!got) continue;
        ++hits;
        EXPECT_EQ(together[i].collider, alone.collider);
        // Compared for exact equality, not nearness: casting together may not change even the last
        // bit.
        EXPECT_EQ(together[i].point, alone.point);
        EXPECT_EQ(together[i].normal, alone.normal);
        EXPECT_EQ(together[i].distance, alone.distance);
    }
    // Guards against both ways of casting wrongly agreeing on nothing: some ray must hit exactly
    // when the table expects a hit.
    EXPECT_EQ(hits > 0, c.hit != nullptr);
}

// The layer 0 case selects just the trigger's layer and still finds nothing, as triggers were not
// asked for. The limit of 4 ends half a unit before L3's face.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsRaycast,
                         ::testing::Values(RayCase{"AllLayers", Physics::kAllLayers, false, Physics::kInfinity, "L3", 4.5f},
                                           RayCase{"OnlyFar", 1 << 5, false, Physics::kInfinity, "L5", 9.5f},
                                           RayCase{"Both", 1 << 3 | 1 << 5, false, Physics::kInfinity, "L3", 4.5f},
                                           RayCase{"Neither", 1 << 7, false, Physics::kInfinity, nullptr, 0},
                                           RayCase{"WithTriggers", Physics::kAllLayers, true, Physics::kInfinity, "T", 1.5f},
                                           RayCase{"TriggerLayerOnly", 1 << 0, false, Physics::kInfinity, nullptr, 0},
                                           RayCase{"TooShort", Physics::kAllLayers, false, 4.f, nullptr, 0},
                                           RayCase{"ZeroLength", Physics::kAllLayers, false, 0.f, nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsQueries, RaycastAllSortsByDistanceAndSphereQueriesFindNeighbours) {
    // Keeps the order of the hits, so comparing the names also checks the sorting by distance.
    auto names = [](const std::vector<RayHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.entity()->name);
        return out;
    };
    EXPECT_EQ(names(Physics::CastRayAll(Vec3(0), Vec3(0, 0, 1))), (std::vector<std::string>{"L3", "L5"}));
    EXPECT_EQ(names(Physics::CastRayAll(Vec3(0), Vec3(0, 0, 1), 100, Physics::kAllLayers, true)),
              (std::vector<std::string>{"T", "L3", "L5"}));
    // A limit of 7 reaches L3 at 4.5 but not L5 at 9.5.
    EXPECT_EQ(names(Physics::CastRayAll(Vec3(0), Vec3(0, 0, 1), 7)), (std::vector<std::string>{"L3"}));
    EXPECT_TRUE(Physics::CastRayAll(Vec3(0), Vec3(0)).empty());

    // The sphere spans z 5 to 7 and L3 ends at 5.5, so it overlaps that box alone.
    const auto near5 = Physics::OverlapSphere(Vec3(0, 0, 6), 1.f);
    ASSERT_EQ(near5.size(), 1u);
    EXPECT_EQ(near5[0]->entity().name, "L3");
    // This sphere spans z -1 to 15 and takes in all the boxes; the mask leaves just L5.
    EXPECT_EQ(Physics::OverlapSphere(Vec3(0, 0, 7), 8.f, 1 << 5).size(), 1u);
    // The small sphere lies wholly inside the trigger, so the flag alone decides between none and
    // one.
    EXPECT_EQ(Physics::OverlapSphere(Vec3(0, 0, 2), 0.2f).size(), 0u);
    EXPECT_EQ(Physics::OverlapSphere(Vec3(0, 0, 2), 0.2f, Physics::kAllLayers, true).size(), 1u);

    RayHit hit;
    ASSERT_TRUE(Physics::CastSphere(Vec3(0), 0.5f, Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.entity()->name, "L3");
    // The distance is how far the centre travels: L3's face at 4.5 less the radius of 0.5 is 4.
    // The trigger in front of it is passed over.
    EXPECT_NEAR(hit.distance, 4.f, 0.05f);
}

TEST_F(PhysicsTest, QueriesWithoutAWorldFindNothing) {
    engine::Engine other;  // no physics installed
    RayHit hit;
    EXPECT_FALSE(Physics::CastRay(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0), 1).empty());
}

}  // namespace
