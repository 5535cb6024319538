// quellwick: the game. With --headless it runs without a window on a fixed 1/60 s step,
// playing a script of player actions and checks.
#include <csignal>
#include <iostream>
#include <memory>

#include "app/Game.h"
#include "app/Options.h"
#include "app/PageHooks.h"
#include "app/Quality.h"
#include "app/Recorder.h"
#include "app/Script.h"
#include "app/ScriptDriver.h"
#include "app/WindowLoop.h"
#include "engine/render/Renderer.h"
#include "engine/render/Display.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "packages/adnet/AdNetworks.h"

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }
}  // namespace

int main(int argc, char** argv) {
    engine::Platform::ReturnFreedMemoryToTheSystem();
    const app::ParseResult parsed = app::ParseOptions(argc, argv);
    if (!parsed.ok()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    const app::Options& opt = parsed.options;
    if (opt.help) {
        std::cout << app::HelpText();
        return 0;
    }
    engine::Log::SetEcho(opt.verbose);
    // Advertising: requests are logged headless and in scripted runs (a card over the game
    // would take the script's clicks); in the window stand-in cards show too.
    adnet::Mode adsMode = opt.headless || opt.script ? adnet::Mode::Log : adnet::Mode::Show;
    if (!opt.ads.empty()) adnet::ParseMode(opt.ads, adsMode);  // already checked by the parser
    adnet::SetMode(adsMode);
    engine::Log::SetEchoErrors(true);

    // A script is read whole before anything runs: a bad line starts nothing.
    app::ScriptProgram program;
    if (opt.script) {
        app::ScriptParseResult script = app::ParseScriptFile(*opt.script, app::ScriptDriver::ParseOptions());
        if (!script.ok()) {
            std::string text = script.ErrorText();
            if (!text.empty() && text.back() != '\n') text += '\n';
            std::cerr << text;
            return 2;
        }
        program = std::move(script.program);
    }

    app::GameConfig config;
    config.headless = opt.headless;
    config.seed = opt.seed;
    if (opt.dataDir) config.dataDir = *opt.dataDir;
    config.width = opt.width;
    config.height = opt.height;
    config.quitOnContentFailure = opt.headless;
    // On the heap: in a web page the game outlives main, which returns to the browser.
    auto owned = std::make_unique<app::Game>(config);
    app::Game& game = *owned;
    app::ScriptDriver driver(game, program, std::cout, std::cerr);
    if (!driver.ApplySetup()) return 1;
    // After the script's set-up, which may hold the quality setting.
    engine::Renderer::SetDefaultQuality(app::ChooseQuality(opt.quality));
    if (!game.Start()) return 1;  // the engine's error line (always echoed) says why

#ifdef __EMSCRIPTEN__
    if (!opt.headless && !opt.script) {
        app::WindowLoopConfig window;
        window.width = opt.width;
        window.height = opt.height;
        app::Game* kept = owned.get();
        // Flushed (and so kept in the browser's storage) when the game quits.
        const int status = app::StartBrowserLoop(game.Engine(), window, [kept] {
            app::SetPageGame(nullptr);
            delete kept;
        });
        if (status == 0) app::SetPageGame(owned.release());
        return status;
    }
#endif

    if (!opt.headless && opt.script) {
        app::WindowLoopConfig window;
        window.width = opt.width;
        window.height = opt.height;
        return app::RunScriptInWindow(game.Engine(), window, [&driver] { return driver.Run(); });
    }
    if (!opt.headless) {
        app::WindowLoopConfig window;
        window.width = opt.width;
        window.height = opt.height;
        std::unique_ptr<app::Recorder> recorder;
        if (opt.record) {
            recorder = std::make_unique<app::Recorder>(*opt.record, opt.seed, opt.width, opt.height);
            if (!recorder->Ok()) {
                std::cerr << "quellwick: " << recorder->Error() << "\n";
                return 2;
            }
            recorder->Attach(game.Engine());
            window.beforeFrame = [&recorder](engine::Engine& e) { recorder->FrameBoundary(e); };
        }
        const int status = app::RunWindowLoop(game.Engine(), window);
        if (recorder) recorder->FrameBoundary(game.Engine());
        return status;  // the game's destructor flushes the stores
    }

    // Headless, the screen is --size too, so a session recorded in a window of that size
    // replays with its pointer positions on the same controls.
    engine::Display::SetSize(opt.width, opt.height);
    int status = 0;
    if (opt.script) {
        status = driver.Run();
    } else if (!opt.screenshot) {
        // No script: play until the game quits or the process is interrupted.
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
        while (!game.Engine().QuitRequested() && !g_interrupted) game.Frame();
    } else {
        game.Frame();
    }
    // Content that broke after start-up: its error line (file and place) is on stderr.
    if (!game.Engine().ContentFailure().empty()) status = 1;
    if (opt.screenshot) {
        std::string error;
        if (!engine::Renderer::CaptureFrame(game.Engine(), *opt.screenshot, opt.width, opt.height, &error)) {
            std::cerr << "quellwick: " << error << "\n";
            return status ? status : 1;
        }
    }
    return status;
}
