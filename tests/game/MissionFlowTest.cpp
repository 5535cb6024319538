// The mission controller: starting a level, counting objectives, the level-complete ads,
// money, the guidance arrows over vehicles, and the car, bike and jetpack switches.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/platform/Stores.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/ads/AdRequestLog.h"
#include "game/ads/AdsFacade.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "game/gameplay/Indicator.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/gameplay/PlayerManager.h"
#include "game/gameplay/Pointer.h"
#include "game/movement/VehicleCamera.h"
#include "game/shell/GameManager.h"
#include "game/shell/UserPrefs.h"
#include "game/vehicles/CarEventListener.h"
#include "packages/bike/BikeCamera.h"
#include "packages/bike/BikeController.h"
#include "packages/character/CameraController.h"
#include "packages/character/CameraHandler.h"
#include "packages/character/CameraMonitor.h"
#include "packages/character/CharacterController.h"
#include "packages/character/SpeedChange.h"

using namespace game;
using engine::Entity;
using engine::Quat;
using engine::Vec3;

namespace {

// A turn about the up axis, in degrees; glm itself wants radians.
Quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), engine::kUp); }

// A quaternion and its negative stand for the same rotation, hence the absolute value. The dot
// product is the cosine of half the angle between the two, so 0.9999 lets through a difference of
// about 1.6 degrees.
bool SameRotation(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// The tolerance holds for each axis separately and not for the distance between the points.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Counts over the whole request log; an empty network matches any.
// LevelCompleteAdsFollowTheLevelNumber expects a single video request at level 1 and again at
// level 6, so it relies on entries from an earlier Build being gone.
int CountRequests(const std::string& request, const std::string& network = {}) {
    int n = 0;
    for (const AdRequest& r : AdRequestLog::Entries())
        if (r.request == request && (network.empty() || r.network == network)) ++n;
    return n;
}

// Compares whole lines, so "Level : 1" does not count "Level : 10".
int CountLogLines(const std::string& text) {
    int n = 0;
    for (const auto& line : engine::Log::Lines())
        if (line.text == text) ++n;
    return n;
}

// rfind with start position 0 can match only at the beginning of the line, which makes it a prefix
// test.
bool AnyLogLineStartsWith(const std::string& prefix) {
    for (const auto& line : engine::Log::Lines())
        if (line.text.rfind(prefix, 0) == 0) return true;
    return false;
}

// A gameplay scene built in code: ads, a HUD, the player with its arrow, a car, a bike, the
// marker templates and a number of levels. Other owners' components sit disabled where
// their own start-up would get in the way; the mission controller calls them directly.
class MissionFlow : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    void TearDown() override {
        // The engine goes first, while the static values its components may use are still as the
        // test left them. Those statics outlive the engine and would otherwise leak into the next
        // test.
        engine_.reset();
        GameplayManager::mode = 0;
        UserPrefs::ResetToStartValues();
    }

    // Can be called again inside a test to get a fresh scene. That destroys the old engine, so
    // pointers taken before the call must not be used after it; the fixture's own pointers are all
    // set anew.
    void Build(int levelCount = 2) {
        // The old scene is gone before the log is cleared, so lines written during its shutdown
        // cannot be counted by the next case.
        engine_.reset();
        engine::Log::Clear();
        UserPrefs::ResetToStartValues();
        GameplayManager::mode = 0;
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        // The subsystems come before the first object, so components find them from their first
        // moment.
        E().AddSubsystem(std::make_unique<engine::Input>());
        E().AddSubsystem(std::make_unique<engine::UiSystem>());
        E().AddSubsystem(std::make_unique<engine::PhysicsWorld>());

        ads = E().CreateObject("Ads")->Add<AdsFacade>();
        fbads = E().CreateObject("FbAds")->Add<InterstitialAdTest>();

        Entity* hudObj = E().CreateObject("HUD");
        // Kept inactive until its component is disabled and wired. On a live object the listener's
        // own start-up could come in between.
        hudObj->SetLive(false);
        hud = hudObj->Add<HudMenuEventListener>();
        hud->SetEnabled(false);
        hud->moneyText = E().CreateObject("Money", hudObj)->Add<engine::Text>();
        hud->tutorialPanel = Inactive("Tutorial", hudObj);
        hud->jetPackOn = E().CreateObject("JetPackOn", hudObj);
        hud->jetPackOff = E().CreateObject("JetPackOff", hudObj);
        hud->carEnterBtn = E().CreateObject("CarEnter", hudObj);
        hudObj->SetLive(true);

        player = Inactive("Player");
        player->tag = "Player";
        events = player->Add<PlayerEventHandler>();
        events->SetEnabled(false);
        // Starts hidden, so a test can see whether the controller switched it on for a level with
        // a destination.
        arrow = Inactive("Arrow", player);
        arrow->Add<Indicator>();
        events->arrow = arrow;
        player->SetLive(true);

        // The template for the destination marker. Its tag is how the start-up test recognises the
        // copy.
        destinationTrigger = E().CreateObject("DestinationTrigger");
        destinationTrigger->tag = "Destination";
        arrowTemplate = Inactive("ArrowTemplate");
        arrowTemplate->Add<Indicator>();

        car = E().CreateObject("Car");
        car->tag = "TrafficCar";
        // An uneven heading, so that a rotation which was not copied from the car shows up as a
        // difference. The bike gets one for the same reason.
        car->transform().SetPositionAndRotation({5, 0, 7}, Yaw(137));
        car->Add<CarEventListener>();
        bike = E().CreateObject("Bike");
        bike->tag = "Bike";
        bike->transform().SetPositionAndRotation({-3, 0, 2}, Yaw(-40));

        goal = E().CreateObject("Goal");
        goal->transform().SetPosition({40, 0, -10});
        destination = E().CreateObject("Destination");
        destination->transform().SetPositionAndRotation({10, 0, 20}, Yaw(90));

        Entity* levelsRoot = E().CreateObject("Levels");
        levels.clear();
        for (int i = 0; i < levelCount; ++i) {
            // All levels begin inactive, which lets the start-up test see that just the selected
            // one is switched on.
            Entity* o = Inactive("Level " + std::to_string(i + 1), levelsRoot);
            levels.push_back(o->Add<Level>());
        }

        // The controller stays inactive after Build, so a test can still fill in levels and
        // references. Begin is what sets it going.
        Entity* gmObj = Inactive("GameplayManager");
        gm = gmObj->Add<GameplayManager>();
        gm->AdsObj = ads;
        gm->hud = hud;
        gm->player = player;
        gm->destinationTrigger = destinationTrigger;
        gm->ARROW = arrowTemplate;
        for (Level* l : levels) gm->levels.push_back(l);
    }

    // Runs the controller's start-up (the first frame of the scene).
    void Begin(int levelNumber = 1) {
        // Level numbers count from 1. The number has to be set before the controller goes live,
        // since its start-up reads it.
        UserPrefs::selectedLevel = levelNumber;
        gm->entity().SetLive(true);
        Frame();
    }
    // Number 1 is levels[0]. The index is not checked, so the number must lie between 1 and the
    // count given to Build.
    Level& L(int number) { return *levels[static_cast<std::size_t>(number - 1)]; }

    // Switched off before the caller adds components, so those components do not start until the
    // object is made live.
    Entity* Inactive(const std::string& name, Entity* parent = nullptr) {
        Entity* o = E().CreateObject(name, parent);
        o->SetLive(false);
        return o;
    }
    // The objective's name travels in the tag. The object's own name is always "Gunman", which is
    // what the log line for a kill shows.
    Entity* Tagged(const std::string& tag) {
        Entity* o = E().CreateObject("Gunman");
        o->tag = tag;
        return o;
    }

    // The guidance arrows now riding on a vehicle.
    static std::vector<Indicator*> Arrows(Entity* vehicle) {
        std::vector<Indicator*> out;
        // A destroyed child can stay in the list until the frame ends, so it is skipped. The
        // result follows the order of the children, which is the order of mounting; tests index
        // into it on that ground.
        for (Entity* child : vehicle->transform().Children())
            if (!child->IsDestroyed())
                if (auto* i = child->Get<Indicator>()) out.push_back(i);
        return out;
    }

    engine::Engine& E() { return *engine_; }
    // A fixed step of a sixtieth of a second keeps all timings in these tests repeatable.
    void Frame() { E().Step(1.0 / 60.0); }
    // Rounds to whole frames: 1.3 s becomes 78 frames and 0.4 s becomes 24. The time is that of
    // the steps, so frames still run when the time scale is 0.
    void Seconds(float s) {
        for (int i = 0, n = static_cast<int>(std::lround(s * 60.f)); i < n; ++i) Frame();
    }

    // Owns the whole scene. The raw pointers below are borrowed from it and become invalid
    // together when it is reset.
    std::unique_ptr<engine::Engine> engine_;
    AdsFacade* ads = nullptr;
    InterstitialAdTest* fbads = nullptr;
    HudMenuEventListener* hud = nullptr;
    Entity* player = nullptr;
    PlayerEventHandler* events = nullptr;
    Entity* arrow = nullptr;
    Entity* destinationTrigger = nullptr;
    Entity* arrowTemplate = nullptr;
    Entity* car = nullptr;
    Entity* bike = nullptr;
    Entity* goal = nullptr;
    Entity* destination = nullptr;
    std::vector<Level*> levels;
    GameplayManager* gm = nullptr;
};

