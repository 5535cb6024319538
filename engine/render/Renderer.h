#pragma once
// Draws the scene: sky, lit and shadowed meshes (instanced by mesh), see-through meshes,
// particles, then the overlay lists of the UI. OpenGL 3.3 core; the shaders stay within
// what OpenGL ES 3.0 accepts.
//
// A renderer exists only where pictures are wanted: the window loop installs one for live
// play, and CaptureFrame installs one (on a hidden software-GL context) for screenshots.
// Headless runs that take no screenshot have none and pay nothing for drawing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Subsystem.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderQuality.h"

struct SDL_Window;

namespace engine {

class Engine;
struct Image;

struct RenderStats {
    int width = 0, height = 0;
    int drawCalls = 0;         // every draw call of the frame, all passes
    int sceneDrawCalls = 0;    // mesh draws seen by cameras (opaque and see-through)
    int shadowDrawCalls = 0;   // mesh draws into the shadow map
    int particleDrawCalls = 0;
    int overlayDrawCalls = 0;
    std::int64_t triangles = 0;  // triangles drawn, all passes
    std::int64_t shadowTriangles = 0;  // of them into the shadow map
    int visibleRenderers = 0;    // mesh renderers drawn by a camera (summed over cameras)
    int culledRenderers = 0;     // left out by frustum culling (summed over cameras)
    int particles = 0;
    int cameras = 0;
};

class Renderer : public Subsystem {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The running engine's renderer, or null.
    static Renderer* Get();
    // The engine's renderer, created when missing.
    static Renderer* Install(Engine& engine);

    // The UI's hook: called with the screen size once per rendered frame, after the scene.
    // Providers belong to the engine running when they are added and go with it; lists are
    // drawn in the order the providers were added, blended with straight alpha. A texture's
    // uv (0, 0) is the image's top-left pixel; it is uploaded on first use and again when
    // its `version` grows, so keep the image alive while lists name it. Returns an id for
    // removal (0: no engine). Not to be called from inside a subsystem's frame callbacks
    // (it may add a subsystem to the engine).
    static int AddOverlayProvider(OverlayProvider provider);
    static void RemoveOverlayProvider(int id);

    // Makes the hidden software-GL context (once per process) and makes it current.
    static bool EnsureHeadlessContext(int width, int height, std::string* error = nullptr);
    // Renders the engine's current state (no frame is stepped) at the given size and writes
    // it to a PNG file. Repeatable; installs the renderer when needed.
    static bool CaptureFrame(Engine& engine, const std::filesystem::path& png, int width, int height,
                             std::string* error);
    // The same into memory (rows from the top).
    static bool CaptureImage(Engine& engine, Image& out, int width, int height, std::string* error);

    // Live play: draw every rendered frame into this window (its context must be current).
    // DetachWindow frees the GPU objects; call it before the context goes.
    void AttachWindow(SDL_Window* window);
    void DetachWindow();
    bool HasWindow() const { return window_ != nullptr; }

    // Renders one frame into the renderer's own picture (not shown anywhere); false when no
    // GL context can be had.
    bool RenderOffscreen(Engine& engine, int width, int height, std::string* error = nullptr);
    // The last picture rendered, rows from the top.
    bool ReadPixels(Image& out);

    const RenderStats& LastStats() const { return stats_; }
    // Graphics quality: multisampling, shadow map and how far small props are drawn. Auto
    // becomes Low or High once the GL device is known (QualityNow tells which). A renderer
    // starts at the default quality (High unless SetDefaultQuality said otherwise).
    void SetQuality(RenderQuality quality);
    RenderQuality QualityNow() const { return quality_; }
    static void SetDefaultQuality(RenderQuality quality);
    static RenderQuality DefaultQuality();
    // Multisampling of the scene (1 = off); clamped to what the GL allows. Set by the
    // quality (4 at High); a value given here holds over any later quality.
    void SetMsaaSamples(int samples);
    int MsaaSamples() const;
    // Shadow-map resolution in texels (square); 2048 at High, held like the samples.
    void SetShadowMapSize(int texels);

    void OnRender(Engine& engine) override;

private:
    struct Gpu;
    bool Prepare(std::string* error);
    void ReleaseGpu();
    void DrawFrame(Engine& engine, int width, int height, unsigned targetFramebuffer);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Gpu> gpu_;
    RenderStats stats_;
    void ApplyQuality(RenderQuality resolved);
    int requestedSamples_ = 4;
    int shadowMapSize_ = 2048;
    bool samplesHeld_ = false, shadowSizeHeld_ = false;
    RenderQuality requestedQuality_ = RenderQuality::High;
    RenderQuality quality_ = RenderQuality::High;  // Auto until the device is known
    float propDistance_ = 0;                        // 0: every small prop is drawn
    float coarseDistance_ = 0;                      // 0: round shapes always in full
    float shadowReach_ = 0;                         // 0: as far as the sun casts
    bool roughShadows_ = false;                     // coarse round shapes, no fine detail in the shadow map
    bool cheapShading_ = false;                     // the scene's and the sky's cheaper shaders
};

}  // namespace engine
