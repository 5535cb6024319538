#include "engine/render/Screen.h"

namespace engine {
namespace {
int g_width = Screen::kDefaultWidth;
int g_height = Screen::kDefaultHeight;
float g_pixelsPerPoint = 1.f;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
float Screen::pixelsPerPoint() { return g_pixelsPerPoint; }

void Screen::SetSize(int width, int height) {
    // A minimised window reports 0x0; keep the last real size so no division ever meets zero.
    if (width <= 0 || height <= 0) return;
    g_width = width;
    g_height = height;
}

void Screen::SetPixelsPerPoint(float scale) { g_pixelsPerPoint = scale > 0 ? scale : 1.f; }

}  // namespace engine
