// Pickups (briefcase and money), timed removal and the position copier.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "CombatFixture.h"
#include "engine/platform/Stores.h"
#include "game/characters/DestroyObject.h"
#include "game/characters/PickingItem.h"
#include "game/characters/posKnife.h"

namespace gametest {
namespace {

using engine::Vec3;
using Item = game::PickingItem::Item;

// Exercises item pickups, objects that remove themselves after a delay, and a component that
// copies another object's position at intervals. A pickup case puts a trigger sphere into the
// scene, teleports a walker into it and steps frames so that physics reports the entry. The
// outcome is then read from the mission's target list, the log, the carried briefcase's live flag
// or the saved money. The stores are opened on a fresh temporary folder for each test, so saving
// goes through a real file. A pickup is taken only if the player's handler has been given the
// mission controller first, which the cases do by hand.
class game_Pickups : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        std::random_device rd;
        // Two random numbers make the folder name practically unique, so runs side by side do not
        // read each other's progress file.
        dataDir = std::filesystem::temp_directory_path() / ("qw-pickups-" + std::to_string(rd()) + std::to_string(rd()));
        engine::Stores::Open(dataDir);
    }
    void TearDown() override {
        // The scene goes first, then the stores close, and only then is their folder deleted. The
        // error_code overload keeps a failed delete from throwing out of the teardown.
        CombatTest::TearDown();
        engine::Stores::Close();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // A pickup with a trigger sphere at `position`.
    game::PickingItem* Pickup(Item item, Vec3 position = {0, 0, 5}) {
        engine::Entity* o = E().CreateObject(item == Item::Briefcase ? "Briefcase" : "Money");
        o->transform().SetPosition(position);
        auto* s = o->Add<engine::SphereShape>();
        s->isTrigger = true;
        s->radius = 0.8f;
        // With radius 0.8 around a centre 0.6 up, the sphere spans heights from -0.2 to 1.4 above
        // the object's origin, so a body standing on the same spot overlaps it.
        s->center = {0, 0.6f, 0};
        auto* p = o->Add<game::PickingItem>();
        p->itemType = item;
        // The entity owns the component. Once the pickup is taken this pointer dangles, so cases
        // that check for removal hold an engine::Ref instead.
        return p;
    }
    // Walks `who` (teleported by hand) into the pickup at `at` and runs a few frames.
    void WalkInto(engine::Entity* who, Vec3 at) {
        who->transform().SetPosition(at);
        // The teleport alone reports nothing. The overlap is noticed while frames are stepped,
        // five of them at 0.01 s.
        Seconds(0.05f);
    }
    // The entity must carry a CapsuleShape, because the pointer is dereferenced without a check.
    static engine::Collider& ColliderOf(engine::Entity* o) { return *o->Get<engine::CapsuleShape>(); }
    // The money as the progress file holds it right now (-1: no file or no such key).
    int MoneyOnDisk() const {
        // Reads the key and the file straight from the folder instead of asking the open store, so
        // a value that is still waiting in memory does not count as saved.
        const auto key = engine::LoadStoreKey(dataDir);
        if (!key) return -1;
        const auto values = engine::SecureStore::ReadFile(dataDir / engine::SecureStore::kFileName, *key);
        if (!values) return -1;
        const auto it = values->find("totalMoney");
        // std::get throws if the variant holds another type, so the type is checked first and a
        // mismatch reads as -1.
        if (it == values->end() || !std::holds_alternative<int>(it->second)) return -1;
        return std::get<int>(it->second);
    }

    std::filesystem::path dataDir;
};

TEST_F(game_Pickups, OnlyThePlayerTakesAPickup) {
    game::GameplayManager* gm = Manager({"Briefcase"});
    for (const char* tag : {"Civilian", "Enemy", "Untagged"}) {
        SCOPED_TRACE(tag);
        engine::Entity* walker = Player({0, 0, -10});
        walker->tag = tag;
        // Every walker gets the mission controller, so the tag is the one thing that can keep the
        // pickup from being taken.
        peh->manager = gm;
        game::PickingItem* p = Pickup(Item::Briefcase);
        engine::Ref<game::PickingItem> ref(p);
        // The walker waits 15 units away for a few frames, so the teleport that follows is a fresh
        // entry into the sphere.
        Seconds(0.05f);
        WalkInto(walker, {0, 0, 5});
        EXPECT_TRUE(ref) << "still there";
        EXPECT_FALSE(p->Taken());
        EXPECT_FALSE(briefcase->liveSelf());
        // Walker and pickup are both removed and a few frames run, so the next tag does not meet
        // leftovers at the same spot.
        E().Destroy(walker);
        E().Destroy(&p->entity());
        Seconds(0.02f);
    }
    EXPECT_EQ(DoneCount(), 0);
}

TEST_F(game_Pickups, BriefcaseIsCarriedPlaysPickupAndIsGone) {
    game::GameplayManager* gm = Manager({"Briefcase"});
    engine::Entity* player = Player({0, 0, -10});
    peh->manager = gm;
    game::PickingItem* p = Pickup(Item::Briefcase);
    // The reference turns false when the entity is destroyed, which a raw pointer could not show.
    engine::Ref<engine::Entity> pickup(&p->entity());
    Seconds(0.05f);
    ASSERT_FALSE(briefcase->liveSelf()) << "hidden until picked up";
    WalkInto(player, {0, 0, 5});
    EXPECT_FALSE(pickup);
    EXPECT_TRUE(briefcase->liveSelf());
    EXPECT_EQ(player->Get<engine::Animator>()->GetCurrentStateName(), "Pickup");
}

TEST_F(game_Pickups, ABriefcaseCountsOnceEvenWhenEnteredTwiceBeforeItIsGone) {
    if (!MissionReportsBuilt()) GTEST_SKIP() << "the mission controller's reports are not built yet";
    // Two equal targets make a double count visible: a second report would turn the second
    // "Briefcase" into "Done" as well.
    game::GameplayManager* gm = Manager({"Briefcase", "Briefcase", "Enemy"});
    engine::Entity* player = Player({0, 0, 5});
    engine::Entity* second = Player({0.2f, 0, 5});
    peh->manager = gm;
    second->Get<game::PlayerEventHandler>()->manager = gm;
    game::PickingItem* p = Pickup(Item::Briefcase);
    // Two of the player's colliders (or two physics steps of one frame) before the removal.
    p->OnZoneEnter(ColliderOf(player));
    p->OnZoneEnter(ColliderOf(second));
    EXPECT_EQ(CountLog("Target : Briefcase"), 1);
    EXPECT_EQ(level->targets, (std::vector<std::string>{"Done", "Briefcase", "Enemy"}));
}

TEST_F(game_Pickups, ASecondBriefcaseStillShowsTheCarriedOneButCountsNothingMore) {
    if (!MissionReportsBuilt()) GTEST_SKIP() << "the mission controller's reports are not built yet";
    game::GameplayManager* gm = Manager({"Enemy", "Briefcase"});
    engine::Entity* player = Player({0, 0, -10});
    peh->manager = gm;
    Pickup(Item::Briefcase, {0, 0, 5});
    Pickup(Item::Briefcase, {0, 0, 15});
    Seconds(0.05f);
    WalkInto(player, {0, 0, 5});
    EXPECT_EQ(level->targets, (std::vector<std::string>{"Enemy", "Done"}));
    // Hidden by hand, so that finding it live afterwards can only come from the second pickup.
    briefcase->SetLive(false);
    WalkInto(player, {0, 0, 15});
    EXPECT_TRUE(briefcase->liveSelf());
    EXPECT_EQ(level->targets, (std::vector<std::string>{"Enemy", "Done"}));
    // Both pickups were reported, but after the first one no "Briefcase" was left in the list to
    // mark as done.
    EXPECT_EQ(CountLog("Target : Briefcase"), 2);
}

TEST_F(game_Pickups, MoneyAddsFiftyAndIsSavedAtOnceEvenIfTheLevelThenFails) {
    if (!MissionReportsBuilt()) GTEST_SKIP() << "the mission controller's reports are not built yet";
    game::GameplayManager* gm = Manager({"Enemy"});
    engine::Entity* player = Player({0, 0, -10});
    peh->manager = gm;
    // The check is relative, so it holds whatever amount the start values give: 0 would become 50,
    // 350 would become 400.
    const int before = game::UserPrefs::totalMoney;
    game::PickingItem* money = Pickup(Item::Money);
    engine::Ref<engine::Entity> pickup(&money->entity());
    Seconds(0.05f);
    WalkInto(player, {0, 0, 5});
    EXPECT_FALSE(pickup);
    EXPECT_EQ(game::UserPrefs::totalMoney, before + 50);
    EXPECT_FALSE(briefcase->liveSelf()) << "money is not the briefcase";
    EXPECT_EQ(DoneCount(), 0) << "money is no objective";
    // Already in the file, before anything else of the level gets a chance to save.
    EXPECT_EQ(MoneyOnDisk(), before + 50) << "saved the moment it was picked up";

    peh->LevelFailed();
    Seconds(2.5f);
    // What is on disk: a new process would read it.
    engine::Stores::Close();
    engine::Stores::Open(dataDir);
    EXPECT_EQ(engine::Stores::Secure().GetInt("totalMoney", -1), before + 50);
    // Wiping the static value first proves that the amount comes back through Load and was not
    // simply still in memory.
    game::UserPrefs::ResetToStartValues();
    game::UserPrefs::Load();
    EXPECT_EQ(game::UserPrefs::totalMoney, before + 50);
}

TEST_F(game_Pickups, WithoutAMissionControllerThePickupStaysForLater) {
    game::GameplayManager* gm = Manager({"Briefcase"});
    engine::Entity* player = Player({0, 0, -10});
    // The controller exists but the handler has not been given it, so the entry must neither
    // consume the pickup nor show the briefcase.
    game::PickingItem* p = Pickup(Item::Briefcase);
    engine::Ref<engine::Entity> pickup(&p->entity());
    Seconds(0.05f);
    WalkInto(player, {0, 0, 5});
    EXPECT_TRUE(pickup);
    EXPECT_FALSE(briefcase->liveSelf());
    // Once the player's handler knows the mission controller, walking in again takes it.
    peh->manager = gm;
    // Walking out first gives the trigger a new entry to report, since the player is still
    // standing inside the sphere.
    WalkInto(player, {0, 0, -10});
    WalkInto(player, {0, 0, 5});
    EXPECT_FALSE(pickup);
    EXPECT_TRUE(briefcase->liveSelf());
}

TEST_F(game_Pickups, PickupTemplatesAreTriggersOfTheirKind) {
    for (const auto& [path, item] : {std::pair{"Pickups/Briefcase", Item::Briefcase}, std::pair{"Pickups/Money", Item::Money}}) {
        SCOPED_TRACE(path);
        // The loaded template itself is inspected, and no copy of it is placed in the scene.
        engine::Entity* t = E().LoadTemplate(path);
        ASSERT_NE(t, nullptr) << E().LastLoadError();
        auto* p = t->Get<game::PickingItem>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->itemType, item);
        auto* s = t->Get<engine::SphereShape>();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isTrigger);
    }
}

