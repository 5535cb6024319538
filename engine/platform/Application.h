#pragma once
// Platform services the game asks for: links, quitting, the application identifier, the
// screen's sleep time-out, the target frame rate and sharing a text. Headless runs record
// what was asked (the script driver shows it) instead of leaving the game.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Application {
public:
    // The application identifier (a setting: QUELLWICK_APP_ID overrides the default).
    static const std::string& Identifier();
    static void SetIdentifier(std::string id);

    // Opens a link through the platform (recorded always; opened only in a live window).
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedLinks();

    // Ends the game at the end of the current frame, with the stores flushed.
    static void Quit();
    static bool QuitRequested();

    // Sleep time-out in seconds; -1 means never sleep.
    static void SetSleepTimeout(int seconds);
    static int SleepTimeout();
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();

    // Shares a subject and a body through the platform's share mechanism.
    static void Share(const std::string& subject, const std::string& body);
    // The link used on the desktop: mailto: with both parts percent-encoded.
    static std::string ShareLink(std::string_view subject, std::string_view body);
    static std::string PercentEncode(std::string_view text);

    // Live window or headless: links and shares leave the game only in a live window.
    static void SetLive(bool live);
    static bool Live();

    // Back to start values (tests; a new engine).
    static void Reset();
};

}  // namespace engine
