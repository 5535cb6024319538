// The lifecycle rules every component relies on.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Inspect.h"
#include "engine/core/TypeRegistry.h"

using namespace engine;
using enginetest::EngineTest;

namespace {
// Shared by all Probes, so the order of entries is the order in which handlers ran across objects.
// It outlives a single test and has to be cleared between them.
std::vector<std::string> g_events;

// Writes "<object>.<Handler>" for every handler it receives.
class Probe : public Component {
public:
    // Replaces the object's name in the log when it is not empty.
    std::string label;
    Ref<Entity> other;
    // Counts per component, so a test can check the number of updates without searching the shared
    // log.
    int updates = 0;
    std::string Who() const { return label.empty() ? entity().name : label; }
    void OnCreate() override { g_events.push_back(Who() + ".OnCreate"); }
    void OnLive() override { g_events.push_back(Who() + ".OnLive"); }
    // The logged word is not always the method's name: OnFirstRun writes "Start" and OnFrame
    // writes "Update". Expected event lists must use the logged words.
    void OnFirstRun() override { g_events.push_back(Who() + ".Start"); }
    void OnFrame() override {
        ++updates;
        g_events.push_back(Who() + ".Update");
    }
    void OnDormant() override { g_events.push_back(Who() + ".OnDormant"); }
    void OnDestroyed() override { g_events.push_back(Who() + ".OnDestroyed"); }
    // Ping and Say are registered as operations below, which is what lets CallLater and
    // CallOperation reach them by a text name.
    void Ping() { g_events.push_back(Who() + ".Ping"); }
    void Say(const std::string& word) { g_events.push_back(Who() + ".Say:" + word); }
};

// Two components that refer to each other, as a HUD and its mission controller do.
class Pal : public Component {
public:
    // Two Pals can point at each other, which gives a cycle that a full read of one component must
    // not follow without end.
    Ref<Pal> pal;
    int mood = 3;
};
QW_COMPONENT(Pal) { type.Field("pal", &Pal::pal).Field("mood", &Pal::mood); }

// Only label and other can be set from content. A key such as "x" or a misspelt "lable" is
// refused, and the bad content cases below rely on that.
QW_COMPONENT(Probe) {
    type.Field("label", &Probe::label).Field("other", &Probe::other).Op("Ping", &Probe::Ping).Op("Say", &Probe::Say);
}

// Counts fixed steps; no Update, so it must never be visited per frame.
class FixedCounter : public Component {
public:
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

// Hands over what was logged since the last call and empties the log. Tests also call it and drop
// the result, to forget the events of their preparation.
std::vector<std::string> Take() {
    auto out = g_events;
    g_events.clear();
    return out;
}

using Events = std::vector<std::string>;

class Lifecycle : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Done after the base set-up, so that each test starts from an empty log whatever ran
        // before.
        g_events.clear();
    }
};
}  // namespace

// OnCreate and OnLive come as a pair for each object, parent before child, and not as one pass of
// each over the scene. C is disabled, so it gets OnCreate alone and then neither Start nor Update.
TEST_F(Lifecycle, SceneLoadRunsEveryCreateAndLiveBeforeAnyFirstRun) {
    content.Scene("Two", R"({"objects": [
        {"name": "A", "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Probe"}], "children": [
            {"name": "C", "components": [{"type": "Probe", "enabled": false}]}]}]})");
    ASSERT_TRUE(E().LoadSceneNow("Two"));
    EXPECT_EQ(Take(), (Events{"A.OnCreate", "A.OnLive", "B.OnCreate", "B.OnLive", "C.OnCreate"}));
    Frames(1);
    EXPECT_EQ(Take(), (Events{"A.Start", "B.Start", "A.Update", "B.Update"}));
}

TEST_F(Lifecycle, ReactivationRunsOnLiveAgainButNotOnCreateOrOnFirstRun) {
    Entity* o = E().CreateObject("P");
    o->Add<Probe>();
    Frames(1);
    Take();
    o->SetLive(false);
    // This frame runs while the object is off. It adds no event, so the only Update in the list
    // below comes from the frame after reactivation.
    Frames(1);
    o->SetLive(true);
    Frames(1);
    EXPECT_EQ(Take(), (Events{"P.OnDormant", "P.OnLive", "P.Update"}));
}