// ---- timed removal ----------------------------------------------------------------------------

TEST_F(game_Pickups, DestroyObjectRemovesItsObjectAfterItsDelayInGameTime) {
    struct Case {
        float delay;  // < 0: the default
        float expected;
    };
    // Brackets the expected moment. For a delay of 2 s the object must still exist after 0.01 +
    // 1.97 = 1.98 s and be gone after 2.03 s. The -1 case leaves the field untouched and so pins
    // the default at 1 s.
    for (const Case c : {Case{-1, 1.f}, Case{0.5f, 0.5f}, Case{2.f, 2.f}}) {
        SCOPED_TRACE(c.expected);
        engine::Entity* o = E().CreateObject("Effect");
        auto* d = o->Add<game::DestroyObject>();
        if (c.delay >= 0) d->destroyDelay = c.delay;
        engine::Ref<engine::Entity> ref(o);
        E().Step(0.01f);  // the component starts
        Seconds(c.expected - 0.03f);
        EXPECT_TRUE(ref);
        Seconds(0.05f);
        EXPECT_FALSE(ref);
    }
}

TEST_F(game_Pickups, DestroyObjectStandsStillWhileTimeIsFrozen) {
    engine::Entity* o = E().CreateObject("Effect");
    o->Add<game::DestroyObject>()->destroyDelay = 0.5f;
    engine::Ref<engine::Entity> ref(o);
    E().Step(0.01f);
    // Frames keep running at scale 0, four times the delay's worth, so a countdown on unscaled
    // time would remove the object here.
    E().SetTimeScale(0);
    Seconds(2.f);
    EXPECT_TRUE(ref);
    E().SetTimeScale(1);
    Seconds(0.55f);
    EXPECT_FALSE(ref);
}

