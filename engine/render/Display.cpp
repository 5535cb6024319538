#include "engine/render/Display.h"

namespace engine {
namespace {
int g_width = Display::kDefaultWidth;
int g_height = Display::kDefaultHeight;
float g_pixelsPerPoint = 1.f;
}  // namespace

int Display::width() { return g_width; }
int Display::height() { return g_height; }
float Display::pixelsPerPoint() { return g_pixelsPerPoint; }

void Display::SetSize(int width, int height) {
    // A minimised window reports 0x0; keep the last real size so no division ever meets zero.
    if (width <= 0 || height <= 0) return;
    g_width = width;
    g_height = height;
}

void Display::SetPixelsPerPoint(float scale) { g_pixelsPerPoint = scale > 0 ? scale : 1.f; }

}  // namespace engine
