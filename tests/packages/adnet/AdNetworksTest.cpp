// The simulated ad networks: readiness after a delay in unscaled time, consumption, the
// notifications, the request record by mode, the placeholder card, and the identifiers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/History.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "packages/adnet/AdNetworks.h"

namespace {

using adnet::Ads;
using adnet::Kind;
using adnet::Mode;

// Fixture that gives each test an engine of its own with input and UI, and the Log mode to start
// in. Time moves when a test calls Seconds() or RunFrames(), so a check can be placed at a chosen
// moment between a load, the time it falls due, the showing and the close. Some tests throw this
// engine away and build another.
class AdNet : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        // The log and the mode are static state that outlives an engine, so both are put back
        // before the new one is built.
        adnet::SetMode(Mode::Log);
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        input = engine_->AddSubsystem(std::make_unique<engine::Input>());
        engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
    }
    void TearDown() override {
        engine_.reset();
        // AdCardTest and the mode test leave a different mode behind; putting Log back keeps it
        // from reaching the next test in the same process.
        adnet::SetMode(Mode::Log);
    }
    engine::Engine& E() { return *engine_; }
    // Turns seconds into whole frames at 60 a second. The added 0.5 rounds to the nearest frame:
    // 0.9 s gives 54 frames even if the product comes out a hair under 54, where a plain cast
    // would give 53.
    void Seconds(float s) { E().RunFrames(static_cast<int>(s * 60.f + 0.5f)); }
    // A fatal ASSERT returns from the function without a value, which a function returning a
    // reference cannot do, so the null check here is an EXPECT.
    adnet::Network& Net(Kind k) {
        adnet::Network* n = Ads::Get(k);
        EXPECT_NE(n, nullptr);
        return *n;
    }

    std::unique_ptr<engine::Engine> engine_;
    // Owned by the engine built in SetUp. Tests that rebuild engine_ do not renew this pointer, so
    // it must not be used after a rebuild.
    engine::Input* input = nullptr;
};

TEST_F(AdNet, EveryNetworkLoadsAfterItsDelayAndAShowConsumesTheAd) {
    const Kind kinds[] = {Kind::FirstInterstitial, Kind::Video,  Kind::SecondInterstitial, Kind::ThirdInterstitial,
                          Kind::FourthInterstitial, Kind::Fifth, Kind::Splash};
    for (Kind k : kinds) {
        SCOPED_TRACE(adnet::KindName(k));
        adnet::Network& n = Net(k);
        n.loadDelay = 1.f;
        EXPECT_FALSE(n.Ready("slot")) << "nothing before a load";
        EXPECT_FALSE(n.Show("slot", "Ad"));
        n.Initialise("id");
        n.Load("slot");
        // With a delay of 1 s, 0.9 s is 54 of 60 frames, so the load is still under way. The 0.2 s
        // further down brings it to 66 frames, past the delay.
        Seconds(0.9f);
        EXPECT_TRUE(n.Loading("slot"));
        EXPECT_FALSE(n.Ready("slot"));
        EXPECT_FALSE(n.Show("slot", "Ad")) << "still loading";
        Seconds(0.2f);
        EXPECT_TRUE(n.Ready("slot"));
        EXPECT_FALSE(n.Ready("other")) << "slots are separate";
        EXPECT_TRUE(n.Show("slot", "Ad"));
        EXPECT_FALSE(n.Ready("slot")) << "consumed";
        EXPECT_TRUE(n.Showing());
        Seconds(Ads::kAdSeconds + 0.1f);
        EXPECT_FALSE(n.Showing()) << "closes by itself";
        EXPECT_FALSE(n.Show("slot", "Ad")) << "nothing until loaded again";
    }
    // The networks are separate: none of the above made another network ready.
    EXPECT_FALSE(Net(Kind::Video).Ready("other"));
}

TEST_F(AdNet, LoadsGoOnWhileTheGameIsFrozen) {
    adnet::Network& n = Net(Kind::Video);
    n.loadDelay = 2.f;
    n.Load("video");
    // The load is already running when the game's time stops. 2.1 s is 126 frames against a delay
    // worth 120, so the ad becomes ready only if the delay counts unscaled time.
    E().SetTimeScale(0);
    Seconds(2.1f);
    EXPECT_TRUE(n.Ready("video"));
    EXPECT_TRUE(n.Show("video", "Video"));
    Seconds(Ads::kAdSeconds + 0.1f);
    EXPECT_FALSE(n.Showing());
    EXPECT_EQ(E().TimeScale(), 0.f) << "the networks never touch the game's time";
}

