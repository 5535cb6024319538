#pragma once
// Platform services the game asks for: links, quitting, the application identifier, the
// screen's sleep time-out, the target frame rate and sharing a text. Headless runs record
// what was asked (the script driver shows it) instead of leaving the game.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace engine {

class Engine;

class Platform {
public:
    // The application identifier (a setting: QUELLWICK_APP_ID overrides the default).
    static const std::string& Identifier();
    static void SetIdentifier(std::string id);

    // Opens a link through the platform (recorded always; opened only in a live window).
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedLinks();
    // A phone has a store app that takes store links in their phone form; anywhere else
    // (the desktop, a browser) they have no handler, so OpenURL hands the store's web page
    // of the same thing to the browser instead: "market://details?id=ID" becomes the
    // setting STORE_APPS_URL + "?id=ID", "market://search?q=Q" the setting
    // STORE_SEARCH_URL + "?q=Q" (percent-encoded). Other links pass unchanged.
    static bool IsPhone();
    static std::string LinkForThisPlatform(const std::string& url);
    // Every link handed (or, headless, that would be handed) to the browser, in the form
    // this platform uses, in order.
    static const std::vector<std::string>& BrowserLinks();

    // Ends the game at the end of the current frame, with the stores flushed.
    static void Quit();
    static bool QuitRequested();

    // Sleep time-out in seconds; -1 means never sleep (the screen saver is held off while
    // live), other values leave it to the system.
    static void SetSleepTimeout(int seconds);
    static int SleepTimeout();
    // Frames per second the window loop aims for; -1 (also what 0 or less becomes) means
    // the platform's default.
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();

    // Shares a subject and a body through the platform's share mechanism: the share sheet
    // on Android, a mail link elsewhere (or when the share sheet cannot be started).
    static void Share(const std::string& subject, const std::string& body);
    struct SharedText {
        std::string subject;
        std::string body;
    };
    static const std::vector<SharedText>& Shares();  // the shares asked for, in order (the latest)
    // The link used on the desktop: mailto: with both parts percent-encoded. Line breaks in
    // the body become CRLF, as mail links want; the subject is one header line, so its line
    // breaks become spaces.
    static std::string ShareLink(std::string_view subject, std::string_view body);
    // Every byte except A-Z a-z 0-9 - _ . ~ as %XX (UTF-8 text stays UTF-8 once decoded).
    static std::string PercentEncode(std::string_view text);

    // Live window or headless: links and shares leave the game only in a live window.
    static void SetLive(bool live);
    static bool Live();

    // Game time stands still while the window is hidden or minimised or the app is in the
    // background. SetPaused is the game's own reason to stand still; Paused() is true while
    // that or one of the platform's reasons holds.
    static void SetPaused(bool paused);
    static bool Paused();
    // Tracks the platform's reasons from window and app life-cycle events. The window loop
    // passes every event here; true means Paused() changed (a good moment to pause audio).
    static bool HandleSdlEvent(const SDL_Event& event);
    // The window loop's engine step: engine.Step(unscaledDt) unless paused. The first step
    // after a pause is held to 1/60 s so the time spent away never reaches the game.
    // Returns whether the engine stepped.
    static bool StepEngine(Engine& engine, double unscaledDt);

    // Where a live window sends links (default: SDL_OpenURL); returns false on failure.
    // Tests put a fake here to see what would leave the game.
    using LinkOpener = std::function<bool(const std::string& url)>;
    static void SetLinkOpener(LinkOpener opener);

    // Back to start values (tests; a new engine), the default link opener included; Live
    // stays as it is.
    static void Reset();

    // Process-wide, once at start-up: freed memory goes back to the system instead of
    // staying with the allocator. The graphics driver's threads allocate and free frame
    // buffers of a new size at every window resize; with the allocator's defaults each
    // thread's pool keeps what it freed and the game's resident size climbs resize after
    // resize. (A no-op where the C library has no such settings.)
    static void ReturnFreedMemoryToTheSystem();
};

}  // namespace engine
