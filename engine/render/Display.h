#pragma once
// The size of what is being drawn, in pixels: the window's drawable area in live play, the
// picture size while a screenshot renders, 1280x720 headless otherwise. Cameras, the UI
// and input read it; the window loop and the renderer keep it up to date.
namespace engine {

class Display {
public:
    static int width();
    static int height();
    static float aspect() { return height() > 0 ? static_cast<float>(width()) / static_cast<float>(height()) : 1.f; }
    // Drawable pixels per window point (2 on a high-density display, 1 elsewhere).
    static float pixelsPerPoint();
    static void SetSize(int width, int height);
    static void SetPixelsPerPoint(float scale);
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;
};

}  // namespace engine
