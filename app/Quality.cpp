/*
 * Takes the first source that parses: option text that names no level falls through to the stored
 * setting without a message, and only stored text that is present but unreadable causes the
 * warning before Auto.
 */
#include "app/Quality.h"

#include "engine/core/Log.h"
#include "engine/platform/Stores.h"

namespace app {

engine::RenderQuality ChooseQuality(const std::string& option) {
    if (auto q = engine::ParseQuality(option)) return *q;
    if (!engine::Stores::Plain().HasKey(kQualitySetting)) return engine::RenderQuality::Auto;
    const std::string stored = engine::Stores::Plain().GetString(kQualitySetting, "auto");
    if (auto q = engine::ParseQuality(stored)) return *q;
    engine::Log::Warning(std::string("setting ") + kQualitySetting + " is '" + stored +
                         "', not auto, low, medium or high: graphics quality auto");
    return engine::RenderQuality::Auto;
}

}  // namespace app