TEST_F(AdNet, NotificationsComeOncePerLoadAndPerClose) {
    adnet::Network& n = Net(Kind::FirstInterstitial);
    n.loadDelay = 0.5f;
    n.reloadAfterShow = true;
    std::vector<std::string> events;
    n.Loaded().Subscribe([&](const std::string& s) { events.push_back("loaded " + s); });
    n.Closed().Subscribe([&](const std::string& s) { events.push_back("closed " + s); });
    // Listing the slot here starts its load, which is why the explicit Load below finds one
    // already running.
    n.Initialise("key", {"interstitial"});
    n.Initialise("other key", {"interstitial"});  // a second start changes nothing
    EXPECT_EQ(n.identifier(), "key");
    n.Load("interstitial");  // already loading: no second load
    Seconds(1);
    ASSERT_EQ(events, (std::vector<std::string>{"loaded interstitial"}));
    EXPECT_TRUE(n.Show("interstitial", "Interstitial"));
    EXPECT_FALSE(n.Show("interstitial", "Interstitial"));
    Seconds(Ads::kAdSeconds + 0.1f);
    // Checked about 0.1 s after the close. The automatic reload takes 0.5 s, so its notice cannot
    // be in the list yet; the 0.6 s that follows lets it arrive.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded interstitial", "closed interstitial"}));
    // It fetches the next one by itself.
    Seconds(0.6f);
    EXPECT_EQ(events.back(), "loaded interstitial");
    EXPECT_TRUE(n.Ready("interstitial"));
}

TEST_F(AdNet, AShowFindsALoadThatIsDueBeforeTheFrameLoopSawIt) {
    adnet::Network& n = Net(Kind::FourthInterstitial);
    n.loadDelay = 0;
    int loaded = 0;
    n.Loaded().Subscribe([&](const std::string&) { ++loaded; });
    n.Load("p");
    // No frame has run since Load, so readiness has to be worked out from the due time when asked,
    // not from a flag that the frame loop sets.
    EXPECT_TRUE(n.Ready("p"));
    EXPECT_TRUE(n.Show("p", "Interstitial"));
    EXPECT_EQ(loaded, 1) << "the loaded notice still comes, before the showing";
    E().RunFrames(2);
    // Two more frames give the loop its chance to notice the same load; the count staying at 1
    // shows that the notice is not sent twice.
    EXPECT_EQ(loaded, 1);
}

TEST_F(AdNet, TheModeDecidesWhatIsRecordedAndDrawn) {
    struct Case {
        Mode mode;
        std::size_t recorded;
        bool card;
    };
    // Two requests are made per case, so the record holds 2 where recording is on and 0 in Off;
    // the card appears in Show alone.
    const Case cases[] = {{Mode::Off, 0, false}, {Mode::Log, 2, false}, {Mode::Show, 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(adnet::ModeName(k.mode));
        // The old engine is destroyed before the new one is made. Assigning straight over it would
        // build the second while the first still lived, and would change the mode under a running
        // engine.
        engine_.reset();
        engine::Log::Clear();
        adnet::SetMode(k.mode);
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        adnet::Network& n = Net(Kind::ThirdInterstitial);
        n.loadDelay = 0;
        n.Load("default");
        // Show runs as an argument, before Record is entered, so the ad goes up even when the mode
        // drops the record. The first call uses up the loaded ad and records true; the second
        // finds nothing and records false.
        Ads::Record("ShowCachedInterstitial", Kind::ThirdInterstitial, n.Show("default", "Interstitial"));
        Ads::Record("ShowCachedInterstitial", Kind::ThirdInterstitial, n.Show("default", "Interstitial"));
        // Fatal, because the JSON checks below index entries 0 and 1.
        ASSERT_EQ(Ads::Requests().size(), k.recorded);
        EXPECT_EQ(Ads::Card() != nullptr, k.card);
        EXPECT_EQ(engine::Log::Contains("ad request ShowCachedInterstitial (third-interstitial): shown"), k.recorded > 0);
        if (k.recorded) {
            const nlohmann::json all = Ads::ToJson();
            EXPECT_EQ(all[0], (nlohmann::json{{"request", "ShowCachedInterstitial"}, {"network", "third-interstitial"}, {"showed", true}}));
            EXPECT_EQ(all[1]["showed"], false);
        }
        EXPECT_TRUE(n.Showing()) << "the ad is up whatever the mode";
    }
}

TEST_F(AdNet, EachEngineStartsWithFreshNetworksAndAnEmptyRecord) {
    // The second pass is the real check: it follows a pass that initialised the Video network and
    // recorded a request, and must find neither.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        EXPECT_TRUE(Ads::Requests().empty());
        // Existing looks a network up without making it, while Get, used by Net(), creates it on
        // demand. The order matters: calling Net() first would make this check fail.
        EXPECT_EQ(Ads::Existing(Kind::Video), nullptr);
        adnet::Network& n = Net(Kind::Video);
        EXPECT_FALSE(n.initialised());
        n.Initialise("game");
        Ads::Record("Initialise", Kind::Video, false);
        EXPECT_EQ(Ads::Requests().size(), 1u);
    }
}

