#include "app/WindowLoop.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"
#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Display.h"

namespace app {
namespace {

// SDL reports the mouse in window points; the game (UI, overlays, picking) works in
// drawable pixels, which differ on high-density displays.
SDL_Event ToPixels(const SDL_Event& in, float scaleX, float scaleY) {
    SDL_Event e = in;
    // Rounds to the nearest pixel rather than cutting off: at scale 1.5, point 101 becomes 152.
    auto px = [](Sint32 v, float s) { return static_cast<Sint32>(std::lround(static_cast<float>(v) * s)); };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            e.motion.x = px(e.motion.x, scaleX);
            e.motion.y = px(e.motion.y, scaleY);
            e.motion.xrel = px(e.motion.xrel, scaleX);
            e.motion.yrel = px(e.motion.yrel, scaleY);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.button.x = px(e.button.x, scaleX);
            e.button.y = px(e.button.y, scaleY);
            break;
        default: break;
    }
    return e;
}

// The game's pointer capture, carried out: relative mode hides the pointer and reports
// motion without end at the window's edge. Asked only when it changes.
void ApplyPointerCapture() {
    engine::Input* input = engine::Input::Get();
    if (!input) return;
    const bool want = input->PointerCaptured();
    if (want == (SDL_GetRelativeMouseMode() == SDL_TRUE)) return;
    if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) != 0 && want)
        engine::Log::Warning(std::string("the pointer cannot be captured: ") + SDL_GetError());
}

void ForwardEvent(const SDL_Event& event) {
    if (engine::Input* input = engine::Input::Get()) input->HandleSdlEvent(event);
}

int NoDisplay(const std::string& why) {
    std::fprintf(stderr, "quellwick: no display available (%s); run with --headless for scripted play\n",
                 why.empty() ? "unknown reason" : why.c_str());
    return 2;
}

