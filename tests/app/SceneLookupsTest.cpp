// The script driver's kept lookups: whatever changes which components a fresh lookup would
// find must show in the next answer, and nothing else may cost a new walk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/SceneLookups.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"

namespace {

// Being local to this test, the type is carried by nothing but the objects the tests mark, so the
// expected counts are exact.
struct Marker : engine::Component {};

struct LookupChange {
    const char* what;
    // Runs between the two sets of lookups; the engine comes first, then both marked objects.
    std::function<void(engine::Engine&, engine::Entity& a, engine::Entity& b)> change;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's words instead of the raw
// bytes of the struct.
void PrintTo(const LookupChange& c, std::ostream* os) { *os << c.what; }

class KeptLookups : public ::testing::TestWithParam<LookupChange> {
protected:
    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        a = engine_->CreateObject("a");
        b = engine_->CreateObject("b");
        a->Add<Marker>();
        b->Add<Marker>();
    }
    std::unique_ptr<engine::Engine> engine_;
    engine::Entity* a = nullptr;
    engine::Entity* b = nullptr;
};

// Each change is made after both answers were kept; the kept answers must then equal what
// the engine's own walk finds.
TEST_P(KeptLookups, AChangeToWhatLivesShowsInTheNextAnswer) {
    engine::Engine& e = *engine_;
    app::SceneLookups& kept = app::SceneLookups::Of(e);
    // Both forms are asked once before the change. Without this the later calls would be first
    // lookups, and a stale kept answer could not show.
    ASSERT_EQ(kept.All<Marker>(e).size(), 2u);
    ASSERT_EQ(kept.All<Marker>(e, true).size(), 2u);

    GetParam().change(e, *a, *b);

    // Vectors are compared, so the order of the components counts as well as which ones are there.
    EXPECT_EQ(kept.All<Marker>(e), e.FindAll<Marker>()) << GetParam().what;
    EXPECT_EQ(kept.All<Marker>(e, true), e.FindAll<Marker>(true)) << GetParam().what;
    EXPECT_EQ(kept.First<Marker>(e), e.FindFirst<Marker>()) << GetParam().what;
}

// Each row becomes a test of its own with a fresh engine from SetUp, so no change leaks into the
// next row.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeptLookups,
    ::testing::Values(
        LookupChange{"an object switched off", [](engine::Engine&, engine::Entity& a, engine::Entity&) { a.SetLive(false); }},
        LookupChange{"a component disabled", [](engine::Engine&, engine::Entity&, engine::Entity& b) {
                 b.Get<Marker>()->SetEnabled(false);
             }},
        LookupChange{"an object destroyed", [](engine::Engine& e, engine::Entity& a, engine::Entity&) { e.Destroy(&a); }},
        LookupChange{"a component added", [](engine::Engine&, engine::Entity& a, engine::Entity&) { a.Add<Marker>(); }},
        LookupChange{"a new object with one", [](engine::Engine& e, engine::Entity&, engine::Entity&) {
                 e.CreateObject("c")->Add<Marker>();
             }},
        LookupChange{"a copy of one", [](engine::Engine& e, engine::Entity& a, engine::Entity&) { e.Copy(&a); }},
        LookupChange{"one put under a switched-off parent", [](engine::Engine&, engine::Entity& a, engine::Entity& b) {
                 // Object a is never switched off itself; what changes for it is the state of its
                 // new parent.
                 b.SetLive(false);
                 a.transform().SetParent(&b);
             }},
        LookupChange{"the first put below the second", [](engine::Engine&, engine::Entity& a, engine::Entity& b) {
                 // Both objects stay switched on here, so this row is about order: FindAll and
                 // FindFirst decide which marker now comes first.
                 a.transform().SetParent(&b);
             }},
        LookupChange{"frames run with nothing changed", [](engine::Engine& e, engine::Entity&, engine::Entity&) { e.RunFrames(3); }}));

TEST(KeptLookupsCost, AnUnchangedSceneIsNotWalkedAgain) {
    engine::Engine e(engine::EngineConfig{});
    e.CreateObject("a")->Add<Marker>();
    app::SceneLookups& kept = app::SceneLookups::Of(e);
    Marker* first = kept.First<Marker>(e);
    // Read after the set-up and the first lookup, so that the five frames are all that lies
    // between the two readings.
    const std::uint64_t version = e.StructureVersion();
    e.RunFrames(5);
    EXPECT_EQ(e.StructureVersion(), version) << "frames alone must not count as a change";
    EXPECT_EQ(kept.First<Marker>(e), first);
}

}  // namespace