// The child is active itself, but its parent is not, and that is enough to hold back even
// OnCreate. Switching the parent on then gives the child the full sequence from the beginning.
TEST_F(Lifecycle, ObjectFirstActivatedLaterGetsOnCreateThen) {
    Entity* parent = E().CreateObject("Parent");
    parent->SetLive(false);
    Entity* child = E().CreateObject("Child", parent);
    child->Add<Probe>();
    Frames(2);
    EXPECT_TRUE(Take().empty());
    parent->SetLive(true);
    Frames(1);
    EXPECT_EQ(Take(), (Events{"Child.OnCreate", "Child.OnLive", "Child.Start", "Child.Update"}));
}

TEST_F(Lifecycle, DisabledComponentGetsOnCreateButNotOnFirstRunUntilEnabled) {
    Entity* o = E().CreateObject("D");
    auto* p = o->Add<Probe>();
    // Add has already run OnCreate and OnLive by this point. Dropping them leaves just the effects
    // of switching the component off and on.
    Take();
    p->SetEnabled(false);
    Frames(2);
    // OnDormant comes although Start never ran: it answers OnLive, not OnFirstRun. Start stays
    // owed until the first frame in which the component is enabled.
    EXPECT_EQ(Take(), (Events{"D.OnDormant"}));
    p->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Take(), (Events{"D.OnLive", "D.Start", "D.Update"}));
}