// A variable that is set but empty counts as unset.
bool Set(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

struct OpenedWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// The window and its context, made current; 0, or the exit status after one line on stderr.
int OpenWindow(const WindowLoopConfig& config, OpenedWindow& out) {
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    const bool driverChosen = Set("SDL_VIDEODRIVER");
#ifdef __linux__
    // Try only the display systems this session has (probing the others just prints their
    // own complaints); with no desktop session, only the console's display could work.
    if (!driverChosen) {
        std::string drivers;
        if (Set("WAYLAND_DISPLAY")) drivers = "wayland";
        if (Set("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "KMSDRM" : drivers.c_str());
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return NoDisplay(SDL_GetError());
    // SDL falls back to drawing off screen when it finds no display; nobody would see that.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return NoDisplay("only the '" + driver + "' video driver could start");
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: play goes on without pads

    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (config.fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    SDL_Window*& window = out.window;
    SDL_GLContext& context = out.context;
    std::string contextError;
#ifdef __EMSCRIPTEN__
    const bool contextKinds[] = {true};  // WebGL 2 is OpenGL ES 3.0
#else
    const bool contextKinds[] = {false, true};
#endif
    for (bool gles : contextKinds) {
        engine::render_detail::SetContextAttributes(gles);
        window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(config.width, 64), std::max(config.height, 64), flags);
        if (!window) {
            const int status = NoDisplay(SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
            return status;
        }
        context = SDL_GL_CreateContext(window);
        if (context) break;
        contextError = SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (!context) {
        std::fprintf(stderr, "quellwick: cannot create an OpenGL 3.3 or OpenGL ES 3.0 context (%s)\n", contextError.c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return 2;
    }
    SDL_GL_MakeCurrent(window, context);
    return 0;
}

void CloseWindow(OpenedWindow& w) {
    // The context goes before the window it was made for, and SDL's video last.
    SDL_GL_DeleteContext(w.context);
    SDL_DestroyWindow(w.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    w = {};
}

// A scripted run in a window: the script steps the engine itself, so each frame the
// renderer drew is shown here, at the end of the frame. What the window gets from the desk
// (keys, the mouse) is dropped: the script is the player. Closing the window ends the run.
class ScriptedPresenter : public engine::Subsystem {
public:
    SDL_Window* window = nullptr;
    // Wall-clock time from one shown frame to the next, in seconds, when asked for (the
    // setting FRAME_TIMES names a file to write them to at the end of the run).
    std::vector<double> frameTimes;
    bool timing = false;
    void OnFrameEnd(engine::Engine& engine, double) override {
        if (!window) return;
        SDL_GL_SwapWindow(window);
        if (timing) {
            const Uint64 now = SDL_GetPerformanceCounter();
            if (lastShown_) frameTimes.push_back(static_cast<double>(now - lastShown_) / static_cast<double>(SDL_GetPerformanceFrequency()));
            lastShown_ = now;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                engine.RequestQuit();
    }

private:
    Uint64 lastShown_ = 0;
};

// The live loop's state between frames: the desktop runs the frames in a loop of its own,
// the browser calls one frame at a time from its display refresh.
struct LiveLoop {
    engine::Engine* engine = nullptr;
    WindowLoopConfig config;
    OpenedWindow opened;
    engine::Renderer* renderer = nullptr;
    double pacedStep = 0;
    int lastW = -1, lastH = -1;
    double frequency = 1;
    Uint64 last = 0;
    bool first = true;
    std::function<void()> onEnd;  // the browser's: after the loop ended, the window closed

    void UpdateSize() {
        SDL_Window* window = opened.window;
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        if (pw <= 0 || ph <= 0) return;  // minimised
        engine::Display::SetPixelsPerPoint(w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.f);
        if (pw == lastW && ph == lastH) return;
        lastW = pw;
        lastH = ph;
        engine::Display::SetSize(pw, ph);
        if (engine::Input* input = engine::Input::Get()) input->SetWindowSize(pw, ph);
        if (config.onResize) config.onResize(pw, ph);
    }

    // 0 when the window opened, else the exit status (after one line on stderr).
    int Begin() {
        if (const int status = OpenWindow(config, opened); status != 0) return status;
        // With a target frame rate the loop paces itself; otherwise the display does (vsync,
        // adaptive where offered). Without either, it holds 60 frames a second by sleeping.
        // In the browser the page's display refresh always sets the pace.
#ifndef __EMSCRIPTEN__
        const int targetFps = engine::Platform::TargetFrameRate();
        bool vsync = false;
        if (targetFps > 0) SDL_GL_SetSwapInterval(0);
        else vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
        pacedStep = targetFps > 0 ? 1.0 / targetFps : (vsync ? 0.0 : 1.0 / 60.0);
#endif
        renderer = engine::Renderer::Install(*engine);
        if (config.msaaSamples > 0) renderer->SetMsaaSamples(config.msaaSamples);
        renderer->AttachWindow(opened.window);
        engine->SetRenderEnabled(true);
        engine::Platform::SetLive(true);
        UpdateSize();
        frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        last = SDL_GetPerformanceCounter();
        return 0;
    }

    // One frame: the events, the step, the swap; false once the loop is over.
    bool Frame() {
        SDL_Window* window = opened.window;
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        SDL_Event event;
        bool running = true;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                running = false;
                continue;
            }
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                event.window.windowID == SDL_GetWindowID(window)) {
                running = false;
                continue;
            }
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) {
                if (!event.key.repeat) {
                    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                }
                continue;
            }
            if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_F11) continue;
            if (event.type == SDL_WINDOWEVENT) UpdateSize();
            int w = 1, h = 1;
            SDL_GetWindowSize(window, &w, &h);
            const float sx = lastW > 0 && w > 0 ? static_cast<float>(lastW) / static_cast<float>(w) : 1.f;
            const float sy = lastH > 0 && h > 0 ? static_cast<float>(lastH) / static_cast<float>(h) : 1.f;
            ForwardEvent(ToPixels(event, sx, sy));
            engine::Platform::HandleSdlEvent(event);
        }
        if (!running) return false;
        UpdateSize();

        if (config.beforeFrame) config.beforeFrame(*engine);
        const Uint64 now = SDL_GetPerformanceCounter();
        const double measured = first ? 1.0 / 60.0 : static_cast<double>(now - last) / frequency;
        last = now;
        first = false;
        if (engine::Platform::StepEngine(*engine, measured)) {
            SDL_GL_SwapWindow(window);
        } else {
#ifndef __EMSCRIPTEN__
            SDL_Delay(30);  // hidden or in the background: no drawing, little waking
#endif
        }
        ApplyPointerCapture();
        if (engine->QuitRequested()) return false;

        if (pacedStep > 0) {
            const double deadline = static_cast<double>(frameStart) / frequency + pacedStep;
            for (;;) {
                const double t = static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
                const double left = deadline - t;
                if (left <= 0) break;
                if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
            }
        }
        return true;
    }

    void End() {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        renderer->DetachWindow();
        engine->SetRenderEnabled(false);
        engine::Platform::SetLive(false);
        CloseWindow(opened);
    }
};

#ifdef __EMSCRIPTEN__
void BrowserFrame(void* arg) {
    auto* loop = static_cast<LiveLoop*>(arg);
    if (loop->Frame()) return;
    emscripten_cancel_main_loop();
    loop->End();
    if (loop->onEnd) loop->onEnd();
    delete loop;
    // A page cannot close itself the way a window does: it says the game has ended.
    EM_ASM({
        if (Module.onGameEnded) Module.onGameEnded();
    });
}
#endif

}  // namespace

int RunWindowLoop(engine::Engine& engine, const WindowLoopConfig& config) {
    LiveLoop loop;
    loop.engine = &engine;
    loop.config = config;
    if (const int status = loop.Begin(); status != 0) return status;
    while (loop.Frame()) {
    }
    loop.End();
    return 0;
}

#ifdef __EMSCRIPTEN__
int StartBrowserLoop(engine::Engine& engine, const WindowLoopConfig& config, std::function<void()> onEnd) {
    auto loop = std::make_unique<LiveLoop>();
    loop->engine = &engine;
    loop->config = config;
    loop->onEnd = std::move(onEnd);
    if (const int status = loop->Begin(); status != 0) return status;
    // The browser calls each frame from its display refresh; main returns at once.
    emscripten_set_main_loop_arg(BrowserFrame, loop.release(), 0, 0);
    return 0;
}
#endif

int RunScriptInWindow(engine::Engine& engine, const WindowLoopConfig& config, const std::function<int()>& play) {
    OpenedWindow opened;
    if (const int status = OpenWindow(config, opened); status != 0) return status;
    SDL_GL_SetSwapInterval(0);  // the script's fixed steps set the pace, not the display
    engine::Renderer* renderer = engine::Renderer::Install(engine);
    if (config.msaaSamples > 0) renderer->SetMsaaSamples(config.msaaSamples);
    renderer->AttachWindow(opened.window);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(opened.window, &w, &h);
    engine::Display::SetSize(w, h);
    if (engine::Input* input = engine::Input::Get()) input->SetWindowSize(w, h);
    if (config.onResize) config.onResize(w, h);
    auto* presenter = engine.GetSubsystem<ScriptedPresenter>();
    if (!presenter) presenter = engine.AddSubsystem(std::make_unique<ScriptedPresenter>());
    presenter->window = opened.window;
    const std::string timesFile = engine::Setting("FRAME_TIMES", "");
    presenter->timing = !timesFile.empty();
    engine.SetRenderEnabled(true);
    const int status = play();
    if (presenter->timing) {
        if (std::FILE* out = std::fopen(timesFile.c_str(), "w")) {
            for (double t : presenter->frameTimes) std::fprintf(out, "%.6f\n", t);
            std::fclose(out);
        } else {
            engine::Log::Error("cannot write the frame times to " + timesFile);
        }
        presenter->timing = false;
    }
    presenter->window = nullptr;
    renderer->DetachWindow();
    engine.SetRenderEnabled(false);
    CloseWindow(opened);
    return status;
}

}  // namespace app
