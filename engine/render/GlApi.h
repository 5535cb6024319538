#pragma once
// The GL functions and constants the renderer uses. The desktop loads them through libepoxy
// (OpenGL 3.3 core or OpenGL ES 3.0, whichever context the window got); the web build has
// WebGL 2, which is OpenGL ES 3.0, declared by the system's GLES3 headers.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::render_detail {
// True on a desktop OpenGL context, false on OpenGL ES (and so on WebGL 2).
inline bool DesktopGl() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}
}  // namespace engine::render_detail
