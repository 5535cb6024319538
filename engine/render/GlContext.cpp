/*
 * Creates one hidden window with a GL context for drawing without a display, and answers questions
 * about whichever context is current. The window and context are kept in a single process-wide
 * state, filled by the first successful EnsureHeadlessGl and only made current again by later
 * calls. DeviceName and GlslPrefix query the driver, so a context must be current before they are
 * called.
 */
#include "engine/render/GlContext.h"

#include <SDL2/SDL.h>
#include "engine/render/GlApi.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>
#endif

#include <cstdlib>

namespace engine::render_detail {
namespace {

struct Headless {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Never torn down: the GL driver is loaded once per process (unloading and reloading
// Mesa between tests is slow and leaks inside the driver).
Headless& State() {
    static Headless* state = new Headless();
    return *state;
}

}  // namespace

// SDL reads these attributes when the window and context are created, so they must be set before
// both. The reset drops whatever an earlier attempt left behind.
void SetContextAttributes(bool gles) {
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

bool HeadlessGlExists() { return State().context != nullptr; }

bool MakeHeadlessGlCurrent() {
    Headless& s = State();
    // SDL returns 0 on success; without a context this is false and SDL is not called.
    return s.context && SDL_GL_MakeCurrent(s.window, s.context) == 0;
}

bool EnsureHeadlessGl(std::string* error) {
    Headless& s = State();
    if (s.context) return MakeHeadlessGlCurrent();
    // No display is needed: unless the caller picked a video driver, draw off screen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    std::string why;
    // QUELLWICK_GLES=1 asks for OpenGL ES 3.0 first: how the shaders are checked against the
    // mobile profile on a desktop machine.
    const char* preferGles = std::getenv("QUELLWICK_GLES");
    // Only the first character counts: unset, empty or "0" tries desktop GL first, "1" tries ES
    // first. The other profile is still the fallback.
    const bool esFirst = preferGles && *preferGles && *preferGles != '0';
    const bool order[2] = {esFirst, !esFirst};
    for (bool gles : order) {
        SetContextAttributes(gles);
        SDL_Window* window = SDL_CreateWindow("quellwick-offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            why = std::string("cannot create a hidden window: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            why = std::string("cannot create an OpenGL context: ") + SDL_GetError();
            // The window was made for the failed profile's attributes, so the next attempt needs a
            // new one.
            SDL_DestroyWindow(window);
            continue;
        }
        // Stored only once both exist, so a failed attempt leaves the state empty and a later call
        // can try again.
        s.window = window;
        s.context = context;
        return MakeHeadlessGlCurrent();
    }
    // Balances the SDL_InitSubSystem above. The reason reported is that of the last profile tried.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = why;
    return false;
}

std::string DeviceName() {
#ifdef __EMSCRIPTEN__
    constexpr GLenum kUnmaskedRenderer = 0x9246;  // WEBGL_debug_renderer_info
    if (emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_debug_renderer_info")) {
        if (const auto* name = reinterpret_cast<const char*>(glGetString(kUnmaskedRenderer))) return name;
    }
#endif
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A null name becomes an empty string, since building a std::string from null is undefined.
    return name ? name : "";
}

// Goes in front of the shader source, because #version must come before any other statement; the
// source must not carry its own. ES fragment shaders have no default precision for floats or
// shadow samplers, hence the extra lines there.
std::string GlslPrefix() {
    if (DesktopGl()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

}  // namespace engine::render_detail