// Every request is recorded for tests and reports, but a long session keeps only the latest.
TEST_F(AdNet, TheRecordOfRequestsStaysBounded) {
    // Far beyond the upper bound checked below, so a record that was not trimmed would hold more
    // than twice the allowance and fail.
    const std::size_t written = 5 * engine::kHistoryKept + 1;
    for (std::size_t i = 0; i < written; ++i) Ads::Record("ShowInterstitial" + std::to_string(i), Kind::Video, false);
    const auto requests = Ads::Requests();
    EXPECT_GE(requests.size(), engine::kHistoryKept);
    // The size may swing between one and two allowances, which leaves room to trim in batches
    // instead of on each request.
    EXPECT_LE(requests.size(), 2 * engine::kHistoryKept);
    EXPECT_EQ(requests.back().request, "ShowInterstitial" + std::to_string(written - 1));
}

class AdCardTest : public AdNet {
protected:
    // The mode is set after the base SetUp, which would put it back to Log. With no load delay the
    // ad can be shown at once, and a failed ASSERT here keeps the test body from running.
    void SetUp() override {
        AdNet::SetUp();
        adnet::SetMode(Mode::Show);
        adnet::Network& n = Net(Kind::Video);
        n.loadDelay = 0;
        n.Load("video");
        ASSERT_TRUE(n.Show("video", "Video"));
        E().RunFrames(1);
    }
};

TEST_F(AdCardTest, TheCardSitsOverTheGameAndClosesByItselfWithoutPausing) {
    engine::Entity* card = Ads::Card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->IsLive());
    auto* canvas = card->Get<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(canvas->sortOrder, 100) << "over the game's own screens";
    EXPECT_EQ(E().TimeScale(), 1.f);
    // Checks half a second before the ad's time is up and, after one more second, half a second
    // past it.
    Seconds(Ads::kAdSeconds - 0.5f);
    EXPECT_NE(Ads::Card(), nullptr);
    Seconds(1);
    EXPECT_EQ(Ads::Card(), nullptr);
    EXPECT_FALSE(Net(Kind::Video).Showing());
}

TEST_F(AdCardTest, ATapOnTheCardClosesIt) {
    int closed = 0;
    Net(Kind::Video).Closed().Subscribe([&](const std::string&) { ++closed; });
    const engine::Vec2 middle(static_cast<float>(engine::Display::width()) / 2, static_cast<float>(engine::Display::height()) / 2);
    input->QueuePointerButton(middle, true);
    E().RunFrames(1);
    // Press and release go in separate frames, so the UI sees a complete tap.
    input->QueuePointerButton(middle, false);
    E().RunFrames(2);
    EXPECT_EQ(Ads::Card(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Net(Kind::Video).Showing());
    // A tap away from the card (in a corner) leaves a new one up.
    Net(Kind::Video).Load("video");
    // Works without waiting because the delay of 0 set in SetUp still holds for this network.
    ASSERT_TRUE(Net(Kind::Video).Show("video", "Video"));
    E().RunFrames(1);
    input->QueuePointerButton({5, 5}, true);
    E().RunFrames(1);
    input->QueuePointerButton({5, 5}, false);
    E().RunFrames(2);
    EXPECT_NE(Ads::Card(), nullptr);
}

TEST(AdNetSettings, ModesParseAndIdentifiersComeFromTheEnvironment) {
    Mode m = Mode::Log;
    EXPECT_TRUE(adnet::ParseMode("off", m));
    EXPECT_EQ(m, Mode::Off);
    EXPECT_TRUE(adnet::ParseMode("show", m));
    EXPECT_EQ(m, Mode::Show);
    EXPECT_FALSE(adnet::ParseMode("loud", m));
    EXPECT_FALSE(adnet::ParseMode("", m));
    EXPECT_EQ(m, Mode::Show) << "unchanged by a bad word";

    // Read before the variable is set, to have the built-in value to compare with. The last check
    // expects it again after the variable is removed, so the identifier must be looked up on each
    // call and not cached.
    const std::string fallback = adnet::Identifiers::FourthPlacementId();
    EXPECT_FALSE(fallback.empty());
    ::setenv("QUELLWICK_ADS_FOURTH_PLACEMENT_ID", "placement-42", 1);
    EXPECT_EQ(adnet::Identifiers::FourthPlacementId(), "placement-42");
    ::unsetenv("QUELLWICK_ADS_FOURTH_PLACEMENT_ID");
    EXPECT_EQ(adnet::Identifiers::FourthPlacementId(), fallback);
}

}  // namespace
