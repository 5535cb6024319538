#pragma once
// Draws an overlay list into a picture on the CPU the way the renderer's overlay pass does
// (texture times vertex colour, linear filtering, straight alpha blended over what is
// there), for tests and tools that need UI pixels without a GL context.
#include "engine/render/Overlay.h"

namespace engine {

struct Image;

void RasterizeOverlay(const OverlayList& list, Image& target);

}  // namespace engine
