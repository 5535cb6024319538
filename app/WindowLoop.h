#pragma once
// Live play: a resizable window with an OpenGL 3.3 core context, the frame loop on real
// time, SDL events to input and to the platform, F11 for full screen. Or a script played
// in such a window.
#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace app {

struct WindowLoopConfig {
    std::string title = "Quellwick";
    int width = 1280;  // the window's first size, in window points
    int height = 720;
    bool fullscreen = false;
    int msaaSamples = 0;  // 0: as the graphics quality says
    // Once per frame, after the events went to input and before the engine steps (the
    // recorder and the script driver hook in here).
    std::function<void(engine::Engine&)> beforeFrame;
    // The drawable size in pixels: once before the first frame and after every change
    // (the UI lays itself out for it; engine::Display holds it too).
    std::function<void(int width, int height)> onResize;
};

// Runs until the window is closed or the game asks to quit; returns 0 then. Without a
// display it prints one line and returns 2 (the caller flushes the stores either way).
int RunWindowLoop(engine::Engine& engine, const WindowLoopConfig& config);

#ifdef __EMSCRIPTEN__
// The same live loop in a web page: opens the canvas's window and hands the frames to the
// browser's display refresh, then returns 0 at once (or the exit status when the window
// cannot open). `onEnd` runs once the game asked to quit and the window closed.
int StartBrowserLoop(engine::Engine& engine, const WindowLoopConfig& config, std::function<void()> onEnd);
#endif

// A scripted run in a real window: opens it as RunWindowLoop does, then `play` steps the
// engine (the script driver's fixed steps) and every frame drawn is shown; returns what
// `play` returns, or 2 without a display. For measuring what a windowed game costs.
int RunScriptInWindow(engine::Engine& engine, const WindowLoopConfig& config, const std::function<int()>& play);

}  // namespace app
