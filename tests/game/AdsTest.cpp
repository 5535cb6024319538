// The advertising glue over the simulated networks: what the facade and the fourth
// network's component start, what each show operation shows once the networks are ready,
// the fall-backs, the modes and the script driver's view of the requests; and, in the real
// game, the menus' call points that no other test reaches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameFixture.h"
#include "StandInGameplay.h"
#include "app/Snapshot.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/platform/Stores.h"
#include "engine/ui/Button.h"
#include "game/ads/AdRequestLog.h"
#include "game/ads/AdsFacade.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MainMenuEventListener.h"
#include "game/menus/PausePopupEventListener.h"
#include "game/shell/GameManager.h"
#include "packages/adnet/AdNetworks.h"

namespace {

using adnet::Ads;
using adnet::Kind;
using game::AdRequest;
using game::AdRequestLog;
using game::AdsFacade;
using game::InterstitialAdTest;

using Pair = std::pair<std::string, std::string>;  // request, network

class AdsGlue : public ::testing::Test {
protected:
    void SetUp() override {
        // The log outlives a single engine, so a line such as "interstitial closed" from an
        // earlier test would otherwise satisfy a later check.
        engine::Log::Clear();
        // The mode is global and some tests change it, so it is set before the engine is built and
        // put back once the engine is gone. The request log is not cleared by hand here: the tests
        // count on a new engine starting with none.
        adnet::SetMode(adnet::Mode::Log);
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
    }
    void TearDown() override {
        engine_.reset();
        adnet::SetMode(adnet::Mode::Log);
    }
    engine::Engine& E() { return *engine_; }
    // Sixty frames make a second. The half rounds to the nearest frame: 1.1 s gives 66 frames,
    // even if the float product falls just short of 66 and would be cut to 65.
    void Seconds(float s) { E().RunFrames(static_cast<int>(s * 60.f + 0.5f)); }
    // Every network loads in `delay` seconds; then the facade and the fourth network's
    // component start.
    void StartAds(float delay = 1.f) {
        // The delays go in before the components are added, because those ask for their first ads
        // as they start. The cast relies on the kinds being numbered from 0 up to kNetworkCount -
        // 1.
        for (int i = 0; i < adnet::kNetworkCount; ++i) Ads::Get(static_cast<Kind>(i))->loadDelay = delay;
        engine::Entity* o = E().CreateObject("Ads");
        facade = o->Add<AdsFacade>();
        fourth = o->Add<InterstitialAdTest>();
        E().RunFrames(1);
    }
    // Returns the requests from index `from` on. Tests take Count() just before an action and pass
    // it here, which leaves out whatever start-up had asked for.
    std::vector<Pair> Since(std::size_t from) const {
        std::vector<Pair> out;
        const std::vector<AdRequest> all = AdRequestLog::Entries();
        for (std::size_t i = from; i < all.size(); ++i) out.emplace_back(all[i].request, all[i].network);
        return out;
    }
    // The flags line up index by index with the pairs from Since() for the same starting point.
    static std::vector<bool> ShowedSince(std::size_t from) {
        std::vector<bool> out;
        const std::vector<AdRequest> all = AdRequestLog::Entries();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].showed);
        return out;
    }
    static std::size_t Count() { return AdRequestLog::Entries().size(); }

    // Owns the world that `facade` and `fourth` point into. Both dangle after a reset until
    // StartAds sets them again.
    std::unique_ptr<engine::Engine> engine_;
    AdsFacade* facade = nullptr;
    InterstitialAdTest* fourth = nullptr;
};