// ---- start-up ---------------------------------------------------------------------------

TEST_F(MissionFlow, StartUpStartsTheSelectedLevelAndPlacesItsMarkers) {
    Entity* startParent = E().CreateObject("StartParent");
    // The start point hangs under a moved and turned parent, so local and world pose differ. Five
    // metres ahead of a parent at (100, 1, 0) facing +x is (105, 1, 0) in the world, whereas the
    // local position would be (0, 0, 5).
    startParent->transform().SetPositionAndRotation({100, 1, 0}, Yaw(90));
    Entity* start = E().CreateObject("Start", startParent);
    start->transform().SetLocalPosition({0, 0, 5});
    L(2).startPosition = start;
    L(2).destination = destination;
    L(2).targets = {"Enemy", "Vehicle", "Briefcase"};

    Begin(2);

    EXPECT_TRUE(L(2).entity().liveSelf());
    EXPECT_FALSE(L(1).entity().liveSelf());
    EXPECT_TRUE(engine::Log::Contains("Level 2 is playing"));
    ExpectNear(UserPrefs::respawnPosition, start->transform().position());
    EXPECT_TRUE(SameRotation(UserPrefs::respawnRotation, start->transform().rotation()));
    EXPECT_EQ(hud->manager.Get(), gm);
    EXPECT_EQ(events->manager.Get(), gm);
    EXPECT_EQ(gm->amountLeft(), 3);
    EXPECT_EQ(gm->missionStatement(), &L(2));

    // The destination marker, placed at the destination's world pose and riding on it.
    ASSERT_EQ(destination->transform().ChildCount(), 1u);
    Entity* marker = destination->transform().Child(0);
    // The tag shows that the marker is a copy of destinationTrigger.
    EXPECT_EQ(marker->tag, "Destination");
    ExpectNear(marker->transform().position(), destination->transform().position());
    EXPECT_TRUE(SameRotation(marker->transform().rotation(), destination->transform().rotation()));
    // The player's arrow now points at it.
    EXPECT_TRUE(arrow->liveSelf());
    // The arrow aims at the level's destination object itself and not at the marker riding on it.
    EXPECT_EQ(arrow->Get<Indicator>()->target.Get(), destination);

    EXPECT_EQ(GameManager::Instance()->currentGameState, GameManager::GameStates::Gameplay);
    EXPECT_EQ(GameManager::Instance()->gameplaymanager.Get(), gm);

    // The banner through the authored facade, then the splash network set up and loading.
    const auto requests = AdRequestLog::Entries();
    // Requests to the other networks are left out, so the comparison fixes only the order of these
    // three and does not depend on what else is asked for at start-up.
    std::vector<std::string> mine;
    for (const AdRequest& r : requests)
        if (r.request == "ShowBannerAd" || r.network == "splash") mine.push_back(r.request);
    EXPECT_EQ(mine, (std::vector<std::string>{"ShowBannerAd", "Initialise", "LoadAd"}));
    EXPECT_EQ(gm->AdsObj.Get(), ads);
    EXPECT_EQ(gm->fbads.Get(), fbads);
}

TEST_F(MissionFlow, LevelWithoutDestinationGetsNoMarkerAndLeavesTheArrowAlone) {
    gm->AdsObj = nullptr;  // not authored: no banner, but the facade is still found
    // The frame after this lets the destruction finish before the controller looks for the object.
    // The controller itself is still inactive and does not start in that frame.
    E().Destroy(&fbads->entity());
    Frame();
    const Vec3 respawnBefore = UserPrefs::respawnPosition;

    Begin(1);

    EXPECT_TRUE(engine::Log::Contains("Level 1 is playing"));
    EXPECT_FALSE(arrow->liveSelf());
    EXPECT_EQ(destination->transform().ChildCount(), 0u);
    EXPECT_EQ(gm->amountLeft(), 0);
    ExpectNear(UserPrefs::respawnPosition, respawnBefore);  // no start point authored
    EXPECT_EQ(CountRequests("ShowBannerAd"), 0);
    EXPECT_EQ(gm->AdsObj.Get(), ads);
    EXPECT_EQ(gm->fbads.Get(), nullptr);
}

// ---- objectives -------------------------------------------------------------------------