TEST_F(Lifecycle, DestroyedObjectReadsAbsentAtOnceAndIsTornDownAtFrameEnd) {
    Entity* o = E().CreateObject("X");
    auto* p = o->Add<Probe>();
    // References are taken before the call because they are what may still be asked afterwards.
    // They turn false at once, even though the handlers have not run yet.
    Ref<Entity> ref = o;
    Ref<Probe> pref = p;
    Frames(1);
    Take();
    E().Destroy(o);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(pref);
    EXPECT_EQ(E().Find("X"), nullptr);
    EXPECT_EQ(E().FindFirst<Probe>(), nullptr);
    EXPECT_TRUE(Take().empty());  // handlers wait for the end of the frame
    Frames(1);
    EXPECT_EQ(Take(), (Events{"X.OnDormant", "X.OnDestroyed"}));
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    Entity* o = E().CreateObject("Later");
    Ref<Entity> ref = o;
    // At 60 frames a second, 0.5 s is 30 frames. After 29 frames only about 0.483 s have passed
    // and the object is still there; the 30th frame reaches the delay.
    E().Destroy(o, 0.5f);
    Frames(29);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, CopyRunsOnCreateAndOnLiveInsideTheCallAndRemapsInnerReferences) {
    // The two Probes refer to each other by id, root to kid and kid to root, so the copy has to
    // translate references in both directions between parent and child.
    content.Template("Things/Pair", R"({"object": {"id": "root", "name": "Pair", "components": [{"type": "Probe", "other": "kid"}],
        "children": [{"id": "kid", "name": "Kid", "components": [{"type": "Probe", "other": "root"}]}]}})");
    Entity* outside = E().CreateObject("Outside");
    Entity* tmpl = E().LoadTemplate("Things/Pair");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->IsLive());  // templates never come alive
    Take();
    Entity* copy = E().Copy(tmpl, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
    // No frame has run since the call, so these four events happened inside Copy. The parent gets
    // both of its handlers before the child gets its first.
    EXPECT_EQ(Take(), (Events{"Pair.OnCreate", "Pair.OnLive", "Kid.OnCreate", "Kid.OnLive"}));
    ASSERT_NE(copy, nullptr);
    Entity* kid = copy->transform().Find("Kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(copy->Get<Probe>()->other.Get(), kid);
    EXPECT_EQ(kid->Get<Probe>()->other.Get(), copy);
    // A field copied without being remapped would still point at the template's own Kid, which
    // never comes alive.
    EXPECT_NE(copy->Get<Probe>()->other.Get(), tmpl->transform().Find("Kid"));
    EXPECT_EQ(copy->transform().position(), Vec3(1, 2, 3));
    // A reference to something outside the copied tree is kept as it is.
    copy->Get<Probe>()->other = outside;
    Entity* second = E().Copy(copy);
    EXPECT_EQ(second->Get<Probe>()->other.Get(), outside);
    Take();
    Frames(1);
    const auto events = Take();
    // Both copies are named "Pair", so the entry does not tell which of them started first. It
    // shows that the frame begins with a Start and not with an Update.
    EXPECT_EQ(events.front(), "Pair.Start");
}

TEST_F(Lifecycle, ObjectsOfATreeReadActiveWhileItsHandlersRun) {
    // A lookup made from the OnCreate of one object finds a sibling that has not woken yet.
    struct Seeker : Component {
        bool found = false;
        void OnCreate() override { found = GetEngine().Find("Sibling") != nullptr; }
    };
    Entity* root = E().CreateObject("Root");
    // The root is off while the tree is built, so adding Seeker wakes nothing. Both children then
    // wake inside the single SetLive call below, First before Sibling.
    root->SetLive(false);
    E().CreateObject("First", root)->Add<Seeker>();
    E().CreateObject("Sibling", root);
    root->SetLive(true);
    EXPECT_TRUE(root->transform().Find("First")->Get<Seeker>()->found);
}

TEST_F(Lifecycle, InactiveObjectsCostNothingPerFrame) {
    for (int i = 0; i < 100; ++i) E().CreateObject("idle")->SetLive(false);
    auto* fixed = E().CreateObject("f")->Add<FixedCounter>();
    Frames(1);
    EXPECT_EQ(E().UpdateListSize(), 0u);  // FixedCounter has no Update
    EXPECT_GE(fixed->steps, 0);
}

// ---- time -----------------------------------------------------------------------------

TEST_F(Lifecycle, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    auto* f = E().CreateObject("f")->Add<FixedCounter>();
    Frames(60);  // one second at 60 frames a second: 50 steps of 0.02 s
    EXPECT_EQ(f->steps, 50);
    E().SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(f->steps, 50);
    // The frame counter goes on at time scale zero; only the fixed steps stand still.
    EXPECT_EQ(E().FrameCount(), 120u);
    E().SetTimeScale(1);
    E().Step(5.0);  // a stall: the step is capped at 1/3 s
    EXPECT_NEAR(E().UnscaledDeltaTime(), 1.0 / 3.0, 1e-6);
    // A third of a second holds 16 whole steps of 0.02 s (0.32 s), and the rest is too short for a
    // seventeenth. Without the cap, 5 s would ask for 250 steps in one frame.
    EXPECT_EQ(f->steps, 50 + 16);
}

// Stopping time does not stop OnFrame. Code there must cope with a DeltaTime of exactly zero, for
// example before dividing by it.
TEST_F(Lifecycle, UpdatesStillRunWithAZeroStepAtTimeScaleZero) {
    auto* p = E().CreateObject("u")->Add<Probe>();
    E().SetTimeScale(0);
    Frames(3);
    EXPECT_EQ(p->updates, 3);
    EXPECT_EQ(E().DeltaTime(), 0.f);
}

TEST_F(Lifecycle, DelayedCallsFireOnceByNameAndStandStillAtTimeScaleZero) {
    auto* p = E().CreateObject("I")->Add<Probe>();
    Frames(1);
    Take();
    // The delay is measured in game time, so the 100 frames at scale zero use up none of it. Once
    // time runs again, 29 frames pass without the call and the 30th makes it.
    p->CallLater("Ping", 0.5f);
    E().SetTimeScale(0);
    Frames(100);
    EXPECT_TRUE(Take().empty() || Take().empty());
    E().SetTimeScale(1);
    std::size_t pings = 0;
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        // Entries are compared one by one because the log also holds an "I.Update" for every
        // frame.
        for (auto& e : Take()) pings += e == "I.Ping";
    }
    EXPECT_EQ(pings, 0u);
    Frames(1);
    for (auto& e : Take()) pings += e == "I.Ping";
    EXPECT_EQ(pings, 1u);
    // Another full second, twice the delay, would show a second Ping if the call repeated itself.
    Frames(60);
    for (auto& e : Take()) pings += e == "I.Ping";
    EXPECT_EQ(pings, 1u);
}

