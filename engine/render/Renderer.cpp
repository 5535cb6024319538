/*
 * Draws an engine's scene with OpenGL into its own targets and copies the picture to the window or
 * leaves it there to be read back. DrawFrame() gathers the live mesh drawers into flat records,
 * renders the sun's shadow map, then for each camera the opaque meshes, sky, see-through meshes
 * and particles, and last the overlays. It relies on Prepare() having made gpu_, which OnRender()
 * and RenderOffscreen() see to. Gpu owns the GL objects and the scratch lists; meshes and textures
 * are uploaded on first sight and dropped once unused. The quality settings are plain members read
 * anew each frame.
 */
#include "engine/render/Renderer.h"

#include <SDL2/SDL.h>
#include "engine/render/GlApi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlContext.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/LiveSet.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshChunks.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Display.h"
#include "engine/render/Shaders.h"

namespace engine {
using namespace render_detail;

namespace {

// Limits the sides of an offscreen picture, before a context or a target is made for it.
constexpr int kMaxTargetSize = 8192;
// All bits set, because 0 is a real target: the window's own framebuffer. DrawFrame() skips its
// last copy when it gets this value.
constexpr GLuint kNoTarget = ~0u;

// One drawn copy of a mesh: where, in which colour. Laid out as the instance attributes.
struct InstanceData {
    // Column by column, as glm stores it; each column becomes one vec4 attribute.
    float model[16];
    float color[4];
    float emissive[4];  // rgb, w: receives shadows
};
// PointInstances() uses fixed byte offsets, 64 for the colour and 80 for the emissive part, so 64
// + 16 + 16 bytes must lie without padding.
static_assert(sizeof(InstanceData) == 96);

// The overlay providers of one engine; a subsystem so they go when the engine goes (a
// provider's captures point into that engine's UI).
class OverlayHost : public Subsystem {
public:
    struct Entry {
        int id;
        OverlayProvider provider;
    };
    std::vector<Entry> entries;
};
// Starts at 1 because AddOverlayProvider() returns 0 for failure. The counter is shared by all
// engines, so two hosts never hand out the same id.
int g_nextOverlayId = 1;

// A power of 2.2 stands in for the exact sRGB curve. Negative channels become 0 first, since a
// negative base with a fractional exponent gives NaN; channels above 1 pass and grow. Alpha is
// dropped.
Vec3 ToLinear(const Color& c) {
    return {std::pow(std::max(c.r, 0.f), 2.2f), std::pow(std::max(c.g, 0.f), 2.2f), std::pow(std::max(c.b, 0.f), 2.2f)};
}
// Passes the channels on unchanged; the sky and the particles' fog get their colours this way,
// while the scene shader gets linear ones.
Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Builds one shader from the common prefix, an optional CHEAP define and the body, so a single
// source serves both shading variants. Returns 0 on failure with the driver's log in `error`; the
// caller owns the shader otherwise.
GLuint CompileShader(GLenum kind, const char* body, bool cheap, std::string* error) {
    const std::string source = GlslPrefix() + (cheap ? "#define CHEAP 1\n" : "") + body;
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // The driver may report a log length of 0; one byte at least keeps the buffer valid.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(s, length, nullptr, log.data());
        if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles and links a pair of shaders. On failure nothing is left allocated, 0 comes back and
// `error`, if given, says which stage refused.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string* error, bool cheap = false) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, cheap, error);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, cheap, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deletion only marks the shaders: GL keeps them while they are attached, and they go together
    // with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(p, length, nullptr, log.data());
        if (error) *error = "shader link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Six planes (a, b, c, d) with the inside where a*x + b*y + c*z + d >= 0.
std::array<Vec4, 6> FrustumPlanes(const Mat4& m) {
    // glm indexes column first, so m[c][r] collected over c gives a row of the matrix.
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A point is in view where -w <= x <= w, so w + x >= 0 makes row 3 plus row 0 the left plane.
    // The order is left, right, bottom, top, near, far, and the shadow pass counts on the far
    // plane being number 5.
    std::array<Vec4, 6> planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : planes) {
        // With a unit normal the plane equation gives a distance in world units, which the sphere
        // tests compare with a radius. A zero normal is left alone to avoid dividing by zero.
        const float len = glm::length(Vec3(p));
        if (len > 0) p /= len;
    }
    return planes;
}

// A small prop is kept or dropped with the thing it belongs to: its distance is measured
// from the highest of its parents that still stands close by (a figure's limbs go with
// the figure, a lamp with its post), not from each part on its own, so nothing is drawn
// half.
Vec3 PropAnchor(const Entity& o, const Vec3& center) {
    constexpr float kGroupReach = 3.f;
    Vec3 anchor = center;
    // Climbs until the first parent that is too far from the part. With parents 1, 2.5 and 10
    // units away the anchor is the one at 2.5. Without a near parent it stays the part's own
    // centre.
    for (const Entity* p = o.transform().Parent(); p; p = p->transform().Parent()) {
        const Vec3 at = p->transform().position();
        if (glm::distance(at, center) > kGroupReach) break;
        anchor = at;
    }
    return anchor;
}

// Compares squares to spare a root. A limit of 0 means no limit, so it has to be ruled out before
// the comparison, which would otherwise drop nearly everything.
bool PropTooFar(bool smallProp, const Vec3& anchor, const Vec3& eye, float propDistance) {
    if (!smallProp || propDistance <= 0) return false;
    const Vec3 d = anchor - eye;
    return glm::dot(d, d) > propDistance * propDistance;
}

// Fine detail (window rows) covers ground of its own size: it goes once the nearest edge
// of its bounds is past the distance, so a long facade keeps its rows while any of it is near.
bool DetailTooFar(bool fine, const Vec3& center, float radius, const Vec3& eye, float propDistance) {
    if (!fine || propDistance <= 0) return false;
    // With a limit of 70 and a bounding radius of 30, the detail goes once its centre is more than
    // 100 away.
    const float reach = propDistance + radius;
    const Vec3 d = center - eye;
    return glm::dot(d, d) > reach * reach;
}

// Expects unit normals. It errs towards drawing: a sphere beyond a corner of the view, yet not
// wholly behind one single plane, still counts as inside.
bool SphereInside(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    for (const Vec4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
    return true;
}

// The soft shapes of the particle atlas, 2x2 cells: smoke puff, flame, spark, flash.
Image BuildParticleAtlas() {
    // The cells follow the values of ParticleTexture, row by row; the quads find their cell from
    // that number with the same % 2 and / 2.
    constexpr int kCell = 128;
    Image atlas(kCell * 2, kCell * 2);
    // A repeatable pseudo-random value from 0 to 1 for a grid point, so the atlas comes out alike
    // in each run. The arithmetic is unsigned, where overflow wraps by definition.
    auto hash = [](int x, int y) {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.f;
    };
    // Blends the hashes of the four surrounding grid points. The smoothed weights have zero slope
    // at the grid lines, so no creases show there.
    auto valueNoise = [&](float x, float y) {
        const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = hash(xi, yi), b = hash(xi + 1, yi), c = hash(xi, yi + 1), d = hash(xi + 1, yi + 1);
        return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
    };
    for (int cell = 0; cell < 4; ++cell) {
        const int ox = (cell % 2) * kCell, oy = (cell / 2) * kCell;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                // Takes the texel's middle and maps the cell to -1..1: column 0 gives about -0.992
                // and column 127 about 0.992, so the shape is centred.
                const float u = (static_cast<float>(x) + 0.5f) / kCell * 2 - 1;
                const float v = (static_cast<float>(y) + 0.5f) / kCell * 2 - 1;
                const float r = std::sqrt(u * u + v * v);
                float a = 0;
                switch (cell) {
                    case 0: {  // smoke: a lumpy soft puff
                        // The two weights add up to 1, so the noise stays between 0 and 1.
                        const float n = valueNoise(u * 3 + 7, v * 3 + 3) * 0.6f + valueNoise(u * 7 + 1, v * 7 + 9) * 0.4f;
                        const float edge = std::clamp(1 - r * (0.85f + 0.35f * n), 0.f, 1.f);
                        a = edge * edge * (3 - 2 * edge) * (0.75f + 0.25f * n);
                        break;
                    }
                    case 1: {  // flame: a teardrop, narrower towards the top (image rows from the top)
                        // The half-width runs from 0.55 at the top row (v = -1) to 1 at the bottom
                        // (v = 1).
                        const float w = 0.55f + 0.45f * ((v + 1) * 0.5f);
                        const float rr = std::sqrt((u / w) * (u / w) + v * v);
                        const float edge = std::clamp(1 - rr, 0.f, 1.f);
                        a = std::pow(edge, 1.4f);
                        break;
                    }
                    case 2:  // spark: a hot point with a small halo
                        a = std::exp(-r * r * 18) + 0.25f * std::exp(-r * r * 4);
                        break;
                    default: {  // flash: a glow with a few soft rays
                        const float angle = std::atan2(v, u);
                        // The cosine of six times the angle peaks six times round the circle, one
                        // peak for each ray.
                        const float rays = 0.5f + 0.5f * std::cos(angle * 6);
                        a = std::exp(-r * r * 5) + 0.35f * rays * std::exp(-r * 3.5f);
                        break;
                    }
                }
                // Zero at the cell's border so mipmaps never bleed between cells.
                const float border = std::clamp((1 - std::max(std::abs(u), std::abs(v))) * 12, 0.f, 1.f);
                // The fade takes the outer twelfth of each half, about 5 of 64 texels. The clamp
                // is also needed for the bright middles: the spark's centre adds up to 1 + 0.25.
                a = std::clamp(a * border, 0.f, 1.f);
                std::uint8_t* px = atlas.Pixel(ox + x, oy + y);
                // The shape lives in alpha alone. With white everywhere, filtering at a soft edge
                // brings in no dark fringe, and the colour can come from each particle's vertices.
                px[0] = px[1] = px[2] = 255;
                px[3] = static_cast<std::uint8_t>(std::lround(a * 255));
            }
        }
    }
    return atlas;
}

// A cheap signature of a picture, so a new image that happens to reuse a freed one's
// address is not mistaken for it.
std::uint64_t Fingerprint(const Image& image) {
    // Xor followed by multiply makes the result depend on the order of the values, so a 64 by 32
    // picture and a 32 by 64 one differ.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<std::uint64_t>(image.width));
    mix(static_cast<std::uint64_t>(image.height));
    for (char c : image.name) mix(static_cast<unsigned char>(c));
    const std::size_t n = image.rgba.size();
    if (n >= 4)
        for (std::size_t k = 0; k < 16; ++k) {
            // Sixteen pixels spread evenly from the first to the last: with 100 pixels, k = 1
            // reads byte 24 and k = 15 byte 396. A change between the samples goes unseen here and
            // must show in the image's version, which the upload compares as well.
            const std::size_t i = (n / 4 - 1) * k / 15 * 4;
            std::uint32_t px;
            // Copied rather than cast, since the byte list promises no alignment for a 32-bit
            // read.
            std::memcpy(&px, &image.rgba[i], 4);
            mix(px);
        }
    return h;
}

// Cameras and the UI see the size being drawn while a frame renders.
class ScopedScreenSize {
public:
    // The old size is read by the member initialisers, before the body replaces it; the destructor
    // then puts it back on whichever path the frame ends.
    ScopedScreenSize(int w, int h) : w_(Display::width()), h_(Display::height()) { Display::SetSize(w, h); }
    ~ScopedScreenSize() { Display::SetSize(w_, h_); }

private:
    int w_, h_;
};

}  // namespace