enum class Kind { Kill, Item, Point };
// One report to the controller. For a kill the name becomes the tag of the object handed over; for
// the other two kinds it is passed as it is.
struct Report {
    Kind kind;
    std::string name;
};
struct ObjectiveCase {
    const char* label;
    std::vector<std::string> targets;
    std::vector<Report> reports;
    int completesOn;  // 1-based report that completes the level; 0: never
    // A fulfilled entry is overwritten with "Done" and not removed, so the list keeps its length.
    std::vector<std::string> finalTargets;
};

// A report marks a single matching entry, so three equal names need three reports.
TEST_F(MissionFlow, ObjectivesCountDownAndCompleteOnTheLastOne) {
    // In the second case the repeated "Briefcase" finds its entry already done and changes
    // nothing, so the fourth report completes the level and not the third. In the "Done" case the
    // list is {"Done", "Bike"} after the first report; if the word matched the marked entry, the
    // second report would already count the last objective down.
    const std::vector<ObjectiveCase> cases = {
        {"three equal enemies",
         {"Enemy", "Enemy", "Enemy"},
         {{Kind::Kill, "Enemy"}, {Kind::Kill, "Enemy"}, {Kind::Kill, "Enemy"}},
         3,
         {"Done", "Done", "Done"}},
        {"three distinct, one reported twice",
         {"Briefcase", "Vehicle", "CarPoint"},
         {{Kind::Item, "Briefcase"}, {Kind::Item, "Briefcase"}, {Kind::Item, "Vehicle"}, {Kind::Point, "CarPoint"}},
         4,
         {"Done", "Done", "Done"}},
        {"an empty list completes on the first report of any name",
         {},
         {{Kind::Item, "Vehicle"}},
         1,
         {}},
        {"names are compared exactly",
         {"Civilian"},
         {{Kind::Kill, "civilian"}, {Kind::Item, "Civilian "}, {Kind::Kill, "Civilian"}},
         3,
         {"Done"}},
        {"a report naming \"Done\" consumes no reported entry",
         {"Briefcase", "Bike"},
         {{Kind::Item, "Briefcase"}, {Kind::Item, "Done"}, {Kind::Point, "Done"}, {Kind::Point, "Bike"}},
         4,
         {"Done", "Done"}},
        {"a name not in the list changes nothing",
         {"Enemy"},
         {{Kind::Point, "CarPoint"}, {Kind::Kill, "Civilian"}},
         0,
         {"Enemy"}},
    };
    for (const ObjectiveCase& c : cases) {
        SCOPED_TRACE(c.label);
        Build();
        // Filled in before Begin, because the number of objectives left is known as soon as the
        // start-up has run.
        L(1).targets = c.targets;
        Begin(1);
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            const Report& r = c.reports[i];
            switch (r.kind) {
                case Kind::Kill: gm->targetKilled(Tagged(r.name)); break;
                case Kind::Item: gm->gotItem(r.name); break;
                case Kind::Point: gm->reachedAtPoint(r.name); break;
            }
            // Without the second condition a completesOn of 0, meaning never, would count as
            // complete from the first report on.
            const bool complete = static_cast<int>(i + 1) >= c.completesOn && c.completesOn > 0;
            // No frame runs between the reports. The controller's per-frame check would take the
            // flag back and this would read false after a completion.
            EXPECT_EQ(gm->levelCompleteRaised(), complete) << "after report " << i + 1;
            EXPECT_EQ(hud->entity().liveSelf(), !complete) << "after report " << i + 1;
            // Stops at completion, since a further report has effects of its own, covered by
            // ReportAfterCompletionRaisesTheFlagAndOneMoreAd.
            if (complete) break;
        }
        EXPECT_EQ(L(1).targets, c.finalTargets);
    }
}

// A report is logged even when its name is not among the targets, as with "Enemy" and "Briefcase"
// here. The check that "Its OVER" is absent has to come before the point is reached, because that
// report is the one to write it.
TEST_F(MissionFlow, ReportsLogTheirTargetAndPointsSayItsOver) {
    L(1).targets = {"Bike"};
    Begin(1);
    gm->targetKilled(Tagged("Enemy"));
    gm->gotItem("Briefcase");
    EXPECT_TRUE(engine::Log::Contains("Target : Gunman (Entity)"));
    EXPECT_TRUE(engine::Log::Contains("Target : Briefcase"));
    EXPECT_FALSE(engine::Log::Contains("Its OVER"));
    gm->reachedAtPoint("Bike");
    EXPECT_TRUE(engine::Log::Contains("Target : Bike"));
    EXPECT_TRUE(engine::Log::Contains("Its OVER"));
    EXPECT_FALSE(hud->entity().liveSelf());
}

TEST_F(MissionFlow, ReportAfterCompletionRaisesTheFlagAndOneMoreAd) {
    L(1).targets = {"Enemy"};
    Begin(1);
    gm->targetKilled(Tagged("Enemy"));
    Frame();  // the per-frame check takes the flag and starts the ad routine
    EXPECT_FALSE(gm->levelCompleteRaised());
    EXPECT_EQ(CountLogLines("Level : 1"), 1);

    // Shown again by hand, so that hiding it can be traced to the second report.
    hud->entity().SetLive(true);
    gm->targetKilled(Tagged("Enemy"));  // a second enemy dies before the popup
    // The only target is already "Done", so this report matches nothing, yet with no objective
    // left it raises the flag once more.
    EXPECT_TRUE(gm->levelCompleteRaised());
    EXPECT_FALSE(hud->entity().liveSelf());
    // Longer than the 1.5 s wait of the routine, so the requests of both completions are out by
    // now.
    Seconds(2);
    EXPECT_EQ(CountLogLines("Level : 1"), 2);
    EXPECT_EQ(CountRequests("ShowVideoElseInterstitial", "video"), 2);
}

struct AdCase {
    int level;
    const char* request;  // what the routine asks for 1.5 s later; null: nothing on this platform
    const char* network;
};

// The choice repeats after five levels: 6 to 10 ask for the same as 1 to 5. What differs is the
// log, where only the first five write a "Level : n" line.
TEST_F(MissionFlow, LevelCompleteAdsFollowTheLevelNumber) {
    const std::vector<AdCase> cases = {
        {1, "ShowVideoElseInterstitial", "video"}, {2, nullptr, nullptr},
        {3, "ShowInterstitial", "fourth-interstitial"}, {4, "ShowInterstitialAd", "first-interstitial"},
        {5, nullptr, nullptr}, {6, "ShowVideoElseInterstitial", "video"},
        {7, nullptr, nullptr}, {8, "ShowInterstitial", "fourth-interstitial"},
        {9, "ShowInterstitialAd", "first-interstitial"}, {10, nullptr, nullptr},
    };
    for (const AdCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Build(10);
        Begin(c.level);
        // The start-up has already made requests of its own, so the checks compare with this count
        // and not with zero.
        const std::size_t before = AdRequestLog::Entries().size();
        gm->gotItem("Vehicle");  // an empty list: the first report completes the level
        // The per-frame check takes the flag here and starts the waiting routine.
        Frame();
        EXPECT_FALSE(gm->levelCompleteRaised());
        if (c.level <= 5) {
            EXPECT_EQ(CountLogLines("Level : " + std::to_string(c.level)), 1);
        } else {
            EXPECT_FALSE(AnyLogLineStartsWith("Level : "));
        }
        // With the frame above this makes 79 frames, about 1.32 s, still short of 1.5 s. The 24
        // frames that follow bring it to 103, about 1.72 s, so the request must fall in between.
        Seconds(1.3f);
        EXPECT_EQ(AdRequestLog::Entries().size(), before) << "nothing before 1.5 s";
        Seconds(0.4f);
        if (c.request) {
            EXPECT_EQ(CountRequests(c.request, c.network), 1);
        } else {
            // The splash network is only asked on the phone.
            EXPECT_EQ(AdRequestLog::Entries().size(), before);
        }
    }
}

