#pragma once
// Our own stand-ins for the advertising networks: seven simulated networks that never touch
// the network. Each keeps its own ad slots: a load request makes a slot ready after the
// network's load delay (unscaled time, so a frozen game still loads ads), showing a ready
// ad consumes it, and a shown full-screen ad stays up for a few seconds (or until its card
// is dismissed), then the network says it closed.
//
// What happens with the requests is a process-wide mode:
//   off   nothing is recorded and nothing is drawn (the networks still simulate);
//   log   every request is recorded, with the network and whether an ad showed, and written
//         to the debug log (the default);
//   show  as log, and interstitials and videos also put a placeholder card over the game
//         (a UI overlay that closes on a tap or by itself; the game does not pause).
//
// The networks and the record belong to the running engine: a new engine starts with fresh
// networks and an empty record.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Math.h"

namespace engine {
class Entity;
}

namespace adnet {

enum class Mode { Off, Log, Show };
// "off", "log" or "show"; false (out unchanged) for anything else.
bool ParseMode(std::string_view text, Mode& out);
const char* ModeName(Mode mode);
void SetMode(Mode mode);
Mode GetMode();

enum class Kind {
    FirstInterstitial,   // banner and preloaded interstitials
    Video,               // rewarded-style videos
    SecondInterstitial,  // an interstitial per ad unit
    ThirdInterstitial,   // interstitials cached at named locations
    FourthInterstitial,  // one interstitial per placement object
    Fifth,               // started and fetched
    Splash,              // splash screen and interstitials
};
inline constexpr int kNetworkCount = 7;
// "first-interstitial", "video", "second-interstitial", "third-interstitial",
// "fourth-interstitial", "fifth", "splash".
const char* KindName(Kind kind);

// The identifiers the networks are started with: settings QUELLWICK_<name>.
struct Identifiers {
    static std::string FirstSdkKey();           // ADS_FIRST_SDK_KEY
    static std::string VideoGameId();           // ADS_VIDEO_GAME_ID
    static std::string SecondAppId();           // ADS_SECOND_APP_ID
    static std::string SecondAdUnitId();        // ADS_SECOND_AD_UNIT_ID
    static std::string ThirdAppId();            // ADS_THIRD_APP_ID
    static std::string FourthPlacementId();     // ADS_FOURTH_PLACEMENT_ID
    static std::string FifthPublisherId();      // ADS_FIFTH_PUBLISHER_ID
    static std::string SplashAppId();           // ADS_SPLASH_APP_ID
};

struct Request {
    std::string request;  // the operation that asked ("ShowInterstitialAd", "Initialise", ...)
    std::string network;  // KindName of the network asked
    bool showed = false;
};

class Network {
public:
    explicit Network(Kind kind);

    Kind kind() const { return kind_; }
    const char* name() const { return KindName(kind_); }

    // Seconds of unscaled time from a load request (or the start) to a ready ad. A change
    // applies to loads asked for afterwards.
    float loadDelay = 2.f;
    // Whether the network starts loading the next ad of a slot by itself when one closes.
    bool reloadAfterShow = false;

    // Starting: a second call keeps the first identifier. `preload` slots start loading.
    void Initialise(const std::string& identifier, const std::vector<std::string>& preload = {});
    bool initialised() const { return initialised_; }
    const std::string& identifier() const { return identifier_; }

    // Asks for an ad in `slot` ("interstitial", "video", a location name...). Nothing
    // happens while one is loading or ready there.
    void Load(const std::string& slot);
    bool Loading(const std::string& slot) const;
    bool Ready(const std::string& slot) const;
    // A full-screen ad of this network is up.
    bool Showing() const;
    // Shows the ready ad of `slot` and consumes it; false (nothing happens) when none is
    // ready or another ad of this network is up. `label` names it on the card.
    bool Show(const std::string& slot, const std::string& label);
    // Closes the ad that is up now (the card's close button, or the time running out).
    void CloseAd();

    // The banner (no card: banners are only remembered).
    void SetBannerPosition(engine::Vec2 position) { bannerPosition_ = position; }
    engine::Vec2 bannerPosition() const { return bannerPosition_; }
    bool ShowBanner();  // true when it shows (the network is started)
    void HideBanner() { bannerShown_ = false; }
    bool bannerShown() const { return bannerShown_; }

    // Notifications, raised from the frame loop (or inside Show, for loads already due):
    // a slot's ad has loaded; the ad that was up has closed.
    engine::Hook<const std::string&>& Loaded() { return loaded_; }
    engine::Hook<const std::string&>& Closed() { return closed_; }

    // Applies what is due at `now` (unscaled seconds): finished loads, an ad whose time is up.
    void Advance(double now);

private:
    struct Slot {
        bool loading = false;
        bool ready = false;
        double readyAt = 0;
    };
    Kind kind_;
    bool initialised_ = false;
    std::string identifier_;
    std::map<std::string, Slot> slots_;
    bool showing_ = false;
    std::string showingSlot_;
    double showingUntil_ = 0;
    engine::Vec2 bannerPosition_{0, 0};
    bool bannerShown_ = false;
    engine::Hook<const std::string&> loaded_;
    engine::Hook<const std::string&> closed_;
};

// The running engine's networks and record.
class Ads {
public:
    // Seconds a shown full-screen ad stays up (its card closes by itself then).
    static constexpr float kAdSeconds = 4.f;

    // Null only when no engine runs.
    static Network* Get(Kind kind);
    // The same, but null rather than starting the networks (for clean-up code).
    static Network* Existing(Kind kind);

    // Writes one request down (not in off mode).
    static void Record(std::string request, Kind network, bool showed);
    static void Record(std::string request, std::string network, bool showed);
    static std::vector<Request> Requests();
    // Every request as {request, network, showed}, in order.
    static nlohmann::json ToJson();

    // The placeholder card up now (show mode), or null.
    static engine::Entity* Card();
};

}  // namespace adnet
