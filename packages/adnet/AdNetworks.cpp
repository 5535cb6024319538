/*
 * Simulates the ad networks: a load gives a slot a due time, Advance turns due loads into ready
 * ads, Show uses one up and CloseAd ends the showing, starts a reload where tuned, then tells the
 * listeners. A hidden engine object owns the networks, the request record and the one shared card,
 * and drives Advance every frame. Ads::Get creates that object on demand, as does recording a
 * request unless the mode is off; Existing, Requests and Card only look for it. The mode decides
 * about records and cards, but loads and showings run the same in all three.
 */
#include "packages/adnet/AdNetworks.h"

#include <array>
#include <memory>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/History.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "packages/adnet/AdCard.h"

namespace adnet {

// ---- mode -------------------------------------------------------------------------------

namespace {
// Kept outside the host object, so the chosen mode stays when a new engine starts with fresh
// networks.
Mode g_mode = Mode::Log;
}  // namespace

bool ParseMode(std::string_view text, Mode& out) {
    if (text == "off") out = Mode::Off;
    else if (text == "log") out = Mode::Log;
    else if (text == "show") out = Mode::Show;
    else return false;
    return true;
}

const char* ModeName(Mode mode) {
    switch (mode) {
        case Mode::Off: return "off";
        case Mode::Log: return "log";
        case Mode::Show: return "show";
    }
    return "log";
}

void SetMode(Mode mode) { g_mode = mode; }
Mode GetMode() { return g_mode; }

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::FirstInterstitial: return "first-interstitial";
        case Kind::Video: return "video";
        case Kind::SecondInterstitial: return "second-interstitial";
        case Kind::ThirdInterstitial: return "third-interstitial";
        case Kind::FourthInterstitial: return "fourth-interstitial";
        case Kind::Fifth: return "fifth";
        case Kind::Splash: return "splash";
    }
    return "unknown";
}

// ---- identifiers ------------------------------------------------------------------------
// Stand-in values: a release build sets the real ones in its environment.

std::string Identifiers::FirstSdkKey() { return engine::Setting("ADS_FIRST_SDK_KEY", "quellwick-first-sdk-key"); }
std::string Identifiers::VideoGameId() { return engine::Setting("ADS_VIDEO_GAME_ID", "0000000"); }
std::string Identifiers::SecondAppId() { return engine::Setting("ADS_SECOND_APP_ID", "quellwick-second-app"); }
std::string Identifiers::SecondAdUnitId() { return engine::Setting("ADS_SECOND_AD_UNIT_ID", "quellwick-second-interstitial"); }
std::string Identifiers::ThirdAppId() { return engine::Setting("ADS_THIRD_APP_ID", "quellwick-third-app"); }
std::string Identifiers::FourthPlacementId() { return engine::Setting("ADS_FOURTH_PLACEMENT_ID", "quellwick-fourth-placement"); }
std::string Identifiers::FifthPublisherId() { return engine::Setting("ADS_FIFTH_PUBLISHER_ID", "quellwick-fifth-publisher"); }
std::string Identifiers::SplashAppId() { return engine::Setting("ADS_SPLASH_APP_ID", "quellwick-splash-app"); }

// ---- one network ------------------------------------------------------------------------

namespace {
// The same unscaled clock that OnFrame hands to Advance, so due times set from here can be
// compared with it directly. Without an engine it stands at 0.
double Now() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->UnscaledTime() : 0.0;
}
void OpenCard(Network& network, const std::string& label);
void DropCard(const Network& network);
}  // namespace

Network::Network(Kind kind) : kind_(kind) {}

void Network::Initialise(const std::string& identifier, const std::vector<std::string>& preload) {
    // The whole second call is dropped: its preload slots are not loaded either.
    if (initialised_) return;
    initialised_ = true;
    identifier_ = identifier;
    for (const std::string& slot : preload) Load(slot);
}

void Network::Load(const std::string& slot) {
    // Indexing creates an empty slot on the first request for a name. Loading and Ready use find
    // instead, so merely asking about a slot never adds one.
    Slot& s = slots_[slot];
    if (s.loading || s.ready) return;
    s.loading = true;
    // A negative delay counts as 0. A load asked for at 10 s with a delay of 5 is due at 15 s.
    s.readyAt = Now() + static_cast<double>(loadDelay < 0 ? 0 : loadDelay);
}

bool Network::Loading(const std::string& slot) const {
    auto it = slots_.find(slot);
    // The loading flag stays set until the next Advance, so the clock is checked as well. Ready
    // makes the opposite check, so a load that has just come due already counts as ready and no
    // longer as loading.
    return it != slots_.end() && it->second.loading && Now() < it->second.readyAt;
}