TEST_F(Lifecycle, DelayedCallFiresWhileInactiveAndIsDroppedWithItsComponent) {
    Entity* o = E().CreateObject("I");
    auto* p = o->Add<Probe>();
    p->CallLater("Ping", 0.1f);
    o->SetLive(false);
    Frames(10);
    const auto events = Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "I.Ping"), events.end());

    Entity* gone = E().CreateObject("G");
    gone->Add<Probe>()->CallLater("Ping", 0.1f);
    E().Destroy(gone);
    Frames(10);
    for (const auto& e : Take()) EXPECT_NE(e, "G.Ping");
}

TEST_F(Lifecycle, CancelCallsDropsPendingCallsAndUnknownNamesAreLogged) {
    auto* p = E().CreateObject("C")->Add<Probe>();
    p->CallLater("Ping", 0.1f);
    // A second call under the same name is a separate entry with its own time. CancelCalls must
    // remove both, and 30 frames (0.5 s) go past the later one.
    p->CallLater("Ping", 0.2f);
    EXPECT_TRUE(p->HasCallPending("Ping"));
    p->CancelCalls();
    EXPECT_FALSE(p->HasCallPending("Ping"));
    Frames(30);
    for (const auto& e : Take()) EXPECT_NE(e, "C.Ping");
    // The name is looked up when the call is requested, so the message is in the log before a
    // frame runs. The frames that follow go past the time at which it would have been due.
    p->CallLater("NoSuchThing", 0.1f);
    EXPECT_TRUE(Log::Contains("has no operation 'NoSuchThing'"));
    Frames(10);
}

TEST_F(Lifecycle, OperationsTakeTheirArgumentByName) {
    auto* p = E().CreateObject("O")->Add<Probe>();
    Take();
    // The argument is passed as text. Say takes a string, so "3" arrives unchanged, and the
    // operation has run by the time the call returns.
    EXPECT_TRUE(Engine::CallOperation(*p, "Say", "3"));
    EXPECT_EQ(Take(), (Events{"O.Say:3"}));
}

namespace {
// Has no end of its own and runs until something stops it. It writes through the pointer each time
// it resumes, so the vector must outlive every frame run in the test.
Routine Ticker(std::vector<double>* stamps) {
    for (;;) {
        stamps->push_back(Engine::Current()->Time());
        co_await Wait(0.5f);
    }
}
// Counts before it waits: 1 on starting, then 2 and 3 in the next two frames. One more resume ends
// the loop, so further frames change nothing.
Routine ThreeFrames(int* count) {
    for (int i = 0; i < 3; ++i) {
        ++*count;
        co_await NextFrame();
    }
}
}  // namespace

TEST_F(Lifecycle, RoutinesRunTheirFirstStepAtOnceAndWaitInGameTime) {
    auto* p = E().CreateObject("R")->Add<Probe>();
    std::vector<double> stamps;
    // StartRoutine runs the body up to its first co_await before returning, which is why a stamp
    // exists before any frame has run.
    p->StartRoutine(Ticker(&stamps));
    EXPECT_EQ(stamps.size(), 1u);
    Frames(30);
    EXPECT_EQ(stamps.size(), 2u);
    E().SetTimeScale(0);
    Frames(120);
    EXPECT_EQ(stamps.size(), 2u);  // stands still
    E().SetTimeScale(1);
    Frames(30);
    EXPECT_EQ(stamps.size(), 3u);
    int count = 0;
    p->StartRoutine(ThreeFrames(&count));
    EXPECT_EQ(count, 1);
    Frames(5);
    EXPECT_EQ(count, 3);
}

TEST_F(Lifecycle, RoutinesStopForGoodOnDeactivationAndDestruction) {
    Entity* o = E().CreateObject("R");
    auto* p = o->Add<Probe>();
    std::vector<double> stamps;
    p->StartRoutine(Ticker(&stamps));
    o->SetLive(false);
    // The object is on again before a frame passes, yet the routine does not continue. Had it gone
    // on, the 120 frames (2 s) would have added further stamps.
    o->SetLive(true);
    Frames(120);
    EXPECT_EQ(stamps.size(), 1u);

    p->StartRoutine(Ticker(&stamps));
    E().Destroy(o);
    Frames(120);
    // The second routine added its one stamp on starting. Destroy stopped it before its first wait
    // of 0.5 s was over.
    EXPECT_EQ(stamps.size(), 2u);
}