TEST_F(AdsGlue, StartingAsksEachNetworkInOrderWithItsIdentifier) {
    ::setenv("QUELLWICK_ADS_VIDEO_GAME_ID", "game-77", 1);
    // The variable has to be in place before this call, since the video network takes its
    // identifier while starting. It is removed straight after so that later tests in the process
    // don't see it.
    StartAds();
    ::unsetenv("QUELLWICK_ADS_VIDEO_GAME_ID");
    const std::vector<Pair> expected = {
        {"Initialise", "first-interstitial"},
        {"CreateInterstitial", "fourth-interstitial"},
        {"LoadInterstitial", "fourth-interstitial"},
        {"SetBannerPosition(-10000,-40000)", "first-interstitial"},
        {"SetBannerPosition(0,0)", "first-interstitial"},
        {"Initialise", "video"},
        {"CacheInterstitial(default)", "third-interstitial"},
        {"Initialise", "second-interstitial"},
        {"LoadInterstitial", "second-interstitial"},
        {"Start", "fifth"},
        {"FetchInterstitial", "fifth"},
    };
    std::vector<Pair> got = Since(0);
    // The two components start in the frame's order; only each one's own order matters.
    std::vector<Pair> facadeOnly, fourthOnly;
    // The conditional picks one of the two vectors by reference, so each pair is appended to its
    // own list in the order it was asked.
    for (const Pair& p : got) (p.second == "fourth-interstitial" ? fourthOnly : facadeOnly).push_back(p);
    std::vector<Pair> wantFacade, wantFourth;
    for (const Pair& p : expected) (p.second == "fourth-interstitial" ? wantFourth : wantFacade).push_back(p);
    EXPECT_EQ(facadeOnly, wantFacade);
    EXPECT_EQ(fourthOnly, wantFourth);
    // One frame has run against a load time of one second, so nothing can have shown yet.
    for (bool s : ShowedSince(0)) EXPECT_FALSE(s);
    EXPECT_EQ(Ads::Get(Kind::Video)->identifier(), "game-77");
    EXPECT_EQ(Ads::Get(Kind::FirstInterstitial)->identifier(), adnet::Identifiers::FirstSdkKey());
    EXPECT_EQ(Ads::Get(Kind::Fifth)->identifier(), adnet::Identifiers::FifthPublisherId());
    // Shows that the load was asked for under the right ad unit and is still under way after one
    // frame.
    EXPECT_TRUE(Ads::Get(Kind::SecondInterstitial)->Loading(adnet::Identifiers::SecondAdUnitId()));
}