// ---- GPU state ----------------------------------------------------------------------------

struct Renderer::Gpu {
    // Uniform locations belong to one linked program, so the full and the cheap variant each have
    // a set. A uniform that a variant does not use is located at -1, which GL ignores when it is
    // set.
    struct SceneUniforms {
        GLint viewProj, lightViewProj, sunDir, normalOffset, shadowMap, shadowOn, shadowStrength, shadowBias,
            shadowTexel, shadowDistance, sunColor, ambientSky, ambientGround, fogColor, fog, cameraPos;
    } scene{}, cheapScene{};
    std::string device;  // the GL_RENDERER string
    struct SkyUniforms {
        GLint invViewProj, cameraPos, cameraForward, orthographic, top, horizon, bottom, sunDir, sunColor, sunSize;
    } sky{}, cheapSky{};
    struct ParticleUniforms {
        GLint viewProj, cameraPos, atlas, fogColor, fog;
    } particle{};
    struct OverlayUniforms {
        GLint screen, texture, textured;
    } overlay{};
    GLint shadowLightViewProj = -1;

    GLuint sceneProgram = 0, shadowProgram = 0, skyProgram = 0, particleProgram = 0, overlayProgram = 0;
    GLuint cheapSceneProgram = 0, cheapSkyProgram = 0;  // the lower qualities' variants
    // Bound for the sky, which is drawn without vertex data; a desktop core profile refuses to
    // draw with no vertex array bound.
    GLuint emptyVao = 0;
    // One buffer for the instances of all meshes, refilled for the shadow pass and again for each
    // camera.
    GLuint instanceVbo = 0;

    // The GPU copy of one mesh. A zero `vao` marks a free slot. `source` is weak on purpose: the
    // slot must not keep the mesh alive, and its expiry is how DrawFrame() finds copies to free.
    // `chunks` is filled only together with `chunkVao` and `chunkIbo`.
    struct MeshSlot {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        // A large merged mesh also keeps its triangles sorted into pieces (its own vertex
        // array over the same vertices), for the qualities that leave pieces out.
        GLuint chunkVao = 0, chunkIbo = 0;
        std::vector<MeshChunk> chunks;
        std::uint64_t id = 0;
        std::weak_ptr<const Mesh> source;
    };
    std::vector<MeshSlot> meshes;
    // From Mesh::Id() to the index in `meshes`; an entry goes when its slot is freed.
    std::unordered_map<std::uint64_t, int> meshSlotById;
    // Plain boxes standing in for rounded ones in a rough shadow map, by the rounded mesh.
    std::unordered_map<std::uint64_t, std::shared_ptr<const Mesh>> plainBoxes;
    // Freed slots stay in `meshes` and are listed here for reuse, because erasing one would shift
    // the indices that the map holds for the others.
    std::vector<int> freeMeshSlots;

    // What the targets below were last made for; DrawFrame() remakes them when the wanted size or
    // sample count differs.
    int targetW = 0, targetH = 0, samples = 1;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0;

    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;

    GLuint particleVao = 0, particleVbo = 0, particleIbo = 0, atlasTex = 0;
    // How many quads the particle index buffer covers at present.
    std::size_t particleQuadCapacity = 0;

    GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
    // Textures are keyed by the image's address, which may be reused, so version and fingerprint
    // together tell whether the upload still matches. `lastFrame` is the last frame that drew it
    // and decides when it is dropped.
    struct Texture {
        GLuint tex = 0;
        std::uint64_t version = 0;
        std::uint64_t fingerprint = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<const Image*, Texture> textures;
    // Keeps a faulty image from being logged on each frame; emptied now and then along with the
    // texture sweep.
    std::vector<const Image*> reportedBadImages;

    int maxSamples = 1;
    std::uint64_t frame = 0;

    // Per-frame scratch, kept to avoid allocations.
    struct FrameObject {
        // Index into `meshes`, not a pointer, since that list can grow while the objects are
        // gathered.
        int slot;
        int shadowSlot;  // the mesh drawn into the shadow map (a coarser one at some qualities)
        Mat4 model;
        Vec3 center;
        float radius;
        Color color, emissive;
        int layer;
        bool castShadows, receiveShadows, transparent;
        float scale;     // of the mesh, largest axis
        bool chunked;    // drawn piece by piece (see MeshChunks)
        bool smallProp;  // drawn only within the quality's prop distance of the camera
        bool fineDetail; // the same, to the nearest edge of its bounds (or of each piece)
        Vec3 anchor;     // where a small prop's distance is measured from
    };
    std::vector<FrameObject> objects;
    std::vector<std::vector<InstanceData>> buckets;  // by mesh slot
    // The slots whose bucket holds something in this pass, each listed once, so empty buckets need
    // no visit.
    std::vector<int> usedBuckets;
    std::vector<InstanceData> upload;
    struct ParticleVertex {
        float position[3];
        // Texture u and v, then 1 for a particle that adds light or 0 for one that blends.
        float uvAdd[3];
        float color[4];
    };
    std::vector<ParticleVertex> particleVertices;
    // Points into `particleSettings` and into the effect's own particle list, so it is good only
    // within one camera's pass, while neither list changes.
    struct SortedParticle {
        float depth;
        const ParticleSettings* settings;
        const Particle* particle;
    };
    std::vector<ParticleSettings> particleSettings;
    std::vector<SortedParticle> sortedParticles;
    OverlayList overlayList;
};

// ---- statics ------------------------------------------------------------------------------

namespace {
RenderQuality g_defaultQuality = RenderQuality::High;
}  // namespace

// Takes the default as it stands now; changing the default later does not touch renderers that
// exist already.
Renderer::Renderer() { SetQuality(g_defaultQuality); }

void Renderer::SetDefaultQuality(RenderQuality quality) { g_defaultQuality = quality; }
RenderQuality Renderer::DefaultQuality() { return g_defaultQuality; }

// A named level takes effect at once. Auto needs the device's name: with gpu_ present it is
// resolved here, otherwise Prepare() does it, and until then the samples, distances and other
// settings keep their earlier values.
void Renderer::SetQuality(RenderQuality quality) {
    requestedQuality_ = quality;
    if (quality != RenderQuality::Auto) {
        ApplyQuality(quality);
    } else if (gpu_) {
        ApplyQuality(ResolveQuality(quality, gpu_->device));
    } else {
        quality_ = RenderQuality::Auto;  // made concrete when the GL device is known
    }
}

// Copies the level's profile into the members that DrawFrame() reads. A sample count or shadow
// size set by hand is held and survives the change. No GL call is made, so no context is needed;
// the next frame sees the new numbers and remakes its targets if they differ.
void Renderer::ApplyQuality(RenderQuality resolved) {
    quality_ = resolved;
    const QualityProfile p = ProfileOf(resolved);
    if (!samplesHeld_) requestedSamples_ = p.msaaSamples;
    if (!shadowSizeHeld_) shadowMapSize_ = p.shadowMapSize;
    propDistance_ = p.propDistance;
    coarseDistance_ = p.coarseDistance;
    shadowReach_ = p.shadowReach;
    roughShadows_ = p.roughShadows;
    cheapShading_ = p.cheapShading;
}
Renderer::~Renderer() { ReleaseGpu(); }

Renderer* Renderer::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSubsystem<Renderer>() : nullptr;
}

// Can be called repeatedly: an engine that has a renderer gets that one back.
Renderer* Renderer::Install(Engine& engine) {
    if (Renderer* r = engine.GetSubsystem<Renderer>()) return r;
    return engine.AddSubsystem(std::make_unique<Renderer>());
}

int Renderer::AddOverlayProvider(OverlayProvider provider) {
    Engine* e = Engine::Current();
    // Without a current engine or with an empty function nothing is stored and 0 comes back, which
    // is never a valid id.
    if (!e || !provider) return 0;
    OverlayHost* host = e->GetSubsystem<OverlayHost>();
    if (!host) host = e->AddSubsystem(std::make_unique<OverlayHost>());
    const int id = g_nextOverlayId++;
    host->entries.push_back({id, std::move(provider)});
    return id;
}

// An id that is not found, 0 included, changes nothing.
void Renderer::RemoveOverlayProvider(int id) {
    Engine* e = Engine::Current();
    if (!e) return;
    if (OverlayHost* host = e->GetSubsystem<OverlayHost>())
        host->entries.erase(std::remove_if(host->entries.begin(), host->entries.end(),
                                           [id](const OverlayHost::Entry& en) { return en.id == id; }),
                            host->entries.end());
}

// Checks the size before a context is made, so a hopeless request costs nothing.
bool Renderer::EnsureHeadlessContext(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || width > kMaxTargetSize || height > kMaxTargetSize) {
        if (error) *error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return false;
    }
    return EnsureHeadlessGl(error);
}

