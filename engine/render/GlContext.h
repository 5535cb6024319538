#pragma once
// The OpenGL context used without a window (screenshots, tests, benchmarks): a hidden
// window on SDL's "offscreen" video driver (Mesa's software GL), made once and kept for the
// life of the process so any number of captures reuse it. Internal to engine/render.
#include <string>

struct SDL_Window;

namespace engine::render_detail {

// Creates the context on first use and makes it current. False (with the reason) when no
// GL 3.3 core or GLES 3.0 context can be made.
bool EnsureHeadlessGl(std::string* error);
bool HeadlessGlExists();
bool MakeHeadlessGlCurrent();

// Context attributes for a new window's context: GL 3.3 core (or GLES 3.0 where asked).
void SetContextAttributes(bool gles);

// The first lines of every shader for the current context: "#version 330 core" on desktop
// GL, "#version 300 es" with default precisions on GLES.
// The GL device's name (GL_RENDERER), for telling a software rasteriser from a GPU. A web
// page's WebGL names itself "WebKit WebGL" there; the browser's unmasked name is used when
// it gives one.
std::string DeviceName();
std::string GlslPrefix();

}  // namespace engine::render_detail