TEST_F(AdsGlue, EachShowOperationShowsOnceItsNetworkIsReadyAndConsumesTheAd) {
    struct Case {
        const char* what;
        bool cached;  // the third network's operation, else the first's
        Pair asked;
    };
    const Case cases[] = {
        {"first network", false, {"ShowInterstitialAd", "first-interstitial"}},
        {"third network", true, {"ShowCachedInterstitial", "third-interstitial"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Frees the old engine first: the assignment alone would build the new one while the old
        // one still lived. Each case needs unspent ads and a network that is loading afresh.
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        StartAds(1.f);
        // The lambda captures by reference and picks the operation by case, so the steps below
        // read the same for both networks.
        auto show = [&] { k.cached ? facade->ShowCachedInterstitial() : facade->ShowInterstitialAd(); };
        std::size_t at = Count();
        show();
        EXPECT_EQ(Since(at), std::vector<Pair>{k.asked});
        EXPECT_EQ(ShowedSince(at), std::vector<bool>{false}) << "still loading";
        // 66 frames, a little past the one-second load.
        Seconds(1.1f);
        at = Count();
        show();
        // No frame runs between the two calls, so the second finds the ad already spent and shows
        // nothing.
        show();
        EXPECT_EQ(Since(at), (std::vector<Pair>{k.asked, k.asked}));
        EXPECT_EQ(ShowedSince(at), (std::vector<bool>{true, false})) << "consumed by the first showing";
        EXPECT_EQ(E().TimeScale(), 1.f) << "the game goes on";
    }
}

TEST_F(AdsGlue, VideoFirstThenTheInterstitialOfEachFallBack) {
    StartAds(1.f);
    // Nothing ready: both steps are asked, neither shows.
    std::size_t at = Count();
    facade->ShowVideoElseInterstitial();
    facade->ShowVideoElseSecondInterstitial();
    // Each step is recorded under the facade operation that asked for it, not under a name of the
    // network's own. A fall-back therefore leaves two entries with the same request and different
    // networks.
    EXPECT_EQ(Since(at), (std::vector<Pair>{{"ShowVideoElseInterstitial", "video"},
                                            {"ShowVideoElseInterstitial", "first-interstitial"},
                                            {"ShowVideoElseSecondInterstitial", "video"},
                                            {"ShowVideoElseSecondInterstitial", "second-interstitial"}}));
    EXPECT_EQ(ShowedSince(at), (std::vector<bool>{false, false, false, false}));

    Seconds(1.1f);
    // A ready video shows and the interstitial is not asked.
    at = Count();
    facade->ShowVideoElseInterstitial();
    // A single entry is the proof that the chain stopped at the video; a fall-back would have
    // added a second one.
    EXPECT_EQ(Since(at), (std::vector<Pair>{{"ShowVideoElseInterstitial", "video"}}));
    EXPECT_EQ(ShowedSince(at), std::vector<bool>{true});
    // While the video is up (and with none ready) each falls back to its interstitial.
    at = Count();
    facade->ShowVideoElseInterstitial();
    // No time has passed since the video went up, so both operations are refused it and move on.
    // They end at different networks, so the first showing does not use up the ad the second
    // needs.
    facade->ShowVideoElseSecondInterstitial();
    EXPECT_EQ(Since(at), (std::vector<Pair>{{"ShowVideoElseInterstitial", "video"},
                                            {"ShowVideoElseInterstitial", "first-interstitial"},
                                            {"ShowVideoElseSecondInterstitial", "video"},
                                            {"ShowVideoElseSecondInterstitial", "second-interstitial"}}));
    EXPECT_EQ(ShowedSince(at), (std::vector<bool>{false, true, false, true}));
}

TEST_F(AdsGlue, TheFirstNetworkFetchesTheNextInterstitialAfterEachShowing) {
    StartAds(1.f);
    Seconds(1.1f);
    facade->ShowInterstitialAd();
    ASSERT_TRUE(AdRequestLog::Entries().back().showed);
    // After kAdSeconds the ad closes and the next load takes one second, which leaves 0.2 s to
    // spare.
    Seconds(Ads::kAdSeconds + 1.2f);  // closes, then the next one loads
    facade->ShowInterstitialAd();
    EXPECT_TRUE(AdRequestLog::Entries().back().showed);
    // The third network caches only when asked: one showing per cache request.
    facade->ShowCachedInterstitial();
    ASSERT_TRUE(AdRequestLog::Entries().back().showed);
    // The same wait that was enough for the first network. What is missing here is a new cache
    // request, not time.
    Seconds(Ads::kAdSeconds + 1.2f);
    facade->ShowCachedInterstitial();
    EXPECT_FALSE(AdRequestLog::Entries().back().showed);
}

TEST_F(AdsGlue, BannerAndSplashNetwork) {
    // The banner shows once its network is started; hiding is always asked.
    engine::Entity* o = E().CreateObject("Ads");
    Ads::Get(Kind::FirstInterstitial)->loadDelay = 1.f;
    facade = o->Add<AdsFacade>();
    // Asked before a single frame has run: adding the facade is already enough to start the first
    // network, and the banner does not wait for the one-second load.
    facade->ShowBannerAd();
    EXPECT_TRUE(AdRequestLog::Entries().back().showed);
    EXPECT_TRUE(Ads::Get(Kind::FirstInterstitial)->bannerShown());
    AdsFacade::HideBanner();
    // Count() - 1 is the index of the newest entry, so this looks at the hide request alone.
    EXPECT_EQ(Since(Count() - 1), (std::vector<Pair>{{"HideBanner", "first-interstitial"}}));
    EXPECT_FALSE(Ads::Get(Kind::FirstInterstitial)->bannerShown());

    Ads::Get(Kind::Splash)->loadDelay = 1.f;
    // The facade leaves the splash network out of its own start, so a show before SplashInitialise
    // is recorded but shows nothing.
    AdsFacade::SplashShowSplash();
    EXPECT_FALSE(AdRequestLog::Entries().back().showed) << "not started";
    AdsFacade::SplashInitialise();
    AdsFacade::SplashLoadAd();
    AdsFacade::SplashShowAd();
    EXPECT_FALSE(AdRequestLog::Entries().back().showed) << "still loading";
    Seconds(1.1f);
    AdsFacade::SplashShowSplash();
    EXPECT_TRUE(AdRequestLog::Entries().back().showed);
    Seconds(Ads::kAdSeconds + 0.1f);
    // Shows again with no SplashLoadAd in between, unlike the third network, which wants a request
    // per showing.
    AdsFacade::SplashShowAd();
    EXPECT_TRUE(AdRequestLog::Entries().back().showed);
    AdsFacade::SplashLoadAd();
    std::vector<std::pair<std::string, bool>> splash;
    // Keeps the splash entries and drops those the facade made for its other networks.
    for (const AdRequest& r : AdRequestLog::Entries())
        if (r.network == "splash") splash.emplace_back(r.request, r.showed);
    // The whole history in order: refused shows are listed as well, and set-up and load requests
    // count as not shown.
    EXPECT_EQ(splash, (std::vector<std::pair<std::string, bool>>{{"ShowSplash", false}, {"Initialise", false}, {"LoadAd", false},
                                                                 {"ShowAd", false}, {"ShowSplash", true}, {"ShowAd", true},
                                                                 {"LoadAd", false}}));
}

TEST_F(AdsGlue, TheFourthNetworksInterstitialLoadsOnceShowsOnceAndIsReleasedWhenClosed) {
    // Just the fourth network's component is added in this test, without the facade, so the newest
    // entry comes from it.
    Ads::Get(Kind::FourthInterstitial)->loadDelay = 0.5f;
    engine::Entity* o = E().CreateObject("Ads");
    fourth = o->Add<InterstitialAdTest>();
    E().RunFrames(1);
    fourth->ShowInterstitial();
    EXPECT_FALSE(AdRequestLog::Entries().back().showed) << "not loaded yet";
    // 36 frames against a load time of 30.
    Seconds(0.6f);
    EXPECT_TRUE(fourth->isLoaded) << "told by the network";
    EXPECT_FALSE(fourth->didClose);
    fourth->ShowInterstitial();
    EXPECT_TRUE(AdRequestLog::Entries().back().showed);
    // The flag drops at the moment of showing, while the ad is still up; didClose follows later,
    // when it goes away.
    EXPECT_FALSE(fourth->isLoaded);
    Seconds(Ads::kAdSeconds + 0.1f);
    EXPECT_TRUE(fourth->didClose);
    EXPECT_TRUE(fourth->interstitial().empty()) << "released";
    EXPECT_TRUE(engine::Log::Contains("interstitial closed"));
    // Four times the load delay, so a second load, had one been asked for, would be finished by
    // now.
    Seconds(2);
    fourth->ShowInterstitial();
    EXPECT_FALSE(AdRequestLog::Entries().back().showed) << "loaded once per component";
    EXPECT_FALSE(fourth->isLoaded);

    // The next scene's component has an interstitial of its own.
    E().Destroy(o);
    // Gives the destruction a frame to take effect before the next component is made, as a change
    // of scene would.
    E().RunFrames(1);
    auto* next = E().CreateObject("Ads")->Add<InterstitialAdTest>();
    // The half-second delay set at the top still applies, since this is the same engine and the
    // same network.
    Seconds(0.6f);
    EXPECT_TRUE(next->isLoaded);
    next->ShowInterstitial();
    EXPECT_TRUE(AdRequestLog::Entries().back().showed);
}

TEST_F(AdsGlue, OffRecordsNothingAndShowPutsACardUpForFullScreenAdsOnly) {
    adnet::SetMode(adnet::Mode::Off);
    // With no load delay and several frames run, an ad would be ready by now, so the empty log
    // comes from the mode and not from slow loading.
    StartAds(0.f);
    Seconds(0.1f);
    facade->ShowInterstitialAd();
    EXPECT_TRUE(AdRequestLog::Entries().empty());
    EXPECT_EQ(Ads::Card(), nullptr);

    // A new engine, so that the networks start again under the new mode; the components from the
    // Off part go with the old one.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
    adnet::SetMode(adnet::Mode::Show);
    StartAds(0.f);
    facade->ShowBannerAd();
    EXPECT_EQ(Ads::Card(), nullptr) << "banners get no card";
    facade->ShowInterstitialAd();
    ASSERT_TRUE(AdRequestLog::Entries().back().showed);
    // Checked only after the request is known to have shown, so that a missing card can't be
    // mistaken for an ad that wasn't ready.
    ASSERT_NE(Ads::Card(), nullptr);
    EXPECT_EQ(E().TimeScale(), 1.f);
    // Nothing presses or closes the card: running the frames past kAdSeconds is what takes it
    // down.
    Seconds(Ads::kAdSeconds + 0.1f);
    EXPECT_EQ(Ads::Card(), nullptr) << "closed by itself";
}

TEST_F(AdsGlue, TheScriptDriverListsEveryRequestWithItsNetworkAndWhetherItShowed) {
    // No delay, so the first show below succeeds and the second, in the same frame, finds the ad
    // spent. That gives the snapshot both values of the flag.
    StartAds(0.f);
    facade->ShowInterstitialAd();
    facade->ShowInterstitialAd();
    std::string why;
    // The path {"ads"} yields the whole list, and `why` is printed if it does not.
    const nlohmann::json all = app::ReadSnapshot(E(), {"ads"}, &why);
    ASSERT_TRUE(all.is_array()) << why;
    ASSERT_EQ(all.size(), Count());
    const std::vector<AdRequest> entries = AdRequestLog::Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(all[i]["request"], entries[i].request);
        EXPECT_EQ(all[i]["network"], entries[i].network);
        EXPECT_EQ(all[i]["showed"], entries[i].showed);
    }
    // The last two entries are the two shows above: shown, then refused.
    EXPECT_EQ(all[all.size() - 2]["showed"], true);
    EXPECT_EQ(app::ReadSnapshot(E(), {"ads", "last", "showed"}, &why), false);
    // Counts the requests by name, whether they showed or not, hence 2 although just one was
    // shown.
    EXPECT_EQ(app::ReadSnapshot(E(), {"ads", "asked", "ShowInterstitialAd"}, &why), 2);
}

// ---- the menus' call points, in the real game ------------------------------------------

class AdCallPoints : public ::testing::Test {
protected:
    using GS = game::GameManager::GameStates;

    void SetUp() override { Boot(); }
    void TearDown() override { game_.reset(); }
    // Used by SetUp and again inside a test to start over. The old game goes first, so that it has
    // shut down before the log is cleared and the next one starts.
    void Boot() {
        game_.reset();
        engine::Log::Clear();
        adnet::SetMode(adnet::Mode::Log);
        game_ = content_.Game(data_.Path());
        ASSERT_TRUE(game_->Start());
    }
    engine::Engine& E() { return game_->Engine(); }
    // Looks the manager up afresh on each call, because Boot() replaces the game; a reference kept
    // across it would dangle.
    game::GameManager& M() { return *game::GameManager::Instance(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game_->Frame();
    }
    // Through the main-menu loading screen until the main menu is up and has run once.
    void ToMainMenu() {
        // Stops as soon as the listener exists, with 1200 frames as the limit, so a menu that
        // fails to appear ends in a failure and not in an endless loop.
        for (int i = 0; i < 1200 && !E().FindFirst<game::MainMenuEventListener>(); ++i) Frames(1);
        ASSERT_NE(E().FindFirst<game::MainMenuEventListener>(), nullptr) << "the main menu never showed";
        // One more frame lets the listener do its first run, which is when it sets up the splash
        // network.
        Frames(1);
    }
    // The gameplay scene playing, with the pause popup up and run once.
    void Paused() {
        // Loads the scene directly instead of going through the menus. Each change of state is
        // followed by a frame, so that gameplay is running before the popup is asked for.
        ASSERT_TRUE(E().LoadSceneNow("Gameplay"));
        M().ChangeState(GS::Gameplay);
        Frames(1);
        M().ChangeState(GS::PausePopup);
        Frames(1);
    }
    // Calls an operation the way a button bound to it in a layout does.
    template <class T>
    void Press(const char* type, const char* operation) {
        // T and `type` have to name the same class: T finds the object, and the text is what the
        // binding looks the component up by.
        T* c = E().FindFirst<T>();
        ASSERT_NE(c, nullptr) << type;
        // The extra parentheses are needed because the macro would otherwise split its argument at
        // the commas inside the braces.
        ASSERT_TRUE((engine::UiBinding{&c->entity(), type, operation, ""}.Call())) << type << "." << operation;
    }
    // With no argument, lists everything since the game was booted.
    static std::vector<Pair> Requests(std::size_t from = 0) {
        std::vector<Pair> out;
        const std::vector<AdRequest> all = AdRequestLog::Entries();
        for (std::size_t i = from; i < all.size(); ++i) out.emplace_back(all[i].request, all[i].network);
        return out;
    }
    static std::size_t Count() { return AdRequestLog::Entries().size(); }
    static std::vector<Pair> SplashRequests() {
        std::vector<Pair> out;
        for (const Pair& p : Requests())
            if (p.second == "splash") out.push_back(p);
        return out;
    }

    // Members are destroyed in reverse order, so the game goes before the content and the data
    // folder it was built from.
    gametest::TempDir data_;
    gametest::StandInGameplayContent content_;
    std::unique_ptr<app::Game> game_;
};

TEST_F(AdCallPoints, TheMainMenuSetsUpTheSplashNetworkWhenItFirstRunsAndShowsTheSplashOnStart) {
    Frames(1);
    EXPECT_TRUE(SplashRequests().empty()) << "the main menu has not run yet";
    ToMainMenu();
    EXPECT_EQ(SplashRequests(), (std::vector<Pair>{{"Initialise", "splash"}, {"LoadAd", "splash"}}));
    Press<game::MainMenuEventListener>("MainMenuEventListener", "OnClickStartButton");
    // The whole log is searched here, so the splash must be the last thing asked of any network by
    // this button.
    EXPECT_EQ(Requests().back(), (Pair{"ShowSplash", "splash"}));
    // Back to the main menu: it has run already, so the network is not set up again.
    M().ChangeState(GS::MainMenu);
    Frames(2);
    // Set-up, load and the one splash shown; a second set-up would make it five.
    EXPECT_EQ(SplashRequests().size(), 3u);
}

TEST_F(AdCallPoints, EachAdvertisementButtonOfTheMainMenuAsksItsOperation) {
    struct Case {
        const char* button;
        std::vector<Pair> asked;
    };
    // The button names are the operation names on MainMenu. The "restRT" row expects both steps,
    // which holds while no video is ready, since a video that showed would end the chain after one
    // request.
    const Case cases[] = {
        {"play", {{"ShowInterstitialAd", "first-interstitial"}}},
        {"restRT", {{"ShowVideoElseSecondInterstitial", "video"}, {"ShowVideoElseSecondInterstitial", "second-interstitial"}}},
        {"Exit", {{"ShowCachedInterstitial", "third-interstitial"}}},
    };
    ToMainMenu();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        // The cases share one menu, so each is measured from the log's length just before its
        // press.
        const std::size_t at = Count();
        Press<game::MainMenu>("MainMenu", k.button);
        EXPECT_EQ(Requests(at), k.asked);
    }
}

TEST_F(AdCallPoints, ThePausePopupAsksForItsAdBeforeLeavingTheLevel) {
    struct Case {
        const char* button;
        std::vector<Pair> asked;
    };
    // "Restart" lists both steps of the fall-back, so no video may be ready at that point. For
    // "Home" the order counts: the banner is hidden before the interstitial is asked for.
    const Case cases[] = {
        {"Restart", {{"ShowVideoElseInterstitial", "video"}, {"ShowVideoElseInterstitial", "first-interstitial"}}},
        {"Home", {{"HideBanner", "first-interstitial"}, {"ShowInterstitialAd", "first-interstitial"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        // Leaving the level ends the state that the next case needs, so each one gets a newly
        // booted game.
        Boot();
        Frames(1);
        Paused();
        // Taken after the popup is up, so requests made on the way there are not counted against
        // the button.
        const std::size_t at = Count();
        Press<game::PausePopupEventListener>("PausePopupEventListener", k.button);
        EXPECT_EQ(Requests(at), k.asked);
    }
}

}  // namespace