bool Renderer::CaptureImage(Engine& engine, Image& out, int width, int height, std::string* error) {
    Renderer* r = Install(engine);
    // With a window attached its context serves for the capture too, so the headless one is asked
    // for only without a window.
    if (!r->HasWindow() && !EnsureHeadlessContext(width, height, error)) return false;
    if (!r->RenderOffscreen(engine, width, height, error)) return false;
    if (!r->ReadPixels(out)) {
        if (error) *error = "reading the rendered picture failed";
        return false;
    }
    return true;
}

bool Renderer::CaptureFrame(Engine& engine, const std::filesystem::path& png, int width, int height,
                            std::string* error) {
    Image image;
    if (!CaptureImage(engine, image, width, height, error)) return false;
    return image.WritePng(png, error);
}

// ---- set-up -------------------------------------------------------------------------------

void Renderer::AttachWindow(SDL_Window* window) {
    // Released before window_ changes, because ReleaseGpu() looks at window_ to tell which context
    // the objects live in.
    if (window_ != window) ReleaseGpu();
    window_ = window;
}

void Renderer::DetachWindow() {
    // The same order as in AttachWindow(): the objects are freed while window_ still names their
    // context.
    ReleaseGpu();
    window_ = nullptr;
}

// Marks the count as held, so later quality changes leave it alone. DrawFrame() clamps it once
// more to what the device offers.
void Renderer::SetMsaaSamples(int samples) {
    requestedSamples_ = std::clamp(samples, 1, 16);
    samplesHeld_ = true;
}
// Once set up, this is the count the targets were made with, which can be lower than the one asked
// for.
int Renderer::MsaaSamples() const { return gpu_ ? gpu_->samples : requestedSamples_; }
void Renderer::SetShadowMapSize(int texels) {
    shadowMapSize_ = std::clamp(texels, 256, 8192);
    shadowSizeHeld_ = true;
}

// Makes the programs, shared buffers and fixed textures on the first call and returns early on
// later ones. It must succeed before DrawFrame(). With a window it takes the context to be current
// already; without one it makes sure of the headless context each time, even when gpu_ exists.
bool Renderer::Prepare(std::string* error) {
    if (!window_) {
        if (!EnsureHeadlessGl(error)) return false;
    }
    if (gpu_) return true;
    auto g = std::make_unique<Gpu>();
    std::string why;
    // Each program is tried only if the one before it linked. So the last one is zero if any of
    // them failed, and `why` still holds the first failure.
    g->sceneProgram = LinkProgram(shaders::kSceneVertex, shaders::kSceneFragment, &why);
    if (g->sceneProgram) g->shadowProgram = LinkProgram(shaders::kShadowVertex, shaders::kShadowFragment, &why);
    if (g->shadowProgram) g->skyProgram = LinkProgram(shaders::kSkyVertex, shaders::kSkyFragment, &why);
    if (g->skyProgram) g->particleProgram = LinkProgram(shaders::kParticleVertex, shaders::kParticleFragment, &why);
    if (g->particleProgram) g->overlayProgram = LinkProgram(shaders::kOverlayVertex, shaders::kOverlayFragment, &why);
    if (g->overlayProgram) g->cheapSceneProgram = LinkProgram(shaders::kSceneVertex, shaders::kSceneFragment, &why, true);
    if (g->cheapSceneProgram) g->cheapSkyProgram = LinkProgram(shaders::kSkyVertex, shaders::kSkyFragment, &why, true);
    // Frees the programs that did link; gpu_ stays null, so the next call tries again from the
    // start.
    if (!g->cheapSkyProgram) {
        for (GLuint p : {g->sceneProgram, g->shadowProgram, g->skyProgram, g->particleProgram, g->overlayProgram,
                         g->cheapSceneProgram})
            if (p) glDeleteProgram(p);
        if (error) *error = "renderer set-up failed: " + why;
        Log::Error("renderer set-up failed: " + why);
        return false;
    }
    auto locateScene = [](Gpu::SceneUniforms& su, GLuint sp) {
        su.viewProj = glGetUniformLocation(sp, "uViewProj");
        su.lightViewProj = glGetUniformLocation(sp, "uLightViewProj");
        su.sunDir = glGetUniformLocation(sp, "uSunDir");
        su.normalOffset = glGetUniformLocation(sp, "uNormalOffset");
        su.shadowMap = glGetUniformLocation(sp, "uShadowMap");
        su.shadowOn = glGetUniformLocation(sp, "uShadowOn");
        su.shadowStrength = glGetUniformLocation(sp, "uShadowStrength");
        su.shadowBias = glGetUniformLocation(sp, "uShadowBias");
        su.shadowTexel = glGetUniformLocation(sp, "uShadowTexel");
        su.shadowDistance = glGetUniformLocation(sp, "uShadowDistance");
        su.sunColor = glGetUniformLocation(sp, "uSunColor");
        su.ambientSky = glGetUniformLocation(sp, "uAmbientSky");
        su.ambientGround = glGetUniformLocation(sp, "uAmbientGround");
        su.fogColor = glGetUniformLocation(sp, "uFogColor");
        su.fog = glGetUniformLocation(sp, "uFog");
        su.cameraPos = glGetUniformLocation(sp, "uCameraPos");
    };
    locateScene(g->scene, g->sceneProgram);
    locateScene(g->cheapScene, g->cheapSceneProgram);
    g->shadowLightViewProj = glGetUniformLocation(g->shadowProgram, "uLightViewProj");
    auto locateSky = [](Gpu::SkyUniforms& ku, GLuint kp) {
        ku.invViewProj = glGetUniformLocation(kp, "uInvViewProj");
        ku.cameraPos = glGetUniformLocation(kp, "uCameraPos");
        ku.cameraForward = glGetUniformLocation(kp, "uCameraForward");
        ku.orthographic = glGetUniformLocation(kp, "uOrthographic");
        ku.top = glGetUniformLocation(kp, "uTop");
        ku.horizon = glGetUniformLocation(kp, "uHorizon");
        ku.bottom = glGetUniformLocation(kp, "uBottom");
        ku.sunDir = glGetUniformLocation(kp, "uSunDir");
        ku.sunColor = glGetUniformLocation(kp, "uSunColor");
        ku.sunSize = glGetUniformLocation(kp, "uSunSize");
    };
    locateSky(g->sky, g->skyProgram);
    locateSky(g->cheapSky, g->cheapSkyProgram);
    auto& pu = g->particle;
    pu.viewProj = glGetUniformLocation(g->particleProgram, "uViewProj");
    pu.cameraPos = glGetUniformLocation(g->particleProgram, "uCameraPos");
    pu.atlas = glGetUniformLocation(g->particleProgram, "uAtlas");
    pu.fogColor = glGetUniformLocation(g->particleProgram, "uFogColor");
    pu.fog = glGetUniformLocation(g->particleProgram, "uFog");
    auto& ou = g->overlay;
    ou.screen = glGetUniformLocation(g->overlayProgram, "uScreen");
    ou.texture = glGetUniformLocation(g->overlayProgram, "uTexture");
    ou.textured = glGetUniformLocation(g->overlayProgram, "uTextured");

    glGenVertexArrays(1, &g->emptyVao);
    glGenBuffers(1, &g->instanceVbo);
    glGetIntegerv(GL_MAX_SAMPLES, &g->maxSamples);
    g->maxSamples = std::max(g->maxSamples, 1);

    // Particles: position, (uv, additive), colour.
    glGenVertexArrays(1, &g->particleVao);
    glGenBuffers(1, &g->particleVbo);
    glGenBuffers(1, &g->particleIbo);
    // The vertex array records the index buffer and the attribute layout while it is bound.
    // DrawFrame() later binds only this array and fills the index buffer through it.
    glBindVertexArray(g->particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, g->particleVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->particleIbo);
    constexpr GLsizei pstride = sizeof(Gpu::ParticleVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<void*>(offsetof(Gpu::ParticleVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<void*>(offsetof(Gpu::ParticleVertex, uvAdd)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<void*>(offsetof(Gpu::ParticleVertex, color)));
    // Unbound so that a later index buffer binding does not change this array by accident.
    glBindVertexArray(0);

    const Image atlas = BuildParticleAtlas();
    glGenTextures(1, &g->atlasTex);
    glBindTexture(GL_TEXTURE_2D, g->atlasTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.width, atlas.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.rgba.data());
    // Smaller levels for distant particles. The atlas cells fade to zero at their borders, so
    // averaging does not mix neighbours visibly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Overlays: the list's own vertex layout, uploaded as it is.
    glGenVertexArrays(1, &g->overlayVao);
    glGenBuffers(1, &g->overlayVbo);
    glGenBuffers(1, &g->overlayIbo);
    glBindVertexArray(g->overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, g->overlayVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->overlayIbo);
    constexpr GLsizei ostride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ostride, reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ostride, reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ostride, reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    glBindVertexArray(0);

    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    g->device = render_detail::DeviceName();
    // The device is known only now, so an Auto request gets its real level here, before the first
    // frame reads the settings and before the log line names it.
    if (requestedQuality_ == RenderQuality::Auto) ApplyQuality(ResolveQuality(RenderQuality::Auto, g->device));
    Log::Info(std::string("renderer: ") + (version ? version : "?") + " on " + (g->device.empty() ? "?" : g->device) +
              (g->maxSamples > 1 ? "" : ", no multisampling") + ", quality " + QualityName(quality_));
    // Handed over last, so a non-null gpu_ means that set-up was finished.
    gpu_ = std::move(g);
    return true;
}

void Renderer::ReleaseGpu() {
    if (!gpu_) return;
    // The objects belong to a context; without one (it is gone) there is nothing to free.
    const bool current = window_ ? SDL_GL_GetCurrentContext() != nullptr : MakeHeadlessGlCurrent();
    if (current) {
        Gpu& g = *gpu_;
        // Unbound first: the GL keeps bound objects alive past their deletion.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // Unit 0 comes last so that it is left as the active one.
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        for (GLuint p : {g.sceneProgram, g.shadowProgram, g.skyProgram, g.particleProgram, g.overlayProgram,
                         g.cheapSceneProgram, g.cheapSkyProgram})
            if (p) glDeleteProgram(p);
        for (auto& m : g.meshes) {
            if (m.vao) glDeleteVertexArrays(1, &m.vao);
            if (m.vbo) glDeleteBuffers(1, &m.vbo);
            if (m.ibo) glDeleteBuffers(1, &m.ibo);
            if (m.chunkVao) glDeleteVertexArrays(1, &m.chunkVao);
            if (m.chunkIbo) glDeleteBuffers(1, &m.chunkIbo);
        }
        for (GLuint vao : {g.emptyVao, g.particleVao, g.overlayVao})
            if (vao) glDeleteVertexArrays(1, &vao);
        for (GLuint b : {g.instanceVbo, g.particleVbo, g.particleIbo, g.overlayVbo, g.overlayIbo})
            if (b) glDeleteBuffers(1, &b);
        // No zero check is needed, as GL ignores the name 0 in deletions.
        for (auto& [image, t] : g.textures) glDeleteTextures(1, &t.tex);
        for (GLuint t : {g.atlasTex, g.shadowTex})
            if (t) glDeleteTextures(1, &t);
        for (GLuint f : {g.sceneFbo, g.resolveFbo, g.shadowFbo})
            if (f) glDeleteFramebuffers(1, &f);
        for (GLuint rb : {g.sceneColor, g.sceneDepth, g.resolveColor})
            if (rb) glDeleteRenderbuffers(1, &rb);
        glFinish();  // let the driver retire what it still held for the last frame
    }
    // Done even when there was no context: the names are worthless by then, and a null gpu_ makes
    // Prepare() start afresh.
    gpu_.reset();
}

// ---- frame --------------------------------------------------------------------------------

void Renderer::OnRender(Engine& engine) {
    if (window_) {
        int w = 0, h = 0;
        // The size in pixels, which on a high-density display is larger than the window's size.
        SDL_GL_GetDrawableSize(window_, &w, &h);
        if (w <= 0 || h <= 0) return;  // minimised
        std::string error;
        if (!Prepare(&error)) return;
        // Not restored afterwards, unlike in RenderOffscreen(): the window's size stays the screen
        // size between frames too.
        Display::SetSize(w, h);
        // 0 is the window's default framebuffer.
        DrawFrame(engine, w, h, 0);
        return;
    }
    // Without a window the frame is still drawn, at the current display size, into the renderer's
    // own targets; a failure is not reported from here.
    RenderOffscreen(engine, Display::width(), Display::height());
}

bool Renderer::RenderOffscreen(Engine& engine, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || width > kMaxTargetSize || height > kMaxTargetSize) {
        if (error) *error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return false;
    }
    if (!Prepare(error)) return false;
    // Covers the whole of DrawFrame(), so cameras and overlay providers see the picture's size and
    // the former size returns afterwards.
    ScopedScreenSize screen(width, height);
    // No copy at the end: the picture stays in the renderer's targets, where ReadPixels() fetches
    // it.
    DrawFrame(engine, width, height, kNoTarget);
    return true;
}

// Reads the frame drawn last, at that frame's size. It fails before the first frame, when no
// target exists yet.
bool Renderer::ReadPixels(Image& out) {
    if (!gpu_ || gpu_->targetW <= 0) return false;
    Gpu& g = *gpu_;
    out = Image(g.targetW, g.targetH);
    // A multisampled framebuffer cannot be read directly, so the resolved copy is used when there
    // is one.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.samples > 1 ? g.resolveFbo : g.sceneFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> raw(out.rgba.size());
    glReadPixels(0, 0, g.targetW, g.targetH, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows start at the bottom; pictures start at the top.
    const std::size_t row = static_cast<std::size_t>(g.targetW) * 4;
    for (int y = 0; y < g.targetH; ++y)
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * row], &raw[static_cast<std::size_t>(g.targetH - 1 - y) * row], row);
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;  // the picture is opaque
    // Marks the pixels as changed for whoever caches them by version, as the overlay's texture
    // upload does.
    ++out.version;
    return true;
}

namespace {

// Keeps the instance attribute pointers of a mesh's vertex array on a range of the
// instance buffer (GLES 3.0 has no base-instance draws).
void PointInstances(GLuint instanceVbo, std::size_t firstInstance) {
    // Each pointer call records the buffer bound at that moment, so this comes first, and the
    // mesh's vertex array must already be bound by the caller.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Shifting the start replaces a base instance: firstInstance 3 begins at byte 288. Attributes
    // 3 to 6 take the four model columns, 16 bytes apart, 7 the colour and 8 the emissive part.
    const std::size_t base = firstInstance * sizeof(InstanceData);
    for (int k = 0; k < 4; ++k)
        glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + 16 * k));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + 64));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + 80));
}

