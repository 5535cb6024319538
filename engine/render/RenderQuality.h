#pragma once
// Graphics quality: how much the renderer spends on a frame. High is the full picture;
// Medium and Low give up multisampling, shadow detail and far small props for speed, which
// a software rasteriser (or a phone) needs. Auto takes Low on a software rasteriser and
// High on a real GPU.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RenderQuality { Auto, Low, Medium, High };

struct QualityProfile {
    int msaaSamples;       // 1: off
    int shadowMapSize;     // texels, square
    float propDistance;    // small props (see kSmallPropRadius) further than this are not drawn; 0: all
    float coarseDistance;  // round shapes further than this get fewer facets; 0: never
    float shadowReach;     // shadows end this far from the camera at most; 0: where the sun says
    bool roughShadows;     // the shadow map takes round shapes with fewer facets and no fine detail
    bool cheapShading;     // fewer steps a pixel: one shadow lookup, colours made linear per corner,
                           // the sky's direction interpolated and its sun worked out only round it
};

// With a shadow reach set, small props cast shadows only this much beyond it: a small
// thing's shadow falls close to it, and past the reach shadows have faded out.
constexpr float kSmallPropShadowMargin = 5.0f;

// Objects whose bounds are smaller than this (metres of bounding radius) count as small
// props: lamps, benches, bollards, the limbs of a figure, a wheel.
constexpr float kSmallPropRadius = 1.0f;

// The profile of a level (Auto is resolved first; here it reads as High).
QualityProfile ProfileOf(RenderQuality quality);
// Auto made concrete for the GL device named (the GL_RENDERER string).
RenderQuality ResolveQuality(RenderQuality quality, std::string_view glDevice);
bool IsSoftwareRasteriser(std::string_view glDevice);

// "auto", "low", "medium", "high" (any case) and back.
std::optional<RenderQuality> ParseQuality(std::string_view text);
std::string QualityName(RenderQuality quality);

}  // namespace engine
