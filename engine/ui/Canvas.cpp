/*
 * Keeps a process-wide list of live canvases and works out the scale from design units to the
 * screen. Each canvas stores its own place in the list, which makes repeated OnLive and OnDormant
 * calls harmless.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
std::vector<Canvas*>& LiveList() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

QW_COMPONENT(Canvas) {
    type.Field("designSize", &Canvas::designSize)
        .Field("heightWeight", &Canvas::heightWeight)
        .Field("sortOrder", &Canvas::sortOrder)
        .Field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
        .Field("scaleFactor", &Canvas::scaleFactor);
}

// Leaves the list even if it was still live, so no dead pointer stays behind.
Canvas::~Canvas() { OnDormant(); }

void Canvas::OnLive() {
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<int>(LiveList().size());
    LiveList().push_back(this);
}

void Canvas::OnDormant() {
    auto& list = LiveList();
    if (liveIndex_ < 0 || liveIndex_ >= static_cast<int>(list.size()) || list[liveIndex_] != this) return;
    // Erasing keeps the order of the rest, whose stored places must then move down by one.
    list.erase(list.begin() + liveIndex_);
    for (int i = liveIndex_; i < static_cast<int>(list.size()); ++i) list[i]->liveIndex_ = i;
    liveIndex_ = -1;
}

const std::vector<Canvas*>& Canvas::Live() { return LiveList(); }

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
    const auto sane = [](float v) { return std::isfinite(v) && v > 0; };
    if (!scaleWithScreenSize) return sane(scaleFactor) ? scaleFactor : 1.f;
    if (screenWidth <= 0 || screenHeight <= 0 || !sane(designSize.x) || !sane(designSize.y)) return 1.f;
    const float match = std::isfinite(heightWeight) ? std::clamp(heightWeight, 0.f, 1.f) : 0.5f;
    const float logW = std::log2(static_cast<float>(screenWidth) / designSize.x);
    const float logH = std::log2(static_cast<float>(screenHeight) / designSize.y);
    // Blending in logarithms lets opposite ratios cancel: width doubled and height halved at
    // weight 0.5 give 2^0 = 1, where a plain average would give 1.25.
    return std::exp2(logW + (logH - logW) * match);
}

}  // namespace engine