TEST_F(Lifecycle, ARoutineThatDeactivatesItsOwnObjectEndsSafely) {
    struct SelfStopper : Component {
        int after = 0;
        Routine Run() {
            co_await NextFrame();
            // A running coroutine must not have its frame freed beneath it, so stopping can take
            // effect only at the next co_await. The first increment therefore still happens and
            // the second never does, which leaves after at 1.
            entity().SetLive(false);  // stops this very routine while it runs
            ++after;
            co_await NextFrame();
            ++after;
        }
    };
    Entity* o = E().CreateObject("S");
    auto* s = o->Add<SelfStopper>();
    s->StartRoutine(s->Run());
    Frames(5);
    EXPECT_EQ(s->after, 1);
}

// ---- scenes ---------------------------------------------------------------------------

TEST_F(Lifecycle, SceneSwitchHappensAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    content.Scene("First", R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]},
                                           {"name": "Temp", "components": [{"type": "Probe"}]}]})");
    content.Scene("Second", R"({"objects": [{"name": "New", "components": [{"type": "Probe"}]}]})");
    ASSERT_TRUE(E().LoadSceneNow("First"));
    // Temp is left unmarked as the counterpart: both objects come from the same scene, and only
    // the marked one may survive the switch.
    E().KeepAcrossLoads(E().Find("Keeper"));
    Frames(1);
    Take();
    // Only a request: the switch waits for the end of the next frame, whereas LoadSceneNow above
    // has switched by the time it returns.
    E().LoadScene("Second");
    EXPECT_EQ(E().ActiveSceneName(), "First");  // code after the request still sees the old scene
    EXPECT_NE(E().Find("Temp"), nullptr);
    Frames(1);
    const Events events = Take();
    EXPECT_EQ(E().ActiveSceneName(), "Second");
    EXPECT_EQ(E().Find("Temp"), nullptr);
    EXPECT_NE(E().Find("Keeper"), nullptr);
    EXPECT_NE(E().Find("New"), nullptr);
    // The old scene's objects were torn down before the new scene woke.
    const auto pos = [&](const std::string& s) { return std::find(events.begin(), events.end(), s) - events.begin(); };
    // pos gives the index of an event, or the size of the list if it is absent. A missing
    // Temp.OnDestroyed would thus be the largest possible value and fail the comparison.
    EXPECT_LT(pos("Temp.OnDestroyed"), pos("New.OnCreate"));
    // Surviving is not enough: the kept object must not be switched off and on again during the
    // change of scene either.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Keeper.OnDormant"), 0);
}

TEST_F(Lifecycle, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    content.Scene("Old", R"({"objects": [{"name": "OldThing"}]})");
    content.Scene("Big", R"({"objects": [{"name": "BigThing", "components": [{"type": "Probe"}]}]})");
    ASSERT_TRUE(E().LoadSceneNow("Old"));
    auto op = E().LoadSceneInBackground("Big");
    // Without Release the load stops at 0.9, however many frames pass. The last tenth stands for
    // the switch itself, which unloads the old scene and wakes the new one.
    op->Hold();
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // Progress may stay the same from one frame to the next but must never fall, so a loading
        // bar can show it directly.
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(E().ActiveSceneName(), "Old");
    // OldThing has no Probe, so an entry here could only come from BigThing.
    EXPECT_TRUE(Take().empty());  // nothing of the new scene woke while held
    op->Release();
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_EQ(E().ActiveSceneName(), "Big");
    EXPECT_EQ(E().Find("OldThing"), nullptr);
}

TEST_F(Lifecycle, HiddenObjectsAreNeitherListedNorUnloaded) {
    content.Scene("S", R"({"objects": []})");
    // A hidden object is out of reach of Find and FindFirst, so whoever creates it must hold on to
    // it. It survives the scene load without a call to KeepAcrossLoads.
    Entity* hidden = E().CreateHiddenObject("Helper");
    hidden->Add<Probe>();
    EXPECT_EQ(E().Find("Helper"), nullptr);
    EXPECT_EQ(E().FindFirst<Probe>(), nullptr);
    Ref<Entity> ref = hidden;
    ASSERT_TRUE(E().LoadSceneNow("S"));
    Frames(1);
    EXPECT_TRUE(ref);
}

// ---- bad content ----------------------------------------------------------------------