// No ad is tied to level 11, so the per-frame check never takes the flag and it stays raised. Two
// seconds are enough for a request to have shown up if one had been started.
TEST_F(MissionFlow, LevelNumberBeyondTenKeepsTheFlagAndAsksNothing) {
    Build(11);
    Begin(11);
    const std::size_t before = AdRequestLog::Entries().size();
    gm->gotItem("Vehicle");
    Seconds(2);
    EXPECT_TRUE(gm->levelCompleteRaised());
    EXPECT_FALSE(AnyLogLineStartsWith("Level : "));
    EXPECT_EQ(AdRequestLog::Entries().size(), before);
}

TEST_F(MissionFlow, LevelCompleteAdWaitsInGameTime) {
    Begin(4);
    gm->gotItem("Vehicle");
    // The routine starts before the freeze, so what is tested is its wait standing still and not a
    // start that was held back.
    Frame();
    E().SetTimeScale(0);
    Seconds(3);
    EXPECT_EQ(CountRequests("ShowInterstitialAd"), 0);
    E().SetTimeScale(1);
    // Just over the 1.5 s wait. None of the three frozen seconds may have counted towards it, and
    // none of it may be lost either.
    Seconds(1.6f);
    EXPECT_EQ(CountRequests("ShowInterstitialAd"), 1);
}

// ---- money and the small operations -------------------------------------------------------

TEST_F(MissionFlow, MoneyIsShownAndSavedAtOnce) {
    gametest::TempDir dir;
    ASSERT_TRUE(engine::Stores::Open(dir.Path()));
    // Set after Build, which resets the value, and before Begin, whose start-up puts it on the
    // HUD.
    UserPrefs::totalMoney = 50;
    Begin(1);
    EXPECT_EQ(hud->moneyText->text, "50") << "the money the player has shows from the start";
    // Drops the lines of the start-up, because the list compared below has to match exactly.
    engine::Log::Clear();
    gm->UpdateScore(50);
    EXPECT_EQ(UserPrefs::totalMoney, 100);
    EXPECT_EQ(hud->moneyText->text, "100");
    std::vector<std::string> lines;
    for (const auto& line : engine::Log::Lines()) lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Updating Score", "100"}));
    gm->UpdateScore(25);
    EXPECT_EQ(hud->moneyText->text, "125");

    // What is on disk now, without any later flush: a failed level cannot take it back.
    engine::Stores::Close();
    ASSERT_TRUE(engine::Stores::Open(dir.Path()));
    // The default of -1 tells a value that was never written apart from a stored 0.
    EXPECT_EQ(engine::Stores::Secure().GetInt("totalMoney", -1), 125);
    // Closed before the temporary directory goes out of scope.
    engine::Stores::Close();
}

// Money near the largest int stops there instead of wrapping round to a debt.
TEST_F(MissionFlow, MoneySaturatesAtTheLargestAmount) {
    // Begin has to come first, since it connects the controller with the HUD text checked below.
    Begin(1);
    struct Case {
        int before, score, after;
    };
    // INT_MAX - 20 plus 50 would pass the limit by 30, and signed overflow is undefined in C++.
    // INT_MAX - 50 plus 50 lands exactly on the limit and must come out unchanged; 100 plus 50
    // shows that ordinary sums are not touched.
    for (const Case c : {Case{INT_MAX - 20, 50, INT_MAX}, Case{INT_MAX, 50, INT_MAX}, Case{INT_MAX - 50, 50, INT_MAX},
                         Case{100, 50, 150}}) {
        UserPrefs::totalMoney = c.before;
        gm->UpdateScore(c.score);
        EXPECT_EQ(UserPrefs::totalMoney, c.after) << c.before;
        EXPECT_EQ(hud->moneyText->text, std::to_string(c.after));
    }
}

TEST_F(MissionFlow, StartConfirmationTutorialAndPlayerInput) {
    Begin(1);
    gm->UIStartOk();
    EXPECT_EQ(CountRequests("ShowCachedInterstitial"), 1);
    gm->showTutorial();
    EXPECT_TRUE(hud->tutorialPanel->liveSelf());
    // Nothing is expected of these two calls except that they return.
    gm->UIHome();
    gm->UIRestart();
    gm->playerManager = nullptr;
    gm->EnablePlayerInput(true);  // no player manager: nothing to forward to
}

// ---- guidance arrows over vehicles ------------------------------------------------------

TEST_F(MissionFlow, CarArrowsAndDestinationMountTwoArrowsAndExitRemovesTheLast) {
    // Two sources of guidance at once: the flag with the first entry of objects gives one arrow,
    // the destination gives another.
    L(1).enableCarArrows = true;
    L(1).objects = {goal};
    L(1).destination = destination;
    Begin(1);
    // Offering the enter button is also what makes the controller remember the car. PutPlayerInCar
    // acts on the remembered car and takes no argument.
    gm->EnableCarEnterButton(true, car);
    EXPECT_EQ(gm->playerVehicle.Get(), car);

    gm->PutPlayerInCar();
    // The mode is 0 on foot, 1 on the bike and 2 in the car.
    EXPECT_EQ(GameplayManager::mode, 2);
    auto mounted = Arrows(car);
    ASSERT_EQ(mounted.size(), 2u);
    EXPECT_EQ(mounted[0]->target.Get(), goal);
    EXPECT_EQ(mounted[1]->target.Get(), destination);
    // The controller remembers just the arrow mounted last, which decides what an exit removes.
    // Here that is the destination's, as it is mounted after the objective's.
    EXPECT_EQ(gm->lastIndicator(), &mounted[1]->entity());
    for (Indicator* i : mounted) {
        EXPECT_TRUE(i->entity().liveSelf());
        ExpectNear(i->entity().transform().position(), car->transform().position() + Vec3(0, 2.8f, 0));
        EXPECT_TRUE(SameRotation(i->entity().transform().rotation(), car->transform().rotation()));
    }
    // The arrows ride along with the car.
    car->transform().Translate({0, 0, 10});
    ExpectNear(mounted[0]->entity().transform().position(), car->transform().position() + Vec3(0, 2.8f, 0));

    gm->PutPlayerOutOfCar();
    // The removed arrow goes at the end of a frame.
    Frame();
    EXPECT_EQ(GameplayManager::mode, 0);
    EXPECT_EQ(gm->playerVehicle.Get(), nullptr);
    mounted = Arrows(car);
    // The objective's arrow stays on the car, since leaving removes one arrow and not all of them.
    ASSERT_EQ(mounted.size(), 1u);
    EXPECT_EQ(mounted[0]->target.Get(), goal);
}