bool Network::Ready(const std::string& slot) const {
    auto it = slots_.find(slot);
    if (it == slots_.end()) return false;
    return it->second.ready || (it->second.loading && Now() >= it->second.readyAt);
}

bool Network::Showing() const { return showing_; }

bool Network::Show(const std::string& slot, const std::string& label) {
    Advance(Now());  // a load that is due counts (and says so) before the ad is taken
    // Advance may also have closed an ad whose time was up, so showing_ is tested only after it;
    // an expired ad does not block the next one.
    auto it = slots_.find(slot);
    if (showing_ || it == slots_.end() || !it->second.ready) return false;
    it->second.ready = false;
    showing_ = true;
    showingSlot_ = slot;
    // An ad shown at 20 s is closed by the first Advance at 24 s or later, unless CloseAd comes
    // sooner.
    showingUntil_ = Now() + Ads::kAdSeconds;
    if (GetMode() == Mode::Show) OpenCard(*this, label);
    return true;
}

void Network::CloseAd() {
    if (!showing_) return;
    // Cleared before the listeners run, so one that shows another ad finds the network free, and a
    // nested CloseAd returns at once.
    showing_ = false;
    DropCard(*this);
    // The name is moved to a local because a Closed listener may call Show, which overwrites
    // showingSlot_ while this name is still being passed round.
    const std::string slot = std::exchange(showingSlot_, std::string());
    // The reload starts before the listeners hear of the closing, so a listener that calls Load
    // for the same slot changes nothing and does not push the due time back.
    if (reloadAfterShow) Load(slot);
    closed_.Raise(slot);
}

bool Network::ShowBanner() {
    if (!initialised_) return false;
    bannerShown_ = true;
    return true;
}

void Network::Advance(double now) {
    // Collected first: a listener may load again (which changes the slots).
    std::vector<std::string> due;
    for (auto& [name, s] : slots_)
        if (s.loading && now >= s.readyAt) {
            // The flags flip before any listener runs. A listener that calls Show enters Advance
            // again, and the cleared loading flag keeps this load from being announced twice.
            s.loading = false;
            s.ready = true;
            due.push_back(name);
        }
    for (const std::string& name : due) loaded_.Raise(name);
    // An ad that a Loaded listener has just shown ends kAdSeconds after the present time, so this
    // check leaves it up.
    if (showing_ && now >= showingUntil_) CloseAd();
}

// ---- the engine's networks, record and card ---------------------------------------------

namespace {

// Lives on a hidden object of the running engine: networks and record go with that engine.
class AdNetworkHost : public engine::Component {
public:
    AdNetworkHost() {
        // The position in the array equals the Kind's number; Ads::Get and the tuning loop below
        // both index by it.
        for (int i = 0; i < kNetworkCount; ++i) networks[static_cast<std::size_t>(i)] = std::make_unique<Network>(static_cast<Kind>(i));
        // How long each kind takes to have an ad, and whether it fetches the next by itself.
        struct Tuning {
            Kind kind;
            float delay;
            bool reload;
        };
        // A kind without a row here would keep the Network defaults: a 2 s delay and no reload.
        const Tuning tuning[] = {
            {Kind::FirstInterstitial, 5.f, true},  // preloads the next one after each showing
            {Kind::Video, 20.f, true},             // videos are large and slow to fill
            {Kind::SecondInterstitial, 5.f, false},
            {Kind::ThirdInterstitial, 3.f, false},
            {Kind::FourthInterstitial, 0.f, false},  // answers from its cache at once
            {Kind::Fifth, 5.f, false},
            {Kind::Splash, 2.f, false},
        };
        for (const Tuning& t : tuning) {
            Network& n = *networks[static_cast<std::size_t>(t.kind)];
            n.loadDelay = t.delay;
            n.reloadAfterShow = t.reload;
        }
    }
    void OnFrame() override {
        const double now = GetEngine().UnscaledTime();
        for (auto& n : networks) n->Advance(now);
    }