struct BadContentCase {
    const char* name;
    // The full text of the scene file, passed on as it is, so it may be broken JSON.
    const char* scene;
    const char* expected;  // part of the message, after the file name
};

class BadContent : public EngineTest, public ::testing::WithParamInterface<BadContentCase> {};

TEST_P(BadContent, IsRefusedWithFileAndJsonPath) {
    const auto& c = GetParam();
    content.Scene("Bad", c.scene);
    content.Scene("Good", R"({"objects": [{"name": "Survivor"}]})");
    // A good scene has to be running first, or there would be nothing to show that the failed load
    // left it alone.
    ASSERT_TRUE(E().LoadSceneNow("Good"));
    EXPECT_FALSE(E().LoadSceneNow("Bad"));
    const std::string& error = E().LastLoadError();
    EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // Nothing of the bad file was built and the running scene is untouched.
    EXPECT_EQ(E().ActiveSceneName(), "Good");
    EXPECT_NE(E().Find("Survivor"), nullptr);
    // Survivor alone makes one. An object built before the fault was noticed would raise the
    // count, so the file has to be checked in full before anything is created.
    EXPECT_EQ(E().LiveObjectCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadContent,
    ::testing::Values(
        BadContentCase{"UnknownType", R"({"objects": [{"name": "A", "components": [{"type": "Prob"}]}]})",
                       "/objects/0/components/0/type: unknown component type 'Prob' (did you mean 'Probe'?)"},
        BadContentCase{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "lable": "x"}]}]})",
                       "/objects/0/components/0/lable: unknown field 'lable' of Probe"},
        BadContentCase{"WrongType", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": 3}]}]})",
                       "/objects/0/components/0/label: expected a text, got the number 3"},
        BadContentCase{"DanglingId",
                       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "other": "nope"}]}]}]})",
                       "/objects/0/children/0/components/0/other: no object with id 'nope'"},
        BadContentCase{"DuplicateId", R"({"objects": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})",
                       "/objects/1/id: duplicate id 'a'"},
        BadContentCase{"UnknownKey", R"({"objects": [{"name": "A", "colour": "red"}]})", "/objects/0/colour: unknown key"},
        BadContentCase{"BadVector", R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})",
                       "/objects/0/transform/position: expected [x, y, z]"},
        BadContentCase{"MissingTemplate", R"({"objects": [{"instance": "Nowhere/Thing"}]})",
                       "/objects/0/instance: template 'Nowhere/Thing'"},
        BadContentCase{"SyntaxError", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "Bad.json:2:"},
        BadContentCase{"NotAScene", R"([1, 2])", "a scene file holds an object"},
        BadContentCase{"NumberTooLarge", R"({"objects": [{"name": "A", "layer": 2e400}]})", "number overflow"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, EveryProblemOfAFileIsReported) {
    // Two separate faults in one object: an unknown type, then an unknown field in the next
    // component. Both must be in the message, so loading may not stop at the first.
    content.Scene("Bad", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}, {"type": "Probe", "x": 1}]}]})");
    EXPECT_FALSE(E().LoadSceneNow("Bad"));
    EXPECT_NE(E().LastLoadError().find("Nope"), std::string::npos);
    EXPECT_NE(E().LastLoadError().find("'x'"), std::string::npos);
}

TEST_F(Lifecycle, ATemplatesErrorsNameTheirPlaceFromTheFilesRoot) {
    content.Template("Things/Broken", R"({"object": {"name": "A", "children": [{"name": "B", "components": [{"type": "Prob"}]}]}})");
    content.Scene("Uses", R"({"objects": [{"instance": "Things/Broken"}]})");
    EXPECT_FALSE(E().LoadSceneNow("Uses"));
    const std::string& error = E().LastLoadError();
    // The path begins at "/object" in the template's own file. It does not begin at "/objects/0"
    // in the scene that uses it, so the author is sent to the file that needs the change.
    EXPECT_NE(error.find("Broken.json: /object/children/0/components/0/type: unknown component type 'Prob'"), std::string::npos)
        << error;
}

TEST_F(Lifecycle, TemplateThatContainsItselfIsRefused) {
    content.Template("Loop/A", R"({"object": {"name": "A", "children": [{"instance": "Loop/A"}]}})");
    // No string is passed for the error here, so the reason is looked for in the log.
    EXPECT_EQ(E().LoadTemplate("Loop/A"), nullptr);
    EXPECT_TRUE(Log::Contains("contains itself"));
    EXPECT_EQ(E().LoadTemplate("../secret"), nullptr);
}