TEST_F(MissionFlow, WithoutFlagsOrDestinationEntryMountsNothingAndExitRemovesTheEarlierArrow) {
    L(1).destination = destination;
    Begin(1);
    // An arrow from earlier in the level, still riding on the bike.
    gm->playerBike = bike;
    // Only the bike is set at this point, so a single arrow is mounted, on the bike.
    gm->enableArrow();
    gm->playerBike = nullptr;
    Entity* earlier = gm->lastIndicator();
    ASSERT_NE(earlier, nullptr);
    L(1).destination = nullptr;  // from here on a level without any guidance

    gm->EnableCarEnterButton(true, car);
    gm->PutPlayerInCar();
    EXPECT_TRUE(Arrows(car).empty());
    // An entry that mounts nothing leaves the remembered arrow as it was, so the exit below
    // removes one that rides on another vehicle.
    EXPECT_EQ(gm->lastIndicator(), earlier);
    gm->PutPlayerOutOfCar();
    Frame();
    EXPECT_TRUE(Arrows(bike).empty());
}

TEST_F(MissionFlow, BikeMountAlsoMountsOverARememberedCar) {
    L(1).destination = destination;
    Begin(1);
    gm->EnableCarEnterButton(true, car);
    // Hiding the button does not forget the car. That is why the bike mount below finds two
    // vehicles to put an arrow on.
    gm->EnableCarEnterButton(false, car);  // walked past the car: it is still remembered
    EXPECT_EQ(gm->playerVehicle.Get(), car);
    gm->playerBike = bike;

    gm->PutPlayerInBike();
    EXPECT_EQ(GameplayManager::mode, 1);
    ASSERT_EQ(Arrows(bike).size(), 1u);
    ASSERT_EQ(Arrows(car).size(), 1u);
    EXPECT_EQ(Arrows(bike)[0]->target.Get(), destination);
    EXPECT_EQ(Arrows(car)[0]->target.Get(), destination);
    EXPECT_EQ(gm->lastIndicator(), &Arrows(car)[0]->entity());  // the car's comes last

    gm->PutPlayerOutOfBike();
    Frame();
    EXPECT_EQ(GameplayManager::mode, 0);
    // Leaving the bike takes away the arrow on the car, because that one was mounted last. The
    // bike's own arrow stays behind.
    EXPECT_EQ(Arrows(car).size(), 0u);
    EXPECT_EQ(Arrows(bike).size(), 1u);
    EXPECT_EQ(gm->playerVehicle.Get(), nullptr);
    EXPECT_EQ(gm->playerBike.Get(), nullptr);
}

// Only objects[0] is used, so the second entry gets no arrow. The level has no destination either,
// which leaves one arrow in all.
TEST_F(MissionFlow, BikeArrowsAimAtTheFirstObject) {
    L(1).enableBikeArrows = true;
    L(1).objects = {goal, destination};
    Begin(1);
    gm->playerBike = bike;
    gm->PutPlayerInBike();
    ASSERT_EQ(Arrows(bike).size(), 1u);
    EXPECT_EQ(Arrows(bike)[0]->target.Get(), goal);
    EXPECT_TRUE(Arrows(car).empty());
}

// The flag asks for an arrow to the first object, but the list is empty. With no target to aim at,
// none is mounted.
TEST_F(MissionFlow, ArrowFlagWithoutObjectsMountsNoArrowPointingNowhere) {
    L(1).enableCarArrows = true;
    Begin(1);
    gm->EnableCarEnterButton(true, car);
    gm->PutPlayerInCar();
    EXPECT_TRUE(Arrows(car).empty());
}

TEST_F(MissionFlow, DisableArrowTwiceRemovesOneArrow) {
    L(1).enableCarArrows = true;
    L(1).objects = {goal};
    L(1).destination = destination;
    Begin(1);
    // Set directly, so enableArrow can be tried without an entry that would switch mode, cameras
    // and buttons as well.
    gm->playerVehicle = car;
    gm->enableArrow();
    ASSERT_EQ(Arrows(car).size(), 2u);
    gm->disableArrow();
    gm->disableArrow();  // same frame: already marked
    Frame();
    gm->disableArrow();  // a later frame: long gone
    Frame();
    // Three calls take away one arrow. After a removal the controller does not fall back to the
    // arrow mounted before it, so the objective's arrow stays and lastIndicator is null.
    EXPECT_EQ(Arrows(car).size(), 1u);
    EXPECT_EQ(gm->lastIndicator(), nullptr);
}

TEST_F(MissionFlow, MountingAndLeavingWithoutReferencesDoesNotCrash) {
    L(1).destination = destination;
    L(1).enableCarArrows = true;
    L(1).enableBikeArrows = true;
    L(1).objects = {goal};
    Begin(1);
    // Cleared after Begin, so the start-up still runs with everything in place and only the later
    // operations meet the missing references.
    gm->ARROW = nullptr;
    gm->hud = nullptr;
    gm->mainCam = nullptr;
    gm->playerManager = nullptr;
    gm->player = nullptr;
    gm->playerVehicle = car;
    gm->playerBike = bike;
    gm->PutPlayerInCar();
    gm->PutPlayerInBike();
    // The flags, the object and the destination all ask for arrows, but without a template there
    // is nothing to copy.
    EXPECT_TRUE(Arrows(car).empty());
    gm->JetPackON();
    gm->JetPackOFF();
    gm->PutPlayerOutOfBike();
    gm->PutPlayerOutOfCar();
    gm->disableArrow();
    EXPECT_EQ(GameplayManager::mode, 0);
    // The vehicles vanish under the player (a delivered car switched off and destroyed).
    gm->playerVehicle = car;
    gm->playerBike = bike;
    // No frame follows, so the controller is left with references to objects destroyed in this
    // same step. Entry must treat them like no vehicle at all, and the mode stays 0.
    E().Destroy(car);
    E().Destroy(bike);
    gm->PutPlayerInCar();
    gm->PutPlayerInBike();
    EXPECT_EQ(GameplayManager::mode, 0);
}

// ---- cars and bikes ---------------------------------------------------------------------

TEST_F(MissionFlow, CarEntryWithoutACarDoesNothing) {
    // The list names "Vehicle", so an entry that wrongly went through without a car would show in
    // the count.
    L(1).targets = {"Vehicle", "Enemy"};
    Begin(1);
    gm->PutPlayerInCar();
    gm->PutPlayerInBike();
    EXPECT_EQ(GameplayManager::mode, 0);
    EXPECT_EQ(gm->amountLeft(), 2);
    EXPECT_TRUE(hud->jetPackOn->liveSelf());
}

