#include "app/PageHooks.h"

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Snapshot.h"
#include "engine/core/Entity.h"
#include "engine/ui/UiSystem.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace app {
namespace {

Game* g_game = nullptr;

#ifdef __EMSCRIPTEN__
// The answer stays valid until the next call (the page copies it at once).
const char* Answer(const nlohmann::json& value) {
    static std::string text;
    text = value.dump();
    return text.c_str();
}

std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
        if (end > start) out.emplace_back(path.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}
#endif

}  // namespace

void SetPageGame(Game* game) { g_game = game; }

}  // namespace app

#ifdef __EMSCRIPTEN__
extern "C" {

// A tab hidden or left never runs the game's destructor: progress held in memory is written
// now (and reaches the browser's storage as every durable write does).
EMSCRIPTEN_KEEPALIVE void quellwick_flush() {
    if (app::g_game) app::g_game->Flush();
}

// The snapshot value at a script path ("state", "prefs.totalMoney", "ui.HUD/Timer/Label.text"):
// {"value": ...} or {"error": "..."}.
EMSCRIPTEN_KEEPALIVE const char* quellwick_read(const char* path) {
    if (!app::g_game || !path) return app::Answer({{"error", "no game is running"}});
    const std::vector<std::string> segments = app::Segments(path);
    if (segments.empty()) return app::Answer({{"error", "empty path"}});
    std::string why;
    nlohmann::json value = app::ReadSnapshot(app::g_game->Engine(), segments, &why);
    if (value.is_null() && !why.empty()) return app::Answer({{"error", why}});
    return app::Answer({{"value", value}});
}

// An object named as the scripts name it: {"x", "y"} its UI centre in canvas pixels from the
// top left (-1 when it is no UI object on screen), "width" and "height" its UI size, "world" its position, "active" whether it
// is live in the scene; or {"error": "..."}.
EMSCRIPTEN_KEEPALIVE const char* quellwick_locate(const char* path) {
    if (!app::g_game || !path) return app::Answer({{"error", "no game is running"}});
    std::string why;
    engine::Entity* object = app::FindObjectForScript(app::g_game->Engine(), path, &why);
    if (!object) return app::Answer({{"error", why}});
    const auto rect = engine::ScreenRectOf(*object);
    const engine::Vec2 at = rect ? rect->Center() : engine::Vec2(-1, -1);
    const engine::Vec3 world = object->transform().position();
    return app::Answer({{"x", at.x}, {"y", at.y}, {"width", rect ? rect->width : 0.f}, {"height", rect ? rect->height : 0.f},
                        {"world", {world.x, world.y, world.z}}, {"active", object->IsLive()}});
}

}  // extern "C"
#endif
