#include "engine/render/RenderQuality.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

QualityProfile ProfileOf(RenderQuality quality) {
    switch (quality) {
        // Low: no multisampling (on a software rasteriser it is most of the shading cost), a
        // small shadow map, and small props only near the camera (the fog hides what goes).
        // Its shadow map is too coarse to show a round shape's facets or the few centimetres
        // window rows stand out of a facade, so round shapes go in coarse and rows not at all.
        case RenderQuality::Low: return {1, 512, 70.f, 8.f, 40.f, true, true};
        case RenderQuality::Medium: return {2, 1024, 140.f, 30.f, 80.f, false, false};
        case RenderQuality::Auto:
        case RenderQuality::High: break;
    }
    return {4, 2048, 0.f, 0.f, 0.f, false, false};
}

bool IsSoftwareRasteriser(std::string_view glDevice) {
    const std::string d = Lower(glDevice);
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "lavapipe"})
        if (d.find(word) != std::string::npos) return true;
    return false;
}

RenderQuality ResolveQuality(RenderQuality quality, std::string_view glDevice) {
    if (quality != RenderQuality::Auto) return quality;
    return IsSoftwareRasteriser(glDevice) ? RenderQuality::Low : RenderQuality::High;
}

std::optional<RenderQuality> ParseQuality(std::string_view text) {
    const std::string t = Lower(text);
    if (t == "auto") return RenderQuality::Auto;
    if (t == "low") return RenderQuality::Low;
    if (t == "medium") return RenderQuality::Medium;
    if (t == "high") return RenderQuality::High;
    return std::nullopt;
}

std::string QualityName(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::Auto: return "auto";
        case RenderQuality::Low: return "low";
        case RenderQuality::Medium: return "medium";
        case RenderQuality::High: return "high";
    }
    return "auto";
}

}  // namespace engine