TEST_F(MissionFlow, TakingACarCountsTheVehicleObjectiveAndCanCompleteTheLevel) {
    L(1).targets = {"Enemy", "Vehicle"};
    Begin(1);
    // With the enemy done first, taking the car is the last objective. The level completes inside
    // PutPlayerInCar, and the entry is still carried through to mode 2.
    gm->targetKilled(Tagged("Enemy"));
    gm->EnableCarEnterButton(true, car);
    gm->PutPlayerInCar();
    EXPECT_EQ(L(1).targets, (std::vector<std::string>{"Done", "Done"}));
    EXPECT_TRUE(gm->levelCompleteRaised());
    EXPECT_FALSE(hud->entity().liveSelf());
    EXPECT_EQ(GameplayManager::mode, 2);
}

TEST_F(MissionFlow, VehicleEntryAndExitSwitchTheJetpackButtons) {
    Begin(1);
    gm->EnableCarEnterButton(true, car);
    gm->PutPlayerInCar();
    EXPECT_FALSE(hud->jetPackOn->liveSelf());
    EXPECT_FALSE(hud->jetPackOff->liveSelf());
    gm->PutPlayerOutOfCar();
    EXPECT_TRUE(hud->jetPackOn->liveSelf());
    EXPECT_FALSE(hud->carEnterBtn->liveSelf());

    gm->playerBike = bike;
    // Shown by hand, since the car exit above leaves it off. Otherwise the check that bike entry
    // does not touch it would prove nothing.
    hud->jetPackOff->SetLive(true);
    gm->PutPlayerInBike();
    EXPECT_FALSE(hud->jetPackOn->liveSelf());
    EXPECT_TRUE(hud->jetPackOff->liveSelf());  // bike entry hides only the on button
    gm->PutPlayerOutOfBike();
    EXPECT_TRUE(hud->jetPackOn->liveSelf());
}

TEST_F(MissionFlow, CamerasFollowTheWayThePlayerMoves) {
    Entity* rigTemplate = E().LoadTemplate("Characters/CameraRig");
    ASSERT_NE(rigTemplate, nullptr) << E().LastLoadError();
    Entity* cam = E().Copy(rigTemplate);
    auto* carCam = cam->Add<VehicleCamera>();
    auto* bikeCam = cam->Add<bike::BikeCamera>();
    // Both vehicle cameras start disabled, so one that is on later was switched on by an entry.
    carCam->SetEnabled(false);
    bikeCam->SetEnabled(false);
    auto* controller = cam->Get<character::CameraController>();
    auto* handler = cam->Get<character::CameraHandler>();
    auto* monitor = cam->Get<character::CameraMonitor>();
    ASSERT_TRUE(controller && handler && monitor);
    gm->mainCam = cam;
    Begin(1);
    auto characterCam = [&] { return controller->enabled() && handler->enabled() && monitor->enabled(); };
    // Not the plain opposite of characterCam, which would be satisfied with one of the three off.
    // All three have to be off, or the character's camera would work against the vehicle's.
    auto noCharacterCam = [&] { return !controller->enabled() && !handler->enabled() && !monitor->enabled(); };

    gm->EnableCarEnterButton(true, car);
    gm->PutPlayerInCar();
    EXPECT_TRUE(carCam->enabled());
    EXPECT_EQ(carCam->target.Get(), car);
    EXPECT_TRUE(noCharacterCam());
    Frame();
    gm->PutPlayerOutOfCar();
    EXPECT_FALSE(carCam->enabled());
    EXPECT_EQ(carCam->target.Get(), car);  // kept after the exit
    EXPECT_TRUE(characterCam());

    gm->playerBike = bike;
    gm->PutPlayerInBike();
    EXPECT_TRUE(bikeCam->enabled());
    // The follow distance is 4.1 during the ride and is set to 6.8 on leaving.
    EXPECT_FLOAT_EQ(bikeCam->followDistance, 4.1f);
    EXPECT_EQ(bikeCam->target.Get(), bike);
    EXPECT_FALSE(carCam->enabled());
    EXPECT_TRUE(noCharacterCam());
    Frame();
    gm->PutPlayerOutOfBike();
    EXPECT_FALSE(bikeCam->enabled());
    EXPECT_FLOAT_EQ(bikeCam->followDistance, 6.8f);
    // Unlike the car's camera, which keeps its target, the bike's lets go of it on leaving.
    EXPECT_EQ(bikeCam->target.Get(), nullptr);
    EXPECT_TRUE(characterCam());
}

TEST_F(MissionFlow, BikeRideSwitchesTheBikeController) {
    Entity* bikeTemplate = E().LoadTemplate("Vehicles/Motorbike");
    ASSERT_NE(bikeTemplate, nullptr) << E().LastLoadError();
    // glm's quaternion takes w first, so this is no rotation.
    Entity* motorbike = E().Copy(bikeTemplate, Vec3(0, 0.6f, 0), Quat(1, 0, 0, 0));
    auto* ride = motorbike->Get<bike::BikeController>();
    ASSERT_NE(ride, nullptr);
    // Disabled before the first frame, so it is the mount that switches it on.
    ride->SetEnabled(false);
    Begin(1);
    gm->playerBike = motorbike;
    gm->PutPlayerInBike();
    EXPECT_TRUE(ride->enabled());
    EXPECT_TRUE(ride->activeControl);
    // Checked before use, because the model comes from the template and not from this test.
    ASSERT_NE(ride->riddenModel.Get(), nullptr);
    EXPECT_TRUE(ride->riddenModel->liveSelf());
    Frame();
    gm->PutPlayerOutOfBike();
    EXPECT_FALSE(ride->enabled());
    EXPECT_FALSE(ride->activeControl);
    EXPECT_FALSE(ride->riddenModel->liveSelf());
}

// ---- the jetpack and the player's own character -----------------------------------------

