#pragma once
// The state snapshot that scripts check and dump, read from the live game: no parallel
// model. Roots: state, previousState, scene, frame, timeScale, audioPaused, prefs.FIELD,
// store.KEY, plain.KEY, screens, music.clip, music.playing, sounds, log, links, quit and
// comp.TYPE[#N].FIELD... (any registered field of any component). Modules add roots with
// RegisterSnapshotRoot.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class PathCursor;
}  // namespace engine

namespace app {

// Reads `segments` (the first names this root) and returns the value, or null with
// cursor.error set when the path names nothing.
using SnapshotRoot = std::function<nlohmann::json(engine::Engine&, engine::PathCursor& cursor)>;
void RegisterSnapshotRoot(const std::string& name, SnapshotRoot root);

// The value at a path; null when absent, with `why` saying what was not found.
nlohmann::json ReadSnapshot(engine::Engine& engine, const std::vector<std::string>& segments, std::string* why);
// Everything but comp.* (which is read by path only).
nlohmann::json FullSnapshot(engine::Engine& engine);

}  // namespace app
