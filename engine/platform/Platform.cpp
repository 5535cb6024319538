/*
 * Keeps one process-wide record of what the game asked of its platform and carries out the parts
 * that reach outside it. The static methods work on a single AppState returned by State(), so a
 * setting made in one place is seen by the others. Links and shares are recorded first and leave
 * the program only when the live flag is set; a share without a share sheet ends as a mail link in
 * OpenURL. SDL events and the game's own request feed three pause reasons, which StepEngine reads
 * before it advances the engine. Nothing here takes a lock.
 */
#include "engine/platform/Platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdlib>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/History.h"
#include "engine/core/Log.h"
#include "engine/platform/Settings.h"

#ifdef __ANDROID__
#include "engine/platform/ShareAndroid.h"
#endif
#ifdef __EMSCRIPTEN__
#include "engine/platform/ShareBrowser.h"
#endif

namespace engine {
namespace {

bool OpenWithSdl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Warning(std::string("the link could not be opened: ") + SDL_GetError());
    return false;
}

// The whole mutable state sits in one struct so that Reset can restore the start values by
// assigning a fresh one. A new field therefore needs an initialiser that is its correct start
// value.
struct AppState {
    std::string identifier;
    // Links as the game asked for them, refused ones included; browserLinks holds the converted
    // form of those that passed the check.
    std::vector<std::string> links;
    std::vector<std::string> browserLinks;
    std::vector<Platform::SharedText> shares;
    bool quit = false;
    int sleepTimeout = -2;  // the platform's default
    int targetFrameRate = -1;
    bool live = false;
    // Reasons to stand still: the game's own, the window hidden or minimised, the app in
    // the background.
    bool pausedByGame = false;
    bool windowHidden = false;
    bool inBackground = false;
    // Stays set after the pause ends, until StepEngine has shortened one step.
    bool pausedSinceLastStep = false;
    Platform::LinkOpener opener = OpenWithSdl;

    bool Paused() const { return pausedByGame || windowHidden || inBackground; }
};
// Built on first use, so code that runs during static initialisation can call it too.
AppState& State() {
    static AppState s;
    return s;
}
const char* kDefaultIdentifier = "com.kestrelby.quellwick";

void ApplySleepTimeout() {
    const auto& s = State();
    // Outside a live window SDL is left alone. SetLive calls this again, so a time-out chosen
    // while headless takes effect once the window is live.
    if (!s.live || s.sleepTimeout == -2) return;
    if (s.sleepTimeout < 0) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

// Changes one pause reason; true when that changes whether the game stands still.
bool SetPauseReason(bool AppState::*reason, bool on) {
    auto& s = State();
    const bool before = s.Paused();
    s.*reason = on;
    const bool after = s.Paused();
    // Set apart from the return value, so a pause that begins and ends between two steps still
    // shortens the next step.
    if (after) s.pausedSinceLastStep = true;
    if (before != after) Log::Info(after ? "game time paused" : "game time resumed");
    // With pausedByGame already set, minimising the window gives before = true and after = true:
    // the reason is stored, but nothing is logged and the result is false.
    return before != after;
}

// Control characters never belong in a link; one that has them is not handed on.
bool PlausibleLink(const std::string& url) {
    if (url.empty()) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; the cast keeps such links from being refused.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// CR LF, a lone CR and a lone LF all count as one line break.
template <class Fn>
void ForEachCharOrLineBreak(std::string_view text, Fn&& onBreakOrChar) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF pair, so "a\r\n\nb" reports a, two line breaks and b. The
            // bounds test comes first because text may end in a CR.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            onBreakOrChar(true, c);
        } else {
            onBreakOrChar(false, c);
        }
    }
}

}  // namespace

const std::string& Platform::Identifier() {
    auto& s = State();
    // The environment is read only while no identifier is stored, and the answer is kept. Setting
    // an empty identifier, or Reset, makes the next call look again.
    if (s.identifier.empty()) {
        const char* env = std::getenv("QUELLWICK_APP_ID");
        s.identifier = env && *env ? env : kDefaultIdentifier;
    }
    return s.identifier;
}

void Platform::SetIdentifier(std::string id) { State().identifier = std::move(id); }

void Platform::OpenURL(const std::string& url) {
    auto& s = State();
    // Recorded before the check, so a refused link still shows in OpenedLinks but not in
    // BrowserLinks.
    AppendToHistory(s.links, url);
    Log::Info("open link " + url);
    if (!PlausibleLink(url)) {
        Log::Warning("the link is empty or has control characters; not opened");
        return;
    }
    const std::string handed = LinkForThisPlatform(url);
    if (handed != url) Log::Info("open link " + url + " as " + handed);
    s.browserLinks.push_back(handed);
    // Both records are complete by now, so a headless run shows the same lists as a live one.
    if (!s.live) return;
    if (s.opener) s.opener(handed);
}

bool Platform::IsPhone() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