class MissionFlowWithHero : public MissionFlow {
protected:
    // Puts a real hero in place of the base fixture's plain player object, for tests that look at
    // body, speed and position. A failed ASSERT here keeps the test body from running, so tests
    // may use the pointers unchecked.
    void SetUp() override {
        MissionFlow::SetUp();
        Entity* heroTemplate = E().LoadTemplate("Characters/Hero");
        ASSERT_NE(heroTemplate, nullptr) << E().LastLoadError();
        hero = E().Copy(heroTemplate, Vec3(0, 0, 0), Quat(1, 0, 0, 0));
        hero->tag = "Player";
        heroEvents = hero->Add<PlayerEventHandler>();
        heroEvents->SetEnabled(false);
        heroEvents->speedChange = hero->Get<character::SpeedChange>();
        heroEvents->jetpack = Inactive("Jetpack", hero);
        Entity* pmObj = Inactive("PlayerManager");
        manager = pmObj->Add<PlayerManager>();
        // Disabled while its object is still inactive, so its own start-up does not run. It is not
        // given to gm here; tests that need it do that after Begin.
        manager->SetEnabled(false);
        manager->player = hero;
        pmObj->SetLive(true);
        gm->player = hero;
        body = hero->Get<engine::Body>();
        speed = heroEvents->speedChange.Get();
        ASSERT_TRUE(body && speed);
    }
    // Gets on the vehicle and straight off again, as the HUD's buttons do.
    void GetInAndOut(Entity* vehicle, bool isBike) {
        // A bike is remembered by setting playerBike, a car through the enter button. No frame
        // runs between getting on and off, so physics cannot move the vehicle or the hero before
        // the position is compared.
        if (isBike) {
            gm->playerBike = vehicle;
            gm->PutPlayerInBike();
            gm->PutPlayerOutOfBike();
        } else {
            gm->EnableCarEnterButton(true, vehicle);
            gm->PutPlayerInCar();
            gm->PutPlayerOutOfCar();
        }
    }

    Entity* hero = nullptr;
    PlayerEventHandler* heroEvents = nullptr;
    PlayerManager* manager = nullptr;
    engine::Body* body = nullptr;
    character::SpeedChange* speed = nullptr;
};

TEST_F(MissionFlowWithHero, JetpackOnAndOffSetTheFlightValues) {
    Begin(1);
    auto* controller = hero->Get<character::CharacterController>();
    ASSERT_NE(controller, nullptr);
    // Switching off on the ground before ever flying.
    body->drag = 5;
    // Must work without a JetPackON before it: the drag set by hand is cleared, and mass and
    // speeds take their walking values.
    gm->JetPackOFF();
    EXPECT_FLOAT_EQ(body->mass, 1.f);
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    EXPECT_FLOAT_EQ(speed->speedChangeMultiplier, 4.f);
    EXPECT_FLOAT_EQ(speed->maxSpeedChangeValue, 4.f);

    gm->JetPackON();
    EXPECT_FLOAT_EQ(body->mass, 0.1f);
    EXPECT_FLOAT_EQ(speed->speedChangeMultiplier, 7.f);
    EXPECT_FLOAT_EQ(speed->maxSpeedChangeValue, 7.f);
    ExpectNear(controller->airSpeed, Vec3(0.25f, 0, 0.25f));
    EXPECT_TRUE(heroEvents->jetpack->liveSelf());

    // Drag and gravity are changed by hand to tell apart what JetPackOFF puts back, which is mass,
    // drag and speeds, from what it leaves alone.
    body->drag = 26;
    body->useGravity = false;
    gm->JetPackOFF();
    EXPECT_FLOAT_EQ(body->mass, 1.f);
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    EXPECT_FALSE(body->useGravity);  // left to the thrust button's release
    EXPECT_FALSE(heroEvents->jetpack->liveSelf());
    ExpectNear(controller->airSpeed, Vec3(0.25f, 0, 0.25f));  // stays for the rest of the level
}

TEST_F(MissionFlowWithHero, CarEntryWhileFlyingSwitchesTheJetpackOff) {
    Begin(1);
    gm->JetPackON();
    // Flying shows this button, so both jetpack buttons have to be off after the entry, not just
    // the on button as with a grounded bike mount.
    hud->jetPackOff->SetLive(true);
    gm->EnableCarEnterButton(true, car);
    gm->PutPlayerInCar();
    EXPECT_FALSE(hud->jetPackOn->liveSelf());
    EXPECT_FALSE(hud->jetPackOff->liveSelf());
    EXPECT_FLOAT_EQ(body->mass, 1.f);
    EXPECT_FLOAT_EQ(body->drag, 0.f);
    EXPECT_FLOAT_EQ(speed->speedChangeMultiplier, 4.f);
    EXPECT_FALSE(heroEvents->jetpack->liveSelf());
}

TEST_F(MissionFlowWithHero, BikeMountWhileFlyingLandsTheJetpackAndTheRideShowsNoJetpackButton) {
    Begin(1);
    // Given after Begin, as in the other tests here. The mount and the exit below use it to hide
    // the hero and bring him back.
    gm->playerManager = manager;
    gm->JetPackON();
    hud->FlyingSwitchControls(true);
    gm->playerBike = bike;
    gm->PutPlayerInBike();
    EXPECT_FALSE(heroEvents->jetpack->liveSelf());
    EXPECT_FALSE(hud->jetPackOn->liveSelf());
    EXPECT_FALSE(hud->jetPackOff->liveSelf());
    EXPECT_FLOAT_EQ(body->mass, 1.f);
    EXPECT_FLOAT_EQ(speed->speedChangeMultiplier, 4.f);
    EXPECT_FALSE(body->useGravity) << "the hidden hero keeps gravity off while riding";
    gm->PutPlayerOutOfBike();
    EXPECT_TRUE(hud->jetPackOn->liveSelf());
    EXPECT_FALSE(hud->jetPackOff->liveSelf());
    // Gravity comes back with the exit. If it did not, the hero would stay weightless on foot.
    EXPECT_TRUE(body->useGravity);
}

TEST_F(MissionFlowWithHero, ExitsPutTheCharacterAlongWorldX) {
    struct ExitCase {
        const char* label;
        bool isBike;
        float yaw;
        // Metres along world x from the vehicle's centre: 4 for a car, 2 for a bike.
        float offset;
    };
    const std::vector<ExitCase> cases = {
        {"car facing north", false, 0, 4}, {"car turned", false, 137, 4},
        {"bike facing north", true, 0, 2}, {"bike turned", true, -100, 2},
    };
    Begin(1);
    gm->playerManager = manager;  // after start-up, which would spawn a player of its own
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.label);
        Entity* v = c.isBike ? bike : car;
        v->transform().SetPositionAndRotation({12, 3, -8}, Yaw(c.yaw));
        GetInAndOut(v, c.isBike);
        // The offset does not turn with the vehicle. From (12, 3, -8) a car puts the hero at (16,
        // 3, -8) whether it faces 0 or 137 degrees; only his rotation follows its heading.
        ExpectNear(hero->transform().position(), Vec3(12 + c.offset, 3, -8), 1e-3f);
        EXPECT_TRUE(SameRotation(hero->transform().rotation(), Yaw(c.yaw)));
        Frame();
    }
}