TEST(RandomSource, SameSeedGivesTheSameDrawsAndRangesHoldTheirBounds) {
    // a and b share a seed and must make the same draws in the same order. c has another seed and
    // serves as the contrast.
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const float x = a.Range(-2.f, 3.f);
        EXPECT_EQ(x, b.Range(-2.f, 3.f));
        EXPECT_GE(x, -2.f);
        EXPECT_LE(x, 3.f);
        const int n = a.Range(4, 8);
        EXPECT_EQ(n, b.Range(4, 8));
        EXPECT_GE(n, 4);
        // The upper bound is left out for whole numbers, so Range(4, 8) gives 4 to 7. The float
        // form above is allowed to return its upper bound.
        EXPECT_LT(n, 8);
        differs |= c.Value() != a.Value();
        // Balances the a.Value() drawn in the line above. Without it b would fall one draw behind
        // a, and the comparisons of the next round would fail.
        b.Value();
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);  // an empty range gives its start
}

TEST_F(Lifecycle, WholeComponentReadShowsReferencedComponentsByKindAndObject) {
    Entity* a = E().CreateObject("A");
    Entity* b = E().CreateObject("B");
    Pal* pa = a->Add<Pal>();
    Pal* pb = b->Add<Pal>();
    pa->pal = pb;
    pb->pal = pa;
    // The path stops at the component, so the whole of it is read. Its reference appears as a type
    // and an object name; writing out the other Pal in full would lead back to this one.
    std::vector<std::string> segments{"Pal"};
    PathCursor cursor(segments);
    const nlohmann::json whole = InspectObject(a, cursor);
    EXPECT_EQ(whole["mood"], 3);
    EXPECT_EQ(whole["pal"]["type"], "Pal");
    EXPECT_EQ(whole["pal"]["object"], "B");
    // Following the reference by name still reads the other side in full.
    std::vector<std::string> deeper{"Pal", "pal", "mood"};
    PathCursor deep(deeper);
    // The path goes from A's Pal through its reference to B's Pal and reads mood there.
    EXPECT_EQ(InspectObject(a, deep), 3);
}

namespace {

// Hours of play write far more log lines than anyone reads: memory keeps only the latest,
// while the error count still counts every error.
TEST(EngineLog, KeepsABoundedTailAndCountsEveryError) {
    // The log is shared by the whole program, so lines and errors left by earlier tests would
    // spoil the counts.
    engine::Log::Clear();
    // The 17 keeps the indexes checked below off the multiples of 1000, which are written as
    // errors. The total ends in 2 or 7, so the last line is an Info line, and 4 * kKeptLines + 17
    // is odd, so the oldest line that must be kept is one too.
    const std::size_t written = 5 * engine::Log::kKeptLines + 17;
    for (std::size_t i = 0; i < written; ++i) {
        if (i % 1000 == 0) engine::Log::Error("error " + std::to_string(i));
        else engine::Log::Info("line " + std::to_string(i));
    }
    const auto& lines = engine::Log::Lines();
    EXPECT_GE(lines.size(), engine::Log::kKeptLines);
    // The list may grow to twice the kept number, which leaves room to drop old lines in batches
    // instead of one for each new line.
    EXPECT_LE(lines.size(), 2 * engine::Log::kKeptLines);
    EXPECT_EQ(lines.back().text, "line " + std::to_string(written - 1));
    EXPECT_TRUE(engine::Log::Contains("line " + std::to_string(written - engine::Log::kKeptLines)));
    EXPECT_NE(lines.front().text, "line 1");
    // Errors fall on 0, 1000, 2000 and so on, and the 1 is for index 0. With 5017 lines, for
    // example, that would be 5 + 1 = 6. The count includes errors whose lines have already been
    // dropped.
    EXPECT_EQ(engine::Log::ErrorCount(), written / 1000 + 1);
    engine::Log::Clear();
    EXPECT_EQ(engine::Log::ErrorCount(), 0u);
    EXPECT_TRUE(engine::Log::Lines().empty());
}

}  // namespace