std::string Platform::LinkForThisPlatform(const std::string& url) {
    if (IsPhone()) return url;
    // What follows the key of the first query entry, up to the next entry.
    auto valueOf = [&url](std::string_view prefix) -> std::optional<std::string> {
        // rfind from position 0 is a starts-with test; it does not search the rest of the link.
        if (url.rfind(prefix, 0) != 0) return std::nullopt;
        std::string value = url.substr(prefix.size());
        // For a value of "com.a&x=1" the & is at index 5, so the value shrinks to "com.a" and the
        // later entries are dropped.
        if (const auto amp = value.find('&'); amp != std::string::npos) value.resize(amp);
        return value;
    };
    if (auto id = valueOf("market://details?id="))
        return Setting("STORE_APPS_URL", "https://play.google.com/store/apps/details") + "?id=" + PercentEncode(*id);
    if (auto q = valueOf("market://search?q="))
        return Setting("STORE_SEARCH_URL", "https://play.google.com/store/search") + "?q=" + PercentEncode(*q);
    return url;
}

const std::vector<std::string>& Platform::BrowserLinks() { return State().browserLinks; }

const std::vector<std::string>& Platform::OpenedLinks() { return State().links; }

void Platform::Quit() {
    State().quit = true;
    Log::Info("quit requested");
    // Without a current engine only the flag is set, and QuitRequested reports it until Reset.
    if (Engine* e = Engine::Current()) e->RequestQuit();
}

bool Platform::QuitRequested() { return State().quit; }

void Platform::SetSleepTimeout(int seconds) {
    State().sleepTimeout = seconds;
    ApplySleepTimeout();
}
int Platform::SleepTimeout() { return State().sleepTimeout; }
void Platform::SetTargetFrameRate(int fps) { State().targetFrameRate = fps > 0 ? fps : -1; }
int Platform::TargetFrameRate() { return State().targetFrameRate; }

std::string Platform::PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The worst case is three output characters per byte, so the string does not have to grow in
    // the loop.
    out.reserve(text.size() * 3);
    for (unsigned char ch : text) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
            ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            // The high four bits pick the first digit and the low four the second: 0xC3 gives
            // hex[12] and hex[3], so "%C3".
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

std::string Platform::ShareLink(std::string_view subject, std::string_view body) {
    // A line break in the subject would start a new header line in the mail.
    std::string oneLineSubject;
    oneLineSubject.reserve(subject.size());
    ForEachCharOrLineBreak(subject, [&](bool lineBreak, char c) { oneLineSubject += lineBreak ? ' ' : c; });
    std::string crlfBody;
    crlfBody.reserve(body.size() + body.size() / 8);
    ForEachCharOrLineBreak(body, [&](bool lineBreak, char c) {
        if (lineBreak) crlfBody += "\r\n";
        else crlfBody += c;
    });
    // The breaks are settled before encoding: subject "Hi\nyou" becomes "Hi%20you" and body "a\nb"
    // becomes "a%0D%0Ab".
    return "mailto:?subject=" + PercentEncode(oneLineSubject) + "&body=" + PercentEncode(crlfBody);
}

void Platform::Share(const std::string& subject, const std::string& body) {
    AppendToHistory(State().shares, SharedText{subject, body});
    Log::Info("share " + subject);
#ifdef __ANDROID__
    if (State().live) {
        if (android::ShareText(subject, body)) return;
        Log::Warning("the share sheet could not be opened; sending a mail link instead");
    }
#endif
#ifdef __EMSCRIPTEN__
    // Browsers without a share sheet (most desktop ones) get the mail link.
    if (State().live && browser::ShareText(subject, body)) return;
#endif
    // Going through OpenURL puts the mail link into the link records as well, and there the live
    // flag is checked again.
    OpenURL(ShareLink(subject, body));
}

const std::vector<Platform::SharedText>& Platform::Shares() { return State().shares; }

void Platform::SetLive(bool live) {
    State().live = live;
    ApplySleepTimeout();
}
bool Platform::Live() { return State().live; }

void Platform::SetPaused(bool paused) { SetPauseReason(&AppState::pausedByGame, paused); }
bool Platform::Paused() { return State().Paused(); }

// The will and did events set the same reason, so the second of a pair returns false. Restoring
// the window while the app is still in the background also returns false, since another reason
// holds.
bool Platform::HandleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: return SetPauseReason(&AppState::inBackground, true);
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND: return SetPauseReason(&AppState::inBackground, false);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED: return SetPauseReason(&AppState::windowHidden, true);
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: return SetPauseReason(&AppState::windowHidden, false);
                default: return false;
            }
        default: return false;
    }
}

bool Platform::StepEngine(Engine& engine, double unscaledDt) {
    auto& s = State();
    if (s.Paused()) return false;
    if (s.pausedSinceLastStep) {
        // After 30 s away a step of 30 becomes 1/60, while a step of 0.004 stays as it is. The
        // flag is cleared here, so the following step is passed on in full.
        unscaledDt = std::min(unscaledDt, 1.0 / 60.0);
        s.pausedSinceLastStep = false;
    }
    engine.Step(unscaledDt);
    return true;
}

void Platform::SetLinkOpener(LinkOpener opener) { State().opener = std::move(opener); }

void Platform::ReturnFreedMemoryToTheSystem() {
#if defined(__GLIBC__)
    // Two pools for all threads, and every block of 256 KiB or more mapped on its own, so
    // freeing it unmaps it (the default threshold rises with each large free, after which
    // such blocks stay in the pools).
    mallopt(M_ARENA_MAX, 2);
    // Setting the threshold by hand also switches off glibc's own raising of it, so it stays at
    // 262144 bytes.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void Platform::Reset() {
    // The live flag describes the window rather than the game, so it is carried over the
    // assignment that clears the rest.
    const bool live = State().live;
    State() = AppState{};
    State().live = live;
}

}  // namespace engine