TEST_F(MissionFlowWithHero, AnExitWalledOffAlongXTakesTheFirstFreeSide) {
    struct WallCase {
        const char* label;
        bool isBike;
        std::vector<Vec3> walls;  // centres of 1 m thick walls around the vehicle at (12, 3, -8)
        Vec3 expected;
    };
    const float c4 = 4, c2 = 2;
    // The sides are tried as +x, then -x, then +z, and with all of them walled off the exit falls
    // back to +x. A wall at x = 15 fills 14.5 to 15.5, so the spot at 16 is free but cut off. The
    // bike's wall fills 13.3 to 14.3 and covers its spot at 14. The wall at 18 begins at 17.5,
    // beyond the car's spot, and must not count.
    const std::vector<WallCase> cases = {
        {"car, wall to the east", false, {{12 + 3, 3, -8}}, {12 - c4, 3, -8}},
        {"car, walls east and west", false, {{12 + 3, 3, -8}, {12 - 3, 3, -8}}, {12, 3, -8 + c4}},
        {"car, walled in", false, {{12 + 3, 3, -8}, {12 - 3, 3, -8}, {12, 3, -8 + 3}, {12, 3, -8 - 3}}, {12 + c4, 3, -8}},
        {"bike, wall to the east", true, {{12 + 1.8f, 3, -8}}, {12 - c2, 3, -8}},
        {"car, wall beyond the spot", false, {{12 + 6, 3, -8}}, {12 + c4, 3, -8}},
    };
    Begin(1);
    gm->playerManager = manager;
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Entity*> walls;
        for (const Vec3& at : c.walls) {
            Entity* w = E().CreateObject("Wall");
            w->transform().SetPosition(at);
            // A wall moved off along x is long in z, and one moved off along z is long in x, so it
            // stands across the way out.
            const bool alongZ = std::abs(at.x - 12) > 0.1f;
            w->Add<engine::BoxShape>()->size = alongZ ? Vec3(1, 6, 10) : Vec3(10, 6, 1);
            walls.push_back(w);
        }
        Entity* v = c.isBike ? bike : car;
        v->transform().SetPositionAndRotation({12, 3, -8}, Yaw(0));
        // No frame runs between adding the walls and this exit, so the search has to see shapes
        // added in the same step.
        GetInAndOut(v, c.isBike);
        ExpectNear(hero->transform().position(), c.expected, 1e-3f);
        // The frame after this removes the walls for good, so they do not block the next case.
        for (Entity* w : walls) engine::Destroy(w);
        Frame();
    }
}

// The pause popup's resume asks for the character's input back; in a vehicle it stays off
// until the ride ends.
TEST_F(MissionFlowWithHero, PauseAndResumeInAVehicleKeepTheCharacterInputOff) {
    auto* controller = hero->Get<character::CharacterController>();
    ASSERT_NE(controller, nullptr);
    Begin(1);
    gm->playerManager = manager;
    for (bool isBike : {false, true}) {
        SCOPED_TRACE(isBike ? "bike" : "car");
        if (isBike) {
            gm->playerBike = bike;
            gm->PutPlayerInBike();
        } else {
            gm->EnableCarEnterButton(true, car);
            gm->PutPlayerInCar();
        }
        EXPECT_FALSE(controller->allowGameplayInput);
        // The request to give input back arrives while the player is still in the vehicle, and the
        // controller has to hold it off.
        gm->EnablePlayerInput(false);  // pause
        gm->EnablePlayerInput(true);   // resume
        EXPECT_FALSE(controller->allowGameplayInput);
        if (isBike) gm->PutPlayerOutOfBike();
        else gm->PutPlayerOutOfCar();
        // The exit gives the input back by itself, without another resume.
        EXPECT_TRUE(controller->allowGameplayInput);
        Frame();
    }
}

// ---- registration -----------------------------------------------------------------------

TEST_F(MissionFlow, SceneFilesFillLevelsAndTheControllerAndReachItsOperations) {
    // The references are ids, and one object serves as start point, objective, destination and
    // camera, so the checks can compare pointers. The controller is saved inactive, so loading the
    // scene does not start the level.
    const char* scene = R"({"objects": [
        {"id": "dest", "name": "Dest", "transform": {"position": [1, 2, 3]}},
        {"id": "l1", "name": "Level 1", "active": false, "components": [
            {"type": "Level", "description": "Take the car", "targets": ["Vehicle", "CarPoint"],
             "startPosition": "dest", "objects": ["dest"], "destination": "dest",
             "enableCarArrows": true, "enableBikeArrows": true,
             "canUseTraffic": false, "canUsePedestrians": false}]},
        {"id": "arrow", "name": "Arrow", "active": false, "components": [
            {"type": "Indicator", "target": "dest"},
            {"type": "Pointer", "initPosition": [0, 1, 0], "finalPosition": [0, 2, 0]}]},
        {"id": "gm", "name": "GameplayManager", "active": false, "components": [
            {"type": "GameplayManager", "levels": ["l1"], "ARROW": "arrow", "destinationTrigger": "dest",
             "mainCam": "dest", "playerVehicle": null}]}
    ]})";
    // The fixture's own controller has to be gone first, or FindFirst could return it in place of
    // the loaded one.
    E().Destroy(&gm->entity());
    Frame();
    ASSERT_TRUE(E().LoadSceneFromJson("Fixture", scene, "fixture.json")) << E().LastLoadError();
    // The argument makes the search include inactive objects; the loaded controller is one.
    auto* loaded = E().FindFirst<GameplayManager>(true);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->levels.size(), 1u);
    Level* level = loaded->levels[0].Get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->description, "Take the car");
    EXPECT_EQ(level->targets, (std::vector<std::string>{"Vehicle", "CarPoint"}));
    EXPECT_TRUE(level->enableCarArrows && level->enableBikeArrows);
    EXPECT_FALSE(level->canUseTraffic || level->canUsePedestrians);
    EXPECT_EQ(level->destination.Get(), level->startPosition.Get());
    ASSERT_EQ(level->objects.size(), 1u);
    EXPECT_EQ(level->objects[0].Get(), level->destination.Get());
    Entity* arrowObj = loaded->ARROW.Get();
    ASSERT_NE(arrowObj, nullptr);
    EXPECT_EQ(arrowObj->Get<Indicator>()->target.Get(), level->destination.Get());
    ExpectNear(arrowObj->Get<Pointer>()->finalPosition, Vec3(0, 2, 0));

    // Operations reached by name, as buttons and delayed calls do.
    UserPrefs::selectedLevel = 1;
    // The controller has not been started, so the operation finds its level through selectedLevel
    // and the levels list alone.
    EXPECT_TRUE(engine::Engine::CallOperation(*loaded, "gotItem", "Vehicle"));
    EXPECT_EQ(level->targets[0], "Done");
    EXPECT_TRUE(engine::Engine::CallOperation(*loaded, "UpdateScore", "7"));
    // Arguments arrive as text and are converted for the operation. The reset values give 50 to
    // start with, and 50 plus 7 is 57.
    EXPECT_EQ(UserPrefs::totalMoney, 57);
    // These need only be found by name and return. The player is neither in a vehicle nor flying,
    // and the scene gives the controller no HUD and no player.
    for (const char* op : {"disableArrow", "PutPlayerOutOfCar", "PutPlayerOutOfBike", "JetPackOFF", "UIStartOk"})
        EXPECT_TRUE(engine::Engine::CallOperation(*loaded, op)) << op;
}

}  // namespace