    std::array<std::unique_ptr<Network>, kNetworkCount> networks;
    std::vector<Request> requests;
    engine::Ref<engine::Entity> card;
    // Means something only while card is set; DropCard compares it before removing the card.
    Kind cardOwner = Kind::FirstInterstitial;
};

engine::Ref<AdNetworkHost>& HostSlot() {
    static engine::Ref<AdNetworkHost> host;
    return host;
}

// Creates the host only when asked to and an engine runs; otherwise a missing host gives null. The
// static reference is tested on each call, so an empty one is filled again.
AdNetworkHost* Host(bool create) {
    auto& slot = HostSlot();
    if (!slot && create) {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return nullptr;
        slot = e->CreateHiddenObject("AdNetworks")->Add<AdNetworkHost>();
    }
    return slot.Get();
}

// The placeholder card: a dark panel in the middle of the screen over everything else,
// saying which network showed what; a tap on it closes it.
void OpenCard(Network& network, const std::string& label) {
    AdNetworkHost* host = Host(true);
    if (!host) return;
    // There is one card for all networks. A second network's ad replaces the card, while the first
    // network's ad goes on showing without one until its time runs out.
    if (engine::Entity* old = host->card.Get()) old->GetEngine().Destroy(old);
    engine::Engine& e = host->GetEngine();
    engine::Entity* root = e.CreateObject("AdCard", &host->entity());
    auto* canvas = root->Add<engine::Canvas>();
    canvas->sortOrder = 1000;
    engine::Entity* panel = e.CreateObject("Panel", root);
    auto* rect = panel->Add<engine::UiRect>();
    rect->size = {900, 520};
    auto* image = panel->Add<engine::UiImage>();
    image->color = {0.08f, 0.09f, 0.12f, 0.94f};
    image->cornerRadius = 24;
    // AdCard::Close finds the network to close by this number.
    root->Add<AdCard>()->network = static_cast<int>(network.kind());
    auto* button = panel->Add<engine::Button>();
    // Bound by name: "AdCard" and "Close" must match what AdCard.cpp registers. The target is root
    // because the AdCard component sits there, while the button is on the panel.
    button->onClick.push_back(engine::UiBinding{root, "AdCard", "Close", ""});
    engine::Entity* title = e.CreateObject("Title", panel);
    auto* titleRect = title->Add<engine::UiRect>();
    // The title takes the panel from 0.55 to 1 and the body takes 0 to 0.55, so the two anchors
    // have to move together.
    titleRect->SetAnchors({0, 0.55f}, {1, 1});
    titleRect->size = {-60, 0};
    auto* titleText = title->Add<engine::Text>();
    titleText->text = "Advertisement";
    titleText->fontSize = 64;
    titleText->bold = true;
    engine::Entity* body = e.CreateObject("Body", panel);
    auto* bodyRect = body->Add<engine::UiRect>();
    bodyRect->SetAnchors({0, 0}, {1, 0.55f});
    bodyRect->size = {-60, -40};
    auto* bodyText = body->Add<engine::Text>();
    bodyText->text = label + " (" + network.name() + ")\nTap to close";
    bodyText->fontSize = 40;
    host->card = root;
    host->cardOwner = network.kind();
}

void DropCard(const Network& network) {
    AdNetworkHost* host = Host(false);
    // The owner check protects another network's card. If a splash card has replaced a video card,
    // the video's closing leaves the splash card up.
    if (!host || host->cardOwner != network.kind()) return;
    if (engine::Entity* c = host->card.Get()) c->GetEngine().Destroy(c);
    host->card = nullptr;
}

}  // namespace

Network* Ads::Get(Kind kind) {
    // The kind indexes the array unchecked, so a caller holding a plain number must test its range
    // first, as AdCard::Close does.
    AdNetworkHost* host = Host(true);
    return host ? host->networks[static_cast<std::size_t>(kind)].get() : nullptr;
}

Network* Ads::Existing(Kind kind) {
    AdNetworkHost* host = Host(false);
    return host ? host->networks[static_cast<std::size_t>(kind)].get() : nullptr;
}

void Ads::Record(std::string request, Kind network, bool showed) { Record(std::move(request), std::string(KindName(network)), showed); }

void Ads::Record(std::string request, std::string network, bool showed) {
    if (GetMode() == Mode::Off) return;
    // The log line must be built before the next statement, which moves both strings away.
    engine::Log::Info("ad request " + request + " (" + network + ")" + (showed ? ": shown" : ": nothing ready"));
    if (AdNetworkHost* h = Host(true)) engine::AppendToHistory(h->requests, Request{std::move(request), std::move(network), showed});
}

std::vector<Request> Ads::Requests() {
    AdNetworkHost* h = Host(false);
    // Returns a copy, so the caller's list does not change as more requests are recorded.
    return h ? h->requests : std::vector<Request>{};
}

nlohmann::json Ads::ToJson() {
    nlohmann::json out = nlohmann::json::array();
    for (const Request& r : Requests()) out.push_back({{"request", r.request}, {"network", r.network}, {"showed", r.showed}});
    return out;
}

engine::Entity* Ads::Card() {
    AdNetworkHost* h = Host(false);
    return h ? h->card.Get() : nullptr;
}

}  // namespace adnet
