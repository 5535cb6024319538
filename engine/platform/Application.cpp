/*
 * Keeps one process-wide record of what the game asked of the platform. Links and the sleep
 * setting also reach SDL, but only while the live flag is set; a quit request is passed to the
 * current engine if there is one. The frame rate is merely stored here for others to read.
 */
#include "engine/platform/Application.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
struct AppState {
    std::string identifier;
    std::vector<std::string> links;
    bool quit = false;
    int sleepTimeout = -2;  // the platform's default
    int targetFrameRate = -1;
    bool live = false;
};
AppState& State() {
    static AppState s;
    return s;
}
const char* kDefaultIdentifier = "com.kestrelby.quellwick";
}  // namespace

const std::string& Application::Identifier() {
    auto& s = State();
    // Worked out on first use and then kept, so an identifier set earlier wins over the
    // environment. An empty variable counts as unset, and setting an empty identifier brings this
    // lookup back.
    if (s.identifier.empty()) {
        const char* env = std::getenv("QUELLWICK_APP_ID");
        s.identifier = env && *env ? env : kDefaultIdentifier;
    }
    return s.identifier;
}

void Application::SetIdentifier(std::string id) { State().identifier = std::move(id); }

void Application::OpenURL(const std::string& url) {
    // Recorded before the attempt, so a link that fails to open is still listed.
    State().links.push_back(url);
    Log::Info("open link " + url);
    if (State().live && SDL_OpenURL(url.c_str()) != 0) Log::Warning(std::string("the link could not be opened: ") + SDL_GetError());
}

const std::vector<std::string>& Application::OpenedLinks() { return State().links; }

void Application::Quit() {
    State().quit = true;
    if (Engine* e = Engine::Current()) e->RequestQuit();
}

bool Application::QuitRequested() { return State().quit; }

void Application::SetSleepTimeout(int seconds) {
    State().sleepTimeout = seconds;
    if (State().live) {
        // Only the sign matters to SDL: 0 and 30 both allow the screen saver.
        if (seconds < 0) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
}
int Application::SleepTimeout() { return State().sleepTimeout; }
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }
int Application::TargetFrameRate() { return State().targetFrameRate; }

std::string Application::PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes above 127 give a valid index into hex. A space (0x20) becomes %20, and a
    // two-byte UTF-8 letter becomes two such groups.
    for (unsigned char ch : text) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
            ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

std::string Application::ShareLink(std::string_view subject, std::string_view body) {
    // Encoding turns an & inside the subject into %26, so it cannot start a new field.
    return "mailto:?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

void Application::Share(const std::string& subject, const std::string& body) { OpenURL(ShareLink(subject, body)); }

void Application::SetLive(bool live) { State().live = live; }
bool Application::Live() { return State().live; }

void Application::Reset() {
    // The live flag is carried across; links, the quit request and the identifier are all dropped.
    const bool live = State().live;
    State() = AppState{};
    State().live = live;
}

}  // namespace engine
