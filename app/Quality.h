#pragma once
// The graphics quality of a run: the --quality option, else the player's setting (the
// plain store's "GraphicsQuality": "auto", "low", "medium" or "high"), else auto.
#include <string>

#include "engine/render/RenderQuality.h"

namespace app {

inline constexpr const char* kQualitySetting = "GraphicsQuality";

// `option` is the --quality value ("" when not given). A setting that names no level is
// reported once on the log and read as auto.
engine::RenderQuality ChooseQuality(const std::string& option);

}  // namespace app