TEST_F(game_Pickups, PosKnifeCopiesThePositionAfterOneSecondThenEveryThree) {
    engine::Entity* source = E().CreateObject("Hand");
    source->transform().SetPosition({1, 2, 3});
    source->transform().SetEulerAngles({0, 90, 0});
    engine::Entity* knife = E().CreateObject("Knife");
    // The knife keeps its initial facing along +z. Had the source's 90 degree turn been copied
    // too, forward().z would be about 0 instead of 1.
    knife->transform().SetPosition({9, 9, 9});
    knife->Add<game::posKnife>()->items = source;
    auto at = [&] { return knife->transform().position(); };

    // Copies fall on the first frame at or after each time (frames of 0.01 s here).
    Seconds(0.95f);
    EXPECT_EQ(at(), Vec3(9, 9, 9));
    Seconds(0.1f);  // 1.05 s
    EXPECT_EQ(at(), Vec3(1, 2, 3)) << "first copy at 1 s";
    EXPECT_NEAR(knife->transform().forward().z, 1.f, 1e-5f) << "rotation is not copied";

    source->transform().SetPosition({4, 5, 6});
    Seconds(2.9f);  // 3.95 s
    EXPECT_EQ(at(), Vec3(1, 2, 3));
    Seconds(0.15f);  // 4.1 s
    EXPECT_EQ(at(), Vec3(4, 5, 6)) << "then every 3 s";

    // Frozen time moves nothing on.
    source->transform().SetPosition({7, 7, 7});
    E().SetTimeScale(0);
    Seconds(5.f);
    EXPECT_EQ(at(), Vec3(4, 5, 6));
    E().SetTimeScale(1);
    Seconds(2.8f);  // 6.9 s of game time
    EXPECT_EQ(at(), Vec3(4, 5, 6));
    Seconds(0.2f);  // 7.1 s
    EXPECT_EQ(at(), Vec3(7, 7, 7));
}

TEST_F(game_Pickups, PosKnifeWithoutASourceKeepsItsPlaceAndItsRhythm) {
    engine::Entity* knife = E().CreateObject("Knife");
    knife->transform().SetPosition({9, 9, 9});
    auto* k = knife->Add<game::posKnife>();
    Seconds(1.02f);
    EXPECT_EQ(knife->transform().position(), Vec3(9, 9, 9));
    // At 1.02 s the first copy was due but had no source. A remaining delay above 2.9 s shows that
    // the timer was set to the next three seconds anyway.
    EXPECT_GT(k->Delay(), 2.9f);
}

}  // namespace
}  // namespace gametest
