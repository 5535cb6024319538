#pragma once
// The state snapshot that scripts check and dump, read from the live game: no parallel
// model. Roots: state, previousState, scene, frame, timeScale, audioPaused, prefs.FIELD,
// store.KEY, plain.KEY, screens, music.clip, music.playing, sounds, log, links, quit,
// comp.TYPE[#N].FIELD... (any registered field of any component), ui.PATH.PROPERTY (a UI
// object by its path of names: .active .shown .text .fill .interactable .enabled ...) and
// ads (every advertising request: ads.count, ads.last, ads.N, ads.asked.REQUEST). Modules
// add roots with RegisterSnapshotRoot.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class Entity;
class PathCursor;
}  // namespace engine

namespace app {

// Reads `segments` (the first names this root) and returns the value, or null with
// cursor.error set when the path names nothing.
using SnapshotRoot = std::function<nlohmann::json(engine::Engine&, engine::PathCursor& cursor)>;
void RegisterSnapshotRoot(const std::string& name, SnapshotRoot root);

// The value at a path; null when absent, with `why` saying what was not found.
nlohmann::json ReadSnapshot(engine::Engine& engine, const std::vector<std::string>& segments, std::string* why);
// Everything but comp.*, ui.* and log (which are read by path only).
nlohmann::json FullSnapshot(engine::Engine& engine);

// The object a script names by a path of names joined by '/': the whole path from a scene
// root ("GameManager/Menus/MainMenu/Buttons/Start"), or its last names when only one object
// ends so ("MainMenu/Buttons/Start"). Inactive objects count. Null, with `why` set, when no
// object or more than one matches.
engine::Entity* FindObjectForScript(engine::Engine& engine, const std::string& path, std::string* why);

}  // namespace app