void FillInstance(InstanceData& d, const Mat4& model, const Color& color, const Color& emissive, bool receive) {
    // Copies the 16 floats in one go, which works because glm keeps the columns one after another
    // in memory.
    std::memcpy(d.model, &model[0][0], sizeof d.model);
    d.color[0] = color.r;
    d.color[1] = color.g;
    d.color[2] = color.b;
    d.color[3] = color.a;
    d.emissive[0] = emissive.r;
    d.emissive[1] = emissive.g;
    d.emissive[2] = emissive.b;
    d.emissive[3] = receive ? 1.f : 0.f;
}

}  // namespace

// Renders a complete frame. It needs gpu_ from Prepare(), a current context and a size above zero.
// The picture goes to targetFramebuffer at the end, or stays in the renderer's targets for
// kNoTarget. The passes share the instance buffer and the GL state, so each one sets the state it
// depends on.
void Renderer::DrawFrame(Engine& engine, int width, int height, unsigned targetFramebuffer) {
    Gpu& g = *gpu_;
    ++g.frame;
    stats_ = RenderStats{};
    stats_.width = width;
    stats_.height = height;

    // -- render targets (multisampled scene, resolved copy) --
    const int samples = std::clamp(requestedSamples_, 1, g.maxSamples);
    // The targets are kept from frame to frame and remade only when the size or the sample count
    // changed; the missing framebuffer covers the very first frame.
    if (g.targetW != width || g.targetH != height || g.samples != samples || !g.sceneFbo) {
        for (GLuint f : {g.sceneFbo, g.resolveFbo})
            if (f) glDeleteFramebuffers(1, &f);
        for (GLuint rb : {g.sceneColor, g.sceneDepth, g.resolveColor})
            if (rb) glDeleteRenderbuffers(1, &rb);
        g.sceneFbo = g.resolveFbo = g.sceneColor = g.sceneDepth = g.resolveColor = 0;
        glGenFramebuffers(1, &g.sceneFbo);
        glGenRenderbuffers(1, &g.sceneColor);
        glGenRenderbuffers(1, &g.sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.sceneColor);
        if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        // Depth gets the same sample count as colour, since a framebuffer with mixed counts is
        // incomplete.
        glBindRenderbuffer(GL_RENDERBUFFER, g.sceneDepth);
        if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.sceneDepth);
        // Without multisampling the scene's own target can be read and copied directly, so the
        // resolve objects stay 0.
        if (samples > 1) {
            glGenFramebuffers(1, &g.resolveFbo);
            glGenRenderbuffers(1, &g.resolveColor);
            glBindRenderbuffer(GL_RENDERBUFFER, g.resolveColor);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, g.resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.resolveColor);
        }
        g.targetW = width;
        g.targetH = height;
        g.samples = samples;
    }

    // -- what there is to draw --
    const SceneLighting& look = SceneLighting::Active(engine);
    Light* sun = Light::Sun(engine);
    const std::vector<Camera*> cameras = Camera::AllCameras(engine);
    stats_.cameras = static_cast<int>(cameras.size());

    g.objects.clear();
    // Round shapes seen from afar are drawn with fewer facets (at the qualities that allow it).
    Camera* lodCamera = Camera::Main(engine);
    // Falls back on the first camera if none is the main one. The choice between fine and coarse
    // meshes is made once for the frame, so further cameras see what suits this one.
    if (!lodCamera && !cameras.empty()) lodCamera = cameras.front();
    const bool coarseFar = coarseDistance_ > 0 && lodCamera;
    const Vec3 lodEye = coarseFar ? lodCamera->transform().position() : Vec3(0);
    // The GPU slot of a mesh, made on first sight.
    auto slotOf = [&](const std::shared_ptr<const Mesh>& source) {
        // Returns an index because making a slot can reallocate `meshes`; a reference to a slot
        // must not be held across a call.
        const Mesh& mesh = *source;
        int slot;
        if (auto it = g.meshSlotById.find(mesh.Id()); it != g.meshSlotById.end()) {
            slot = it->second;
        } else {
            if (!g.freeMeshSlots.empty()) {
                slot = g.freeMeshSlots.back();
                g.freeMeshSlots.pop_back();
            } else {
                slot = static_cast<int>(g.meshes.size());
                g.meshes.emplace_back();
            }
            Gpu::MeshSlot& m = g.meshes[static_cast<std::size_t>(slot)];
            m.id = mesh.Id();
            m.source = source;
            m.indexCount = static_cast<GLsizei>(mesh.indices.size());
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                         mesh.vertices.data(), GL_STATIC_DRAW);
            auto describeVertices = [&](GLuint vao, GLuint ibo, const std::vector<std::uint32_t>& indices) {
                glBindVertexArray(vao);
                // Called for both index orders, which share the one vertex buffer, so cutting a
                // mesh into pieces costs a second index list but no second copy of the vertices.
                glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
                constexpr GLsizei stride = sizeof(MeshVertex);
                glEnableVertexAttribArray(0);
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
                glEnableVertexAttribArray(1);
                glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
                glEnableVertexAttribArray(2);
                glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
                for (int a = 3; a <= 8; ++a) {
                    glEnableVertexAttribArray(static_cast<GLuint>(a));
                    // Advances these attributes once per instance instead of once per vertex.
                    // Their pointers are left open here; PointInstances() sets them before each
                    // draw.
                    glVertexAttribDivisor(static_cast<GLuint>(a), 1);
                }
                // The binding is stored in the vertex array that is bound now, which is why the
                // array is unbound only afterwards.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                             indices.data(), GL_STATIC_DRAW);
                glBindVertexArray(0);
            };
            describeVertices(m.vao, m.ibo, mesh.indices);
            if (mesh.boundsRadius >= kChunkedMeshRadius) {
                // The sorting works on a copy: the whole mesh is still drawn with its own index
                // order through `vao`.
                std::vector<std::uint32_t> sorted = mesh.indices;
                m.chunks = CutIntoChunks(mesh.vertices, sorted);
                if (m.chunks.size() > 1) {
                    glGenVertexArrays(1, &m.chunkVao);
                    glGenBuffers(1, &m.chunkIbo);
                    describeVertices(m.chunkVao, m.chunkIbo, sorted);
                } else {
                    // A single piece would save nothing, and an empty list tells the gathering
                    // loop to draw the mesh whole.
                    m.chunks.clear();
                }
            }
            g.meshSlotById[mesh.Id()] = slot;
        }
        return slot;
    };
    for (MeshDrawer* mr : LiveSet<MeshDrawer>::Items()) {
        // The live list can hold drawers of other engines as well, and some that are not running.
        if (&mr->GetEngine() != &engine || !mr->IsRunning()) continue;
        // A copy, because the mesh may be swapped for a coarse one below and the drawer's cached
        // answer must stay as it is.
        MeshRef ref = mr->Resolved();
        if (!ref) continue;
        if (coarseFar && !mr->CustomMesh()) {
            // Measured from the object's origin, not its bounds, and squared to spare the root.
            // Only the mesh is swapped: the scale still comes from MeshToWorld(), so the coarse
            // shape has to share the full one's base size.
            const Vec3 d = mr->transform().position() - lodEye;
            if (glm::dot(d, d) > coarseDistance_ * coarseDistance_)
                if (MeshRef coarse = MeshLibrary::GetCoarse(mr->mesh, mr->size)) ref.mesh = coarse.mesh;
        }
        const Mesh& mesh = *ref.mesh;
        if (mesh.indices.empty()) continue;
        const int slot = slotOf(ref.mesh);
        Gpu::FrameObject o;
        // The same mesh casts the shadow unless the rough shadows below choose a simpler one.
        o.slot = o.shadowSlot = slot;
        if (roughShadows_ && !mr->CustomMesh()) {
            if (mr->mesh == "roundedBox") {
                // A plain box of the same extent: the rounding is finer than a shadow texel.
                auto& box = g.plainBoxes[mesh.Id()];
                // Built once for each rounded mesh and owned by the map, since a mesh slot holds
                // only a weak pointer and would otherwise lose the box after this frame.
                if (!box) {
                    auto b = MeshLibrary::Box(mesh.boundsMax - mesh.boundsMin);
                    // Moves the box to the middle of the rounded mesh's bounds, so it fills the
                    // same space under the same model matrix. Its own bounds are out of date after
                    // that and are worked out again.
                    for (MeshVertex& v : b->vertices) v.position += (mesh.boundsMin + mesh.boundsMax) * 0.5f;
                    b->RecomputeBounds();
                    box = std::move(b);
                }
                o.shadowSlot = slotOf(box);
            } else if (MeshRef coarse = MeshLibrary::GetCoarse(mr->mesh, mr->size); coarse && !coarse.mesh->indices.empty()) {
                o.shadowSlot = slotOf(coarse.mesh);
            }
        }
        o.model = mr->MeshToWorld();
        o.center = Vec3(o.model * Vec4(mesh.boundsCenter, 1));
        // The longest axis of the model matrix, so the bounding sphere still holds the mesh when
        // the axes are scaled unevenly: scales of 1, 3 and 2 give 3.
        const float scale = std::sqrt(std::max({glm::dot(Vec3(o.model[0]), Vec3(o.model[0])),
                                                glm::dot(Vec3(o.model[1]), Vec3(o.model[1])),
                                                glm::dot(Vec3(o.model[2]), Vec3(o.model[2]))}));
        o.radius = mesh.boundsRadius * scale;
        o.scale = scale;
        // Pieces pay off only where something is left out by distance. A see-through mesh stays
        // whole, because it has to be sorted against the others as one; the threshold matches
        // `transparent` below, so no object is both.
        o.chunked = propDistance_ > 0 && !mr->keepWhole && !g.meshes[static_cast<std::size_t>(slot)].chunks.empty() &&
                    mr->color.a >= 0.999f;
        o.color = mr->color;
        o.emissive = mr->emissive;
        o.layer = mr->entity().layer;
        o.castShadows = mr->castShadows;
        o.receiveShadows = mr->receiveShadows;
        o.transparent = mr->color.a < 0.999f;
        // A mesh drawn in pieces is left out of this, as each piece carries its own small-props
        // flag.
        o.smallProp = propDistance_ > 0 && !o.chunked && o.radius < kSmallPropRadius;
        o.fineDetail = propDistance_ > 0 && mr->fineDetail;
        // Worked out only for small props, since the walk up the parents is wasted on the rest.
        // The anchor belongs to the object, so each camera can measure its own distance to it.
        if (o.smallProp) o.anchor = PropAnchor(mr->entity(), o.center);
        g.objects.push_back(o);
    }
    // From here on no slot is made in this frame, so a slot number is a valid bucket index in the
    // passes below.
    if (g.buckets.size() < g.meshes.size()) g.buckets.resize(g.meshes.size());

    // Meshes built in code go away with their last renderer; free their GPU copies now and then.
    if (g.frame % 240 == 0) {
        for (std::size_t i = 0; i < g.meshes.size(); ++i) {
            Gpu::MeshSlot& m = g.meshes[i];
            // Skips slots already free and those whose mesh is still owned by someone.
            if (!m.vao || !m.source.expired()) continue;
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
            if (m.chunkVao) glDeleteVertexArrays(1, &m.chunkVao);
            if (m.chunkIbo) glDeleteBuffers(1, &m.chunkIbo);
            g.meshSlotById.erase(m.id);
            // Cleared to the free state, with a zero `vao`, before its number is offered for
            // reuse.
            m = Gpu::MeshSlot{};
            g.freeMeshSlots.push_back(static_cast<int>(i));
        }
    }

    // Draws a run of instances of one mesh in a single call. The instance data must have been
    // uploaded before; `first` counts instances, not bytes.
    auto drawBucket = [&](int slot, std::size_t first, std::size_t count, int& counter) {
        const Gpu::MeshSlot& m = g.meshes[static_cast<std::size_t>(slot)];
        glBindVertexArray(m.vao);
        PointInstances(g.instanceVbo, first);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
        ++counter;
        ++stats_.drawCalls;
        // A mesh of 36 indices drawn five times counts as 60 triangles.
        stats_.triangles += static_cast<std::int64_t>(m.indexCount / 3) * static_cast<std::int64_t>(count);
    };
    // Gathers the buckets into one upload; returns (slot, first, count) per used bucket.
    struct Range {
        int slot;
        std::size_t first, count;
    };
    auto flushBuckets = [&](std::vector<Range>& ranges) {
        // Starts the pass's upload afresh, so it has to run before see-through instances or pieces
        // are appended. With three instances in slot 2 and four in slot 5 the ranges are (2, 0, 3)
        // and (5, 3, 4). The buckets are emptied but keep their memory for the next pass.
        ranges.clear();
        g.upload.clear();
        std::sort(g.usedBuckets.begin(), g.usedBuckets.end());
        for (int slot : g.usedBuckets) {
            auto& b = g.buckets[static_cast<std::size_t>(slot)];
            ranges.push_back({slot, g.upload.size(), b.size()});
            g.upload.insert(g.upload.end(), b.begin(), b.end());
            b.clear();
        }
        g.usedBuckets.clear();
    };
    auto addToBucket = [&](int slot, const InstanceData& d) {
        auto& b = g.buckets[static_cast<std::size_t>(slot)];
        // An empty bucket means the slot is not listed yet; checking before the push keeps it from
        // being listed twice.
        if (b.empty()) g.usedBuckets.push_back(slot);
        b.push_back(d);
    };
    auto uploadInstances = [&]() {
        // Replaces the whole buffer for each pass, so the driver need not wait for draws that
        // still read the old contents. Room for one instance is kept even when there is nothing to
        // upload.
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(g.upload.size(), 1) * sizeof(InstanceData)),
                     g.upload.empty() ? nullptr : g.upload.data(), GL_STREAM_DRAW);
    };
    std::vector<Range> ranges;

    // The pieces of chunked meshes to draw in a pass, each with its instance in the upload.
    struct ChunkDraw {
        int slot;
        std::size_t chunk;
        InstanceData instance;
    };
    std::vector<ChunkDraw> chunkDraws;
    // Appends the pieces' instances to the upload (after the buckets); returns where they start.
    auto stageChunks = [&]() {
        // The start is needed because the pieces share the upload with whatever was gathered
        // before them.
        const std::size_t base = g.upload.size();
        for (const ChunkDraw& cd : chunkDraws) g.upload.push_back(cd.instance);
        return base;
    };
    auto drawChunks = [&](std::size_t base, int& counter) {
        // Goes through the list in the order stageChunks() appended it, so piece i finds its
        // instance at base + i. The list must not change between the two calls.
        for (std::size_t i = 0; i < chunkDraws.size(); ++i) {
            const Gpu::MeshSlot& m = g.meshes[static_cast<std::size_t>(chunkDraws[i].slot)];
            const MeshChunk& ch = m.chunks[chunkDraws[i].chunk];
            glBindVertexArray(m.chunkVao);
            PointInstances(g.instanceVbo, base + i);
            // One call and one instance for each piece. The start is given in bytes: a first index
            // of 300 is byte 1200.
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(ch.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(ch.firstIndex) * sizeof(std::uint32_t)), 1);
            ++counter;
            ++stats_.drawCalls;
            stats_.triangles += static_cast<std::int64_t>(ch.indexCount / 3);
        }
        // Left empty for the next pass, which fills the same list.
        chunkDraws.clear();
    };

    // -- the sun's shadow map, fitted around the first camera's near view --
    Camera* shadowCamera = Camera::Main(engine);
    if (!shadowCamera && !cameras.empty()) shadowCamera = cameras.front();
    // A sun of no strength or intensity, or a frame without a camera, skips the pass; the scene
    // shader is then told through uShadowOn and the matrix stays the identity.
    const bool shadowsOn = sun && sun->shadows && sun->shadowStrength > 0 && sun->intensity > 0 && shadowCamera;
    Mat4 lightViewProj(1.f);
    float shadowTexelWorld = 0, shadowDistance = 0;
    if (shadowsOn) {
        // Remade only when the size setting changed or there is no map yet. The framebuffer object
        // is kept and just gets the new texture attached.
        if (g.shadowSize != shadowMapSize_ || !g.shadowTex) {
            if (g.shadowTex) glDeleteTextures(1, &g.shadowTex);
            if (!g.shadowFbo) glGenFramebuffers(1, &g.shadowFbo);
            glGenTextures(1, &g.shadowTex);
            glBindTexture(GL_TEXTURE_2D, g.shadowTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize_, shadowMapSize_, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Makes a texture lookup return the result of a depth comparison instead of the depth.
            // Combined with linear filtering, neighbouring results are blended, which softens the
            // shadow's edge.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
            const GLenum none = GL_NONE;
            // The framebuffer has no colour attachment, so drawing to and reading from colour are
            // both switched off.
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
            g.shadowSize = shadowMapSize_;
        }
        // The covered slice of the view: its corners keep their shape as the camera turns,
        // so a sphere around them has a fixed size and the shadows do not swim.
        const Camera& cam = *shadowCamera;
        const Transform& ct = cam.transform();
        const Quat cq = ct.rotation();
        const Vec3 cpos = ct.position(), fwd = cq * kForward, right = cq * kRight, up = cq * kUp;
        // A near plane of zero or below would collapse or flip the slice, hence the floor.
        const float nearD = std::max(cam.nearClipPlane, 0.01f);
        float reach = std::min(sun->shadowDistance, cam.farClipPlane);
        if (shadowReach_ > 0) reach = std::min(reach, shadowReach_);  // a smaller map covers less ground
        // Ends at least one unit past the near plane, so the slice never loses its depth.
        shadowDistance = std::max(reach, nearD + 1.f);
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        Vec3 corners[8];
        int ci = 0;
        // Four corners on the near side, then four at the shadow distance. In perspective the
        // half-height grows with distance: a 60 degree view is about 57.7 high from its middle at
        // 100. An orthographic one stays the same.
        for (float d : {nearD, shadowDistance}) {
            const float hh = cam.orthographic ? cam.orthographicSize
                                              : std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.f, 179.f)) * 0.5f) * d;
            const float hw = hh * aspect;
            for (float sx : {-1.f, 1.f})
                for (float sy : {-1.f, 1.f}) corners[ci++] = cpos + fwd * d + right * (sx * hw) + up * (sy * hh);
        }
        Vec3 center(0);
        for (const Vec3& c : corners) center += c / 8.f;
        float radius = 0;
        for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - center));
        // Rounded up to a quarter unit, 61.13 becoming 61.25, so tiny rounding differences as the
        // camera moves do not alter the size of a texel.
        radius = std::ceil(radius * 4.f) / 4.f;
        const Vec3 dir = sun->Direction();
        // A light shining almost straight down is nearly parallel to the Y axis, and lookAt cannot
        // build its axes from two parallel vectors; Z takes over as the up direction.
        const Vec3 lightUp = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        const Mat4 lightRotation = glm::lookAt(Vec3(0), dir, lightUp);
        // Move the fitted volume in whole texels only.
        const float texel = 2 * radius / static_cast<float>(g.shadowSize);
        // Into the light's axes, where the map's rows and columns run along x and y.
        Vec3 ls = Vec3(lightRotation * Vec4(center, 1));
        // With radius 64 and a map of 1024 a texel is 0.125 wide, so 10.3 becomes 10.25. Without
        // this, shadow edges would shimmer as the camera moves.
        ls.x = std::floor(ls.x / texel) * texel;
        ls.y = std::floor(ls.y / texel) * texel;
        center = Vec3(glm::inverse(lightRotation) * Vec4(ls, 1));
        constexpr float kBehind = 150;  // tall casters outside the view still throw shadows into it
        // The light's eye stands radius + kBehind before the centre, so this range ends exactly
        // one radius behind it.
        const float depthRange = 2 * radius + kBehind;
        const Mat4 lightView = glm::lookAt(center - dir * (radius + kBehind), center, lightUp);
        lightViewProj = glm::ortho(-radius, radius, -radius, radius, 0.f, depthRange) * lightView;
        shadowTexelWorld = texel;

        const Vec3 shadowEye = ct.position();
        // At the Low quality this is the smaller of 70 and 40 + 5, so 45. With no prop distance
        // the result is 0, which PropTooFar() reads as no limit.
        const float propShadowDistance =
            shadowReach_ > 0 ? std::min(propDistance_, shadowReach_ + kSmallPropShadowMargin) : propDistance_;
        // Shadows show only on what the camera sees within the shadow distance: a caster
        // counts when the path of its shadow (its bounding sphere swept along the sunlight
        // down past the lowest corner of that slice) enters the slice. The light's box
        // around the slice is much wider than the slice, so this leaves out most of what
        // stands beside the view or behind the camera.
        const float viewWide = static_cast<float>(width) / static_cast<float>(height);
        std::array<Vec4, 6> reachPlanes = FrustumPlanes(cam.ProjectionMatrix(viewWide) * cam.ViewMatrix());
        // Replaces the camera's far plane by one at the shadow distance: its value is that
        // distance minus the depth along the view direction, so it is positive up to there.
        reachPlanes[5] = Vec4(-fwd, glm::dot(fwd, cpos) + shadowDistance);
        float lowest = corners[0].y;
        for (const Vec3& c : corners) lowest = std::min(lowest, c.y);
        // For light that is nearly level or points upwards the sweep below would divide by almost
        // zero or run the wrong way, so each caster is then let through.
        const bool sweepTest = dir.y < -0.05f;
        auto castsIntoView = [&](const Vec3& c, float r) {
            if (!sweepTest) return true;
            // Slides the sphere along the light until its top reaches the lowest corner. At height
            // 10 with radius 2, lowest 0 and dir.y of -0.5, it travels 24 and ends at height -2. A
            // caster is refused only if start and end are both behind the same plane, as then the
            // path between them is too.
            const Vec3 end = c + dir * (std::max(c.y + r - lowest, 0.f) / -dir.y);
            for (const Vec4& p : reachPlanes)
                if (glm::dot(Vec3(p), c) + p.w < -r && glm::dot(Vec3(p), end) + p.w < -r) return false;
            return true;
        };
        for (const Gpu::FrameObject& o : g.objects) {
            // See-through objects throw no shadow, and in a rough map fine detail is left out too.
            if (!o.castShadows || o.transparent || (o.fineDetail && roughShadows_)) continue;
            if (PropTooFar(o.smallProp, o.anchor, shadowEye, propShadowDistance)) continue;
            if (DetailTooFar(o.fineDetail, o.center, o.radius, shadowEye, propDistance_)) continue;
            // The light looks along its negative z axis, so -v.z is the distance in front of it.
            const Vec3 v = Vec3(lightView * Vec4(o.center, 1));
            // The sphere must touch the square the map covers, then its depth range.
            if (std::abs(v.x) > radius + o.radius || std::abs(v.y) > radius + o.radius) continue;
            if (-v.z < -o.radius || -v.z > depthRange + o.radius) continue;
            if (!castsIntoView(o.center, o.radius)) continue;
            InstanceData d;
            FillInstance(d, o.model, o.color, o.emissive, false);
            if (o.chunked) {
                // Only the pieces in the light's reach, and small props near the camera.
                const auto& chunks = g.meshes[static_cast<std::size_t>(o.slot)].chunks;
                for (std::size_t k = 0; k < chunks.size(); ++k) {
                    const Vec3 at = Vec3(o.model * Vec4(chunks[k].center, 1));
                    const float r = chunks[k].radius * o.scale;
                    const Vec3 cv = Vec3(lightView * Vec4(at, 1));
                    if (std::abs(cv.x) > radius + r || std::abs(cv.y) > radius + r) continue;
                    if (-cv.z < -r || -cv.z > depthRange + r) continue;
                    if (!castsIntoView(at, r)) continue;
                    if (PropTooFar(chunks[k].smallProps, at, shadowEye, propDistance_)) continue;
                    if (DetailTooFar(o.fineDetail, at, r, shadowEye, propDistance_)) continue;
                    // The pieces share the object's instance, as they are parts of one mesh under
                    // one model matrix. They come from the full mesh's slot, since a piece's index
                    // range fits only that mesh.
                    chunkDraws.push_back({o.slot, k, d});
                }
                continue;
            }
            // Not the visible mesh's slot: at the rougher quality this is a plain box or a coarse
            // shape.
            addToBucket(o.shadowSlot, d);
        }
        // The order is fixed: the buckets reset the upload, the pieces are added behind them, and
        // one upload then serves both kinds of draw.
        flushBuckets(ranges);
        const std::size_t shadowChunkBase = stageChunks();
        uploadInstances();
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, g.shadowSize, g.shadowSize);
        // Clearing depth obeys the write mask, so writing has to be on before the clear.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        // Both sides of a face cast, so open or single-sided shapes throw a shadow from whichever
        // side the sun hits.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light, more so on steep faces, which
        // keeps lit surfaces from shadowing themselves in stripes.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(g.shadowProgram);
        glUniformMatrix4fv(g.shadowLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
        // The draw helpers add to the frame's total, so the shadow share is taken as a difference.
        const std::int64_t trianglesBefore = stats_.triangles;
        for (const Range& r : ranges) drawBucket(r.slot, r.first, r.count, stats_.shadowDrawCalls);
        drawChunks(shadowChunkBase, stats_.shadowDrawCalls);
        stats_.shadowTriangles = stats_.triangles - trianglesBefore;
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // -- cameras --
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    // Goes back from the shadow map's square to the picture's size.
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Without a camera nothing else would clear the target, and the frame before would show
    // through.
    if (cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const Vec3 sunDir = sun ? sun->Direction() : Vec3(0, -1, 0);
    // With no sun the light is black, while ambient light and fog still apply.
    const Vec3 sunColor = sun ? ToLinear(sun->color) * std::max(sun->intensity, 0.f) : Vec3(0);
    // Start, end, and a switch that is 1 with fog on.
    const Vec3 fogParams(look.fogStart, look.fogEnd, look.fog ? 1.f : 0.f);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);

    // The cameras share one target and are drawn in list order, so what a later one sees lies over
    // the earlier pictures, as far as its clear flags keep them.
    for (Camera* cam : cameras) {
        const Mat4 view = cam->ViewMatrix();
        const Mat4 proj = cam->ProjectionMatrix(aspect);
        const Mat4 viewProj = proj * view;
        const auto planes = FrustumPlanes(viewProj);
        const Vec3 camPos = cam->transform().position();
        const Vec3 camFwd = cam->transform().rotation() * kForward;

        switch (cam->clearFlags) {
            case CameraClear::Sky:
                // The colour is cleared to the horizon's shade first; the sky itself is drawn
                // after the opaque meshes, so no sky is shaded where they cover it.
                glClearColor(look.skyHorizonColor.r, look.skyHorizonColor.g, look.skyHorizonColor.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::SolidColor:
                glClearColor(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            // Keeps the picture of the cameras before and lets this one draw in front of it.
            case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClear::Nothing: break;
        }

        // Cull, and sort the opaque into per-mesh buckets.
        struct Transparent {
            float depth;
            const Gpu::FrameObject* object;
        };
        std::vector<Transparent> transparent;
        for (const Gpu::FrameObject& o : g.objects) {
            // Masking with 31 keeps the shift within an int's bits, so layer 33 shares bit 1.
            // Objects hidden by the mask are not counted as culled.
            if (!(cam->cullingMask & (1 << (o.layer & 31)))) continue;
            if (!SphereInside(planes, o.center, o.radius) || PropTooFar(o.smallProp, o.anchor, camPos, propDistance_) ||
                DetailTooFar(o.fineDetail, o.center, o.radius, camPos, propDistance_)) {
                ++stats_.culledRenderers;
                continue;
            }
            if (o.chunked) {
                InstanceData d;
                // One instance filled once and copied for each visible piece.
                FillInstance(d, o.model, o.color, o.emissive, o.receiveShadows);
                const auto& chunks = g.meshes[static_cast<std::size_t>(o.slot)].chunks;
                bool any = false;
                for (std::size_t k = 0; k < chunks.size(); ++k) {
                    const Vec3 at = Vec3(o.model * Vec4(chunks[k].center, 1));
                    const float r = chunks[k].radius * o.scale;
                    if (!SphereInside(planes, at, r)) continue;
                    if (PropTooFar(chunks[k].smallProps, at, camPos, propDistance_)) continue;
                    if (DetailTooFar(o.fineDetail, at, r, camPos, propDistance_)) continue;
                    chunkDraws.push_back({o.slot, k, d});
                    any = true;
                }
                // The object counts once, as visible if at least one of its pieces is drawn.
                ++(any ? stats_.visibleRenderers : stats_.culledRenderers);
                continue;
            }
            ++stats_.visibleRenderers;
            if (o.transparent) {
                // Depth along the view direction rather than distance from the camera. The pointer
                // holds because g.objects does not change any more in this frame.
                transparent.push_back({glm::dot(o.center - camPos, camFwd), &o});
                continue;
            }
            InstanceData d;
            FillInstance(d, o.model, o.color, o.emissive, o.receiveShadows);
            addToBucket(o.slot, d);
        }
        flushBuckets(ranges);
        // Farthest first, so that nearer surfaces blend over what lies behind them.
        std::sort(transparent.begin(), transparent.end(), [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
        // The see-through instances follow the buckets in the upload in sorted order, and the
        // pieces come after those. Each start is noted before its group is appended.
        const std::size_t transparentBase = g.upload.size();
        for (const Transparent& t : transparent) {
            InstanceData d;
            FillInstance(d, t.object->model, t.object->color, t.object->emissive, t.object->receiveShadows);
            g.upload.push_back(d);
        }
        const std::size_t sceneChunkBase = stageChunks();
        uploadInstances();

        const GLuint sceneProgram = cheapShading_ ? g.cheapSceneProgram : g.sceneProgram;
        glUseProgram(sceneProgram);
        const auto& su = cheapShading_ ? g.cheapScene : g.scene;
        glUniformMatrix4fv(su.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniformMatrix4fv(su.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
        glUniform3fv(su.sunDir, 1, &sunDir.x);
        // The bias is given in texels; multiplied by a texel's world size it fits whatever ground
        // the map covers.
        glUniform1f(su.normalOffset, shadowTexelWorld * (sun ? sun->shadowNormalBias : 0.f));
        // The sampler reads texture unit 1, where the map is bound below; unit 0 stays free for
        // the particle atlas and overlay images.
        glUniform1i(su.shadowMap, 1);
        glUniform1f(su.shadowOn, shadowsOn ? 1.f : 0.f);
        glUniform1f(su.shadowStrength, sun ? std::clamp(sun->shadowStrength, 0.f, 1.f) : 0.f);
        glUniform1f(su.shadowBias, sun ? sun->shadowBias : 0.f);
        // Guards the division for a renderer that has not made a shadow map yet.
        glUniform2f(su.shadowTexel, g.shadowSize > 0 ? 1.f / static_cast<float>(g.shadowSize) : 0.f,
                    g.shadowSize > 0 ? 1.f / static_cast<float>(g.shadowSize) : 0.f);
        glUniform1f(su.shadowDistance, shadowDistance);
        glUniform3fv(su.sunColor, 1, &sunColor.x);
        const Vec3 ambSky = ToLinear(look.ambientColor), ambGround = ToLinear(look.ambientGroundColor),
                   fogLinear = ToLinear(look.fogColor);
        glUniform3fv(su.ambientSky, 1, &ambSky.x);
        glUniform3fv(su.ambientGround, 1, &ambGround.x);
        glUniform3fv(su.fogColor, 1, &fogLinear.x);
        glUniform3fv(su.fog, 1, &fogParams.x);
        glUniform3fv(su.cameraPos, 1, &camPos.x);
        glActiveTexture(GL_TEXTURE1);
        // Nothing is bound when shadows are off, so a map left from an earlier frame is not kept
        // in use.
        glBindTexture(GL_TEXTURE_2D, shadowsOn ? g.shadowTex : 0);
        glActiveTexture(GL_TEXTURE0);
        // The view mirrors Z, which turns outward faces clockwise on screen.
        glEnable(GL_DEPTH_TEST);
        // The state is set in full for each camera, because the sky, particles and shadow pass
        // before it leave other values behind.
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        for (const Range& r : ranges) drawBucket(r.slot, r.first, r.count, stats_.sceneDrawCalls);
        drawChunks(sceneChunkBase, stats_.sceneDrawCalls);

        // The sky fills what the scene left empty.
        if (cam->clearFlags == CameraClear::Sky) {
            // Drawn after the opaque meshes, so the depth test spares the sky's shading wherever
            // something stands in front.
            glUseProgram(cheapShading_ ? g.cheapSkyProgram : g.skyProgram);
            const auto& ku = cheapShading_ ? g.cheapSky : g.sky;
            const Mat4 inv = glm::inverse(viewProj);
            glUniformMatrix4fv(ku.invViewProj, 1, GL_FALSE, &inv[0][0]);
            glUniform3fv(ku.cameraPos, 1, &camPos.x);
            glUniform3fv(ku.cameraForward, 1, &camFwd.x);
            glUniform1f(ku.orthographic, cam->orthographic ? 1.f : 0.f);
            const Vec3 top = Rgb(look.skyTopColor), horizon = Rgb(look.skyHorizonColor), bottom = Rgb(look.skyBottomColor);
            glUniform3fv(ku.top, 1, &top.x);
            glUniform3fv(ku.horizon, 1, &horizon.x);
            glUniform3fv(ku.bottom, 1, &bottom.x);
            glUniform3fv(ku.sunDir, 1, &sunDir.x);
            // The intensity is capped at 1.5 for the sky only; the scene's light takes it
            // uncapped.
            const Vec3 sunSky = sun ? Rgb(sun->color) * std::min(std::max(sun->intensity, 0.f), 1.5f) : Vec3(0);
            glUniform3fv(ku.sunColor, 1, &sunSky.x);
            glUniform1f(ku.sunSize, sun ? std::max(look.sunDiscSize, 0.f) : 0.f);
            // Cleared depth is the farthest value, so a sky drawn at exactly that depth passes
            // only with "less or equal". Not writing depth leaves the buffer as the meshes made
            // it.
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            // Three vertices without attributes; the shader has to make their positions itself.
            glBindVertexArray(g.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
            ++stats_.triangles;
            glDepthFunc(GL_LESS);
            // The next camera's depth clear only works with depth writes on again.
            glDepthMask(GL_TRUE);
        }

        // See-through meshes, far to near.
        if (!transparent.empty()) {
            // The sky pass changed the program. The uniforms set before are still in place, as
            // they belong to the program.
            glUseProgram(sceneProgram);
            glEnable(GL_BLEND);
            // Colour blends by alpha, while the target's alpha builds up as coverage instead of
            // being multiplied twice.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // The surfaces are still hidden by opaque ones in front, but do not hide each other.
            // Each gets a draw of its own to keep the sorted order across different meshes.
            glDepthMask(GL_FALSE);
            glEnable(GL_CULL_FACE);
            for (std::size_t i = 0; i < transparent.size(); ++i)
                drawBucket(transparent[i].object->slot, transparentBase + i, 1, stats_.sceneDrawCalls);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }

        // Particles, far to near, premultiplied.
        g.sortedParticles.clear();
        g.particleSettings.clear();
        g.particleSettings.reserve(LiveSet<ParticleEffect>::Items().size());  // pointers into it stay put
        for (ParticleEffect* fx : LiveSet<ParticleEffect>::Items()) {
            // The particle list belongs to the effect and is only read here; simulation happens in
            // the effect's own step.
            if (&fx->GetEngine() != &engine || !fx->IsRunning() || fx->Particles().empty()) continue;
            if (!(cam->cullingMask & (1 << (fx->entity().layer & 31)))) continue;
            // Merged once for each effect and camera, and shared by its particles through the
            // pointer.
            g.particleSettings.push_back(fx->Settings());
            const ParticleSettings* settings = &g.particleSettings.back();
            for (const Particle& p : fx->Particles()) {
                // The larger of the two sizes as a radius: a square quad's corners lie at about
                // 0.71 of its width, so the sphere holds it at each age.
                const float size = std::max(p.size0, p.size1);
                if (!SphereInside(planes, p.position, size)) continue;
                g.sortedParticles.push_back({glm::dot(p.position - camPos, camFwd), settings, &p});
            }
        }
        if (!g.sortedParticles.empty()) {
            // Particles of different effects are sorted together, so overlapping smoke and fire
            // blend correctly and still go out in one draw.
            std::sort(g.sortedParticles.begin(), g.sortedParticles.end(),
                      [](const Gpu::SortedParticle& a, const Gpu::SortedParticle& b) { return a.depth > b.depth; });
            const Quat cr = cam->transform().rotation();
            const Vec3 camRight = cr * kRight, camUp = cr * kUp;
            g.particleVertices.clear();
            for (const auto& sp : g.sortedParticles) {
                const Particle& p = *sp.particle;
                const ParticleSettings& fx = *sp.settings;
                const float f = p.lifetime > 0 ? p.age / p.lifetime : 1.f;
                const float size = p.size0 + (p.size1 - p.size0) * f;
                const Color c = fx.ColorAt(f);
                Vec3 r, u;
                // The velocity without its part along the view, so a streak lies flat to the
                // camera.
                const Vec3 onScreen = p.velocity - camFwd * glm::dot(p.velocity, camFwd);
                const float speed = glm::length(onScreen);
                if (fx.stretch > 0 && speed > 1e-3f) {
                    const Vec3 along = onScreen / speed;
                    // Half the size plus a share of the speed: size 0.1, speed 4 and stretch 0.045
                    // give a half-length of 0.05 + 0.18 = 0.23. The width stays the particle's
                    // size.
                    u = along * (size * 0.5f + speed * fx.stretch);
                    r = glm::normalize(glm::cross(camFwd, along)) * (size * 0.5f);
                } else {
                    // Turns the camera's right and up axes by the particle's angle, so the quad
                    // faces the camera whatever its spin. Streaks take the other branch and ignore
                    // the spin, as do particles too slow to have a direction, which come here.
                    const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                    r = (camRight * cs + camUp * sn) * (size * 0.5f);
                    u = (camUp * cs - camRight * sn) * (size * 0.5f);
                }
                const int cell = std::clamp(static_cast<int>(fx.texture), 0, 3);
                // Spark is 2, so its cell starts at u = 0 and v = 0.5.
                const float u0 = static_cast<float>(cell % 2) * 0.5f, v0 = static_cast<float>(cell / 2) * 0.5f;
                const float add = fx.additive ? 1.f : 0.f;
                // Texture rows run from the top of the picture: v0 is the quad's top.
                const Vec3 pts[4] = {p.position - r + u, p.position + r + u, p.position + r - u, p.position - r - u};
                const float uvs[4][2] = {{u0, v0}, {u0 + 0.5f, v0}, {u0 + 0.5f, v0 + 0.5f}, {u0, v0 + 0.5f}};
                for (int k = 0; k < 4; ++k)
                    g.particleVertices.push_back(
                        {{pts[k].x, pts[k].y, pts[k].z}, {uvs[k][0], uvs[k][1], add}, {c.r, c.g, c.b, c.a}});
            }
            const std::size_t quads = g.sortedParticles.size();
            glBindVertexArray(g.particleVao);
            // The index pattern never changes, so it is rebuilt only to grow, at least to double
            // the size. Quad 1 uses vertices 4, 5, 6 and 4, 6, 7. The particle vertex array has to
            // be bound here, as it decides which index buffer gets filled.
            if (quads > g.particleQuadCapacity) {
                g.particleQuadCapacity = std::max<std::size_t>(quads, g.particleQuadCapacity * 2);
                std::vector<std::uint32_t> idx;
                idx.reserve(g.particleQuadCapacity * 6);
                for (std::uint32_t q = 0; q < g.particleQuadCapacity; ++q)
                    idx.insert(idx.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                             GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.particleVertices.size() * sizeof(Gpu::ParticleVertex)),
                         g.particleVertices.data(), GL_STREAM_DRAW);
            glUseProgram(g.particleProgram);
            glUniformMatrix4fv(g.particle.viewProj, 1, GL_FALSE, &viewProj[0][0]);
            glUniform3fv(g.particle.cameraPos, 1, &camPos.x);
            glUniform1i(g.particle.atlas, 0);
            const Vec3 fogRgb = Rgb(look.fogColor);
            glUniform3fv(g.particle.fogColor, 1, &fogRgb.x);
            glUniform3fv(g.particle.fog, 1, &fogParams.x);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g.atlasTex);
            glEnable(GL_BLEND);
            // The source is added in full and the background dimmed by the source's alpha. Output
            // with alpha 0 therefore adds light and output with alpha covers, which lets both
            // kinds share one sorted draw.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            // The quads are made to face the camera, so there is no back side to leave out.
            glDisable(GL_CULL_FACE);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
            ++stats_.particleDrawCalls;
            stats_.triangles += static_cast<std::int64_t>(quads) * 2;
            stats_.particles += static_cast<int>(quads);
            // Put back so that the next camera's depth clear works.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glBindVertexArray(0);
    }

    // -- overlays --
    if (OverlayHost* host = engine.GetSubsystem<OverlayHost>(); host && !host->entries.empty()) {
        const std::vector<OverlayHost::Entry> entries = host->entries;  // a provider may add or remove providers
        // Overlays lie flat on the picture: no depth test, and quads may wind either way.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(g.overlayProgram);
        glUniform2f(g.overlay.screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(g.overlay.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(g.overlayVao);
        OverlayList& list = g.overlayList;
        for (const auto& entry : entries) {
            // The list is reused between providers, so it is emptied before each one fills it.
            list.Clear();
            entry.provider(list, width, height);
            if (list.indices.empty() || list.vertices.empty()) continue;
            // Out-of-range indices would make the GL read past the vertex data.
            const std::uint32_t maxIndex = *std::max_element(list.indices.begin(), list.indices.end());
            if (maxIndex >= list.vertices.size()) {
                Log::Error("overlay list skipped: index " + std::to_string(maxIndex) + " past its " +
                           std::to_string(list.vertices.size()) + " vertices");
                // Drops this provider's list for the frame; the others are still drawn.
                continue;
            }
            // The index data goes to the overlay's own buffer through the vertex array bound
            // above, so only the vertex buffer needs binding.
            glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(OverlayVertex)),
                         list.vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                         list.indices.data(), GL_STREAM_DRAW);
            for (const OverlayBatch& batch : list.batches) {
                // Batches are trimmed to the list: one that starts at 90 and asks for 30 out of
                // 100 indices draws 10, and one that starts past the end is skipped.
                if (batch.indexCount == 0 || batch.firstIndex >= list.indices.size()) continue;
                const std::uint32_t count =
                    std::min<std::uint32_t>(batch.indexCount, static_cast<std::uint32_t>(list.indices.size()) - batch.firstIndex);
                bool textured = false;
                if (const Image* image = batch.texture) {
                    // The upload reads width * height * 4 bytes, so a pixel list of another length
                    // must not reach it.
                    const bool valid = image->width > 0 && image->height > 0 &&
                                       image->rgba.size() == static_cast<std::size_t>(image->width) * image->height * 4;
                    if (!valid) {
                        if (std::find(g.reportedBadImages.begin(), g.reportedBadImages.end(), image) == g.reportedBadImages.end()) {
                            g.reportedBadImages.push_back(image);
                            Log::Error("overlay image '" + image->name + "' has no consistent pixels; drawn as plain colour");
                        }
                    } else {
                        Gpu::Texture& t = g.textures[image];
                        const std::uint64_t fp = Fingerprint(*image);
                        if (!t.tex) glGenTextures(1, &t.tex);
                        glBindTexture(GL_TEXTURE_2D, t.tex);
                        // Uploaded only when new or changed. The fingerprint catches another image
                        // at the same address that happens to carry the same version.
                        if (t.version != image->version || t.fingerprint != fp) {
                            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                         image->rgba.data());
                            // No smaller levels are made, and the default filter expects them;
                            // without this the texture would count as incomplete.
                            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                            t.version = image->version;
                            t.fingerprint = fp;
                        }
                        // Keeps the texture from the sweep below for as long as it is being drawn.
                        t.lastFrame = g.frame;
                        textured = true;
                    }
                }
                // Set for each batch, because plain and textured batches can alternate within one
                // list.
                glUniform1f(g.overlay.textured, textured ? 1.f : 0.f);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * sizeof(std::uint32_t)));
                ++stats_.drawCalls;
                ++stats_.overlayDrawCalls;
                stats_.triangles += count / 3;
            }
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        // Depth writes and the depth test are switched on again for what draws next.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }
    // Textures unused for a while (their images may be gone) are dropped.
    if (g.frame % 120 == 0) {
        for (auto it = g.textures.begin(); it != g.textures.end();) {
            // The sweep runs every 120 frames and asks for more than 120 unused ones, so a texture
            // goes between 121 and 240 frames after its last use.
            if (g.frame - it->second.lastFrame > 120) {
                glDeleteTextures(1, &it->second.tex);
                it = g.textures.erase(it);
            } else {
                ++it;
            }
        }
        // An image that is still faulty is logged again after this, and a new one at an old
        // address gets its own message.
        g.reportedBadImages.clear();
    }

    // -- resolve, and show --
    GLuint finalFbo = g.sceneFbo;
    // Averages the samples into the single-sampled copy. This is a step of its own, before the
    // copy to the window, so ReadPixels() finds a readable picture either way.
    if (g.samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolveFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        finalFbo = g.resolveFbo;
    }
    if (targetFramebuffer != kNoTarget) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, finalFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
        // Same size on both sides, so the picture is copied texel for texel.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Leaves the default framebuffer bound and no program in use; showing the window's new picture
    // with a buffer swap is not done here.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
}

}  // namespace engine
