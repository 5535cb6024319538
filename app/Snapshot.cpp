/*
 * Answers dotted script paths with JSON read from the running game at the moment of the call. The
 * first segment picks a function from one shared table of roots, and a PathCursor carries the
 * remaining segments through it. Simple roots build a whole JSON value and let Walk descend into
 * it, while component, object and advertising paths consume segments themselves. A path that
 * cannot be followed records its reason in the cursor, which ReadSnapshot turns into null plus a
 * message. Each entry point that uses the table first makes sure the built-in roots are in it.
 */
#include "app/Snapshot.h"

#include <map>

#include "app/SceneLookups.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Inspect.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Stores.h"
#include "game/ads/AdRequestLog.h"
#include "game/shell/GameManager.h"
#include "game/shell/SoundManager.h"
#include "game/shell/UserPrefs.h"

namespace app {
namespace {

using engine::PathCursor;
using json = nlohmann::json;

// The table is a function-local static, so it is built on first use, even when another file
// registers a root during its own static initialisation. Being a std::map, it also gives full
// snapshots a stable order by name.
std::map<std::string, SnapshotRoot>& Roots() {
    static std::map<std::string, SnapshotRoot> roots;
    return roots;
}

// Walks the rest of a path through a plain JSON value.
json Walk(const json& value, PathCursor& c) {
    // Moves a pointer down the tree and copies only the value it ends on. With no segments left
    // the whole value comes back; a scalar with segments left is an error.
    const json* at = &value;
    while (!c.AtEnd()) {
        const std::string& seg = c.Next();
        if (at->is_object()) {
            auto it = at->find(seg);
            if (it == at->end()) return c.Fail("no '" + seg + "'");
            at = &*it;
        } else if (at->is_array()) {
            char* end = nullptr;
            const long i = std::strtol(seg.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so *end rejects "2x" and plain
            // names. With 3 elements, "2" is the last valid index and "3" fails here rather than
            // reading past the array.
            if (seg.empty() || *end || i < 0 || static_cast<std::size_t>(i) >= at->size()) return c.Fail("no element '" + seg + "'");
            at = &(*at)[static_cast<std::size_t>(i)];
        } else {
            return c.Fail("nothing below '" + seg + "'");
        }
    }
    return *at;
}

game::GameManager* Manager(engine::Engine& e) { return SceneLookups::Of(e).First<game::GameManager>(e); }

// Reads the file itself, so values held only in memory do not show. A closed store, a missing key
// and an unreadable file all give the same empty object; a script cannot tell them apart here.
json StoreOnDisk() {
    json out = json::object();
    if (!engine::Stores::IsOpen()) return out;
    const auto key = engine::LoadStoreKey(engine::Stores::DataDir());
    if (!key) return out;
    auto values = engine::SecureStore::ReadFile(engine::Stores::DataDir() / engine::SecureStore::kFileName, *key);
    if (!values) return out;
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto& entry : *values) std::visit([&](auto x) { out[entry.first] = x; }, entry.second);
    return out;
}

json PlainOnDisk() {
    if (!engine::Stores::IsOpen()) return json::object();
    auto values = engine::PlainStore::ReadFileForInspection(engine::Stores::DataDir() / engine::PlainStore::kFileName);
    return values ? *values : json::object();
}

json MusicState(engine::Engine& e) {
    // Both keys exist from the start, so music.clip and music.playing resolve to null and false
    // even when no sound manager or music source is there.
    json out = {{"clip", nullptr}, {"playing", false}};
    auto* sm = SceneLookups::Of(e).First<game::SoundManager>(e);
    if (sm && sm->BackgroundMusic) {
        out["clip"] = sm->BackgroundMusic->clip ? json(sm->BackgroundMusic->clip->Name()) : json(nullptr);
        out["playing"] = sm->BackgroundMusic->isPlaying();
    }
    return out;
}

// comp.TYPE.FIELD, comp.TYPE#N.FIELD: live components before inactive ones.
json ReadComponent(engine::Engine& e, PathCursor& c) {
    if (c.AtEnd()) return c.Fail("comp needs a component type");
    std::string typeName = c.Next();
    std::size_t index = 0;
    // Splits "Door#2" into type "Door" and index 2. Numbers count from 0, and a name without '#'
    // means number 0; "Door#" and "Door#x" are refused.
    if (auto hash = typeName.find('#'); hash != std::string::npos) {
        const std::string n = typeName.substr(hash + 1);
        char* end = nullptr;
        const long v = std::strtol(n.c_str(), &end, 10);
        if (n.empty() || *end || v < 0) return c.Fail("'" + n + "' is not a component number");
        index = static_cast<std::size_t>(v);
        typeName = typeName.substr(0, hash);
    }
    const engine::TypeInfo* type = engine::TypeRegistry::Find(typeName);
    if (!type) return c.Fail("no component type '" + typeName + "'");
    // Static fields need no instance.
    if (!c.AtEnd())
        if (const engine::FieldInfo* f = type->FindField(c.Peek()); f && f->isStatic) {
            // Steps over the field name, which was only peeked at, so that read sees just what
            // follows it.
            c.Next();
            return f->read(nullptr, c);
        }
    // Two passes put running components ahead of the others. If the engine lists an idle A and
    // then a running B, number 0 is B and number 1 is A, so a component's number can change when
    // one starts or stops running.
    std::vector<engine::Component*> found;
    for (engine::Component* comp : e.FindComponents(*type, true))
        if (comp->IsRunning()) found.push_back(comp);
    for (engine::Component* comp : e.FindComponents(*type, true))
        if (!comp->IsRunning()) found.push_back(comp);
    if (index >= found.size())
        return c.Fail("no " + typeName + (index ? " number " + std::to_string(index) : std::string()) + " in the loaded scenes");
    return engine::InspectComponent(found[index], c);
}

// ui.PATH.PROPERTY: the object at a path of names, then what objects offer (.active, .shown,
// .text, .fill, .interactable, .enabled, a component's fields ...).
json ReadUi(engine::Engine& e, PathCursor& c) {
    if (c.AtEnd()) return c.Fail("ui needs an object path (names joined by '/')");
    std::string why;
    // The whole object path is a single segment with its names joined by '/', so one Next() takes
    // it and the cursor is left at the property.
    const engine::Entity* o = FindObjectForScript(e, c.Next(), &why);
    if (!o) return c.Fail(why);
    return engine::InspectObject(o, c);
}

// ads: the requests in order; ads.count, ads.last, ads.N and ads.asked.REQUEST (how many
// requests that operation made).
json ReadAds(engine::Engine&, PathCursor& c) {
    const json all = game::AdRequestLog::ToJson();
    if (c.AtEnd()) return all;
    // Only peeks, because a segment that matches none of the words below must still be there for
    // the final Walk, which reads it as an index: ads.0 is the first request.
    const std::string& seg = c.Peek();
    if (seg == "count") {
        c.Next();
        return Walk(json(all.size()), c);
    }
    if (seg == "last") {
        c.Next();
        // Calling back() on an empty array is undefined, so the empty log has to be caught first.
        if (all.empty()) return c.Fail("no advertising request yet");
        return Walk(all.back(), c);
    }
    if (seg == "asked") {
        c.Next();
        if (c.AtEnd()) return c.Fail("ads.asked needs a request name (ads.asked.ShowInterstitial)");
        const std::string name = c.Next();
        std::size_t n = 0;
        // Every logged entry must have a "request" key: r is const, and operator[] on a const JSON
        // object does not add a missing one. A name that was never requested gives 0, not an
        // error.
        for (const json& r : all) n += r["request"] == name ? 1 : 0;
        return Walk(json(n), c);
    }
    return Walk(all, c);
}

void RegisterBuiltins() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = Roots();
    // Adapts a function that knows nothing of paths into a root, with Walk resolving the rest. fn
    // is captured by value because the returned lambda stays in the table after this call ends.
    auto plain = [](std::function<json(engine::Engine&)> fn) {
        return [fn](engine::Engine& e, PathCursor& c) { return Walk(fn(e), c); };
    };
    r["state"] = plain([](engine::Engine& e) {
        auto* m = Manager(e);
        return m ? json(game::GameManager::StateName(m->currentGameState)) : json(nullptr);
    });
    r["previousState"] = plain([](engine::Engine& e) {
        auto* m = Manager(e);
        return m ? json(game::GameManager::StateName(m->previousGameState)) : json(nullptr);
    });
    r["scene"] = plain([](engine::Engine& e) { return json(e.ActiveSceneName()); });
    r["frame"] = plain([](engine::Engine& e) { return json(e.FrameCount()); });
    r["time"] = plain([](engine::Engine& e) { return json(e.Time()); });
    r["timeScale"] = plain([](engine::Engine& e) { return json(e.TimeScale()); });
    r["audioPaused"] = plain([](engine::Engine&) { return json(engine::Audio::Paused()); });
    r["prefs"] = plain([](engine::Engine&) { return game::UserPrefs::ToJson(); });
    r["store"] = plain([](engine::Engine&) { return StoreOnDisk(); });
    r["plain"] = plain([](engine::Engine&) { return PlainOnDisk(); });
    r["screens"] = plain([](engine::Engine& e) {
        auto* m = Manager(e);
        return m ? json(m->ShownScreens()) : json::array();
    });
    r["music"] = plain([](engine::Engine& e) { return MusicState(e); });
    r["sounds"] = plain([](engine::Engine&) {
        auto* a = engine::AudioSystem::Get();
        return a ? json(a->OneShots()) : json::array();
    });
    // A sound not started yet counts 0, so a script can check that it has not been heard.
    r["soundCounts"] = [](engine::Engine&, PathCursor& c) {
        auto* a = engine::AudioSystem::Get();
        // Walk would fail on a name missing from the counts, so this root looks the name up itself
        // and refuses deeper segments.
        const json counts = a ? json(a->StartCounts()) : json::object();
        if (c.AtEnd()) return counts;
        const std::string& name = c.Next();
        if (!c.AtEnd()) return c.Fail("nothing below '" + name + "'");
        return json(counts.contains(name) ? counts[name].get<int>() : 0);
    };
    r["log"] = plain([](engine::Engine&) {
        json out = json::array();
        for (const auto& line : engine::Log::Lines()) out.push_back(line.text);
        return out;
    });
    r["links"] = plain([](engine::Engine&) { return json(engine::Platform::OpenedLinks()); });
    r["browserLinks"] = plain([](engine::Engine&) { return json(engine::Platform::BrowserLinks()); });
    r["quit"] = plain([](engine::Engine& e) { return json(e.QuitRequested()); });
    r["pointer"] = plain([](engine::Engine&) {
        const engine::Input* in = engine::Input::Get();
        return json{{"captured", in && in->PointerCaptured()}};
    });
    r["comp"] = ReadComponent;
    r["ui"] = ReadUi;
    r["ads"] = ReadAds;
}

}  // namespace

engine::Entity* FindObjectForScript(engine::Engine& engine, const std::string& path, std::string* why) {
    // Such paths have an empty name in them and are turned down before the search, which keeps the
    // suffix test below simple.
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos) {
        if (why) *why = "'" + path + "' is not an object path (names joined by single '/')";
        return nullptr;
    }
    std::vector<engine::Entity*> found, exact;
    engine.ForEachObject([&](engine::Entity& o) {
        const std::string full = o.Path();
        // The suffix must begin at a name boundary. "Buttons/Start" (13 characters) fits
        // "MainMenu/Buttons/Start" (22) because the character at 22 - 13 - 1 = 8 is '/';
        // "tons/Start" does not, as 't' precedes it.
        if (full == path) exact.push_back(&o);
        else if (full.size() > path.size() && full.compare(full.size() - path.size(), path.size(), path) == 0 &&
                 full[full.size() - path.size() - 1] == '/')
            found.push_back(&o);
        return true;
    });
    // A whole path wins over objects whose path only ends so.
    if (exact.size() == 1) return exact[0];
    // Reached with no whole match or with several, since objects can share a full path. Several
    // whole matches stay ambiguous, and going first they are also named first in the message.
    found.insert(found.begin(), exact.begin(), exact.end());
    if (found.size() == 1) return found[0];
    if (why) {
        if (found.empty()) {
            *why = "no object at '" + path + "'";
        } else {
            *why = std::to_string(found.size()) + " objects end in '" + path + "':";
            for (std::size_t i = 0; i < found.size() && i < 4; ++i) *why += " " + found[i]->Path();
            if (found.size() > 4) *why += " ...";
            *why += " (give more of the path)";
        }
    }
    return nullptr;
}

void RegisterSnapshotRoot(const std::string& name, SnapshotRoot root) {
    // The built-ins must go in first: a module that reuses a built-in name then replaces that
    // root, instead of being overwritten when the built-ins are added later.
    RegisterBuiltins();
    Roots()[name] = std::move(root);
}

json ReadSnapshot(engine::Engine& engine, const std::vector<std::string>& segments, std::string* why) {
    RegisterBuiltins();
    if (segments.empty()) return FullSnapshot(engine);
    auto it = Roots().find(segments[0]);
    if (it == Roots().end()) {
        if (why) *why = "no snapshot path starts with '" + segments[0] + "'";
        return nullptr;
    }
    // Starts at 1 because segment 0 has already chosen the root.
    PathCursor cursor(segments, 1);
    json value = it->second(engine, cursor);
    // The cursor's error decides failure, not the value, since null can be a real answer, such as
    // state with no game manager. `why` is written only on failure, so a caller that clears it
    // beforehand can tell the two apart.
    if (!cursor.error.empty() && why) *why = cursor.error;
    if (!cursor.error.empty()) return nullptr;
    return value;
}

json FullSnapshot(engine::Engine& engine) {
    RegisterBuiltins();
    json out = json::object();
    for (auto& [name, root] : Roots()) {
        // comp and ui cannot answer without a further path and would only yield errors.
        if (name == "comp" || name == "ui" || name == "log") continue;
        std::vector<std::string> none{name};
        // The cursor starts past the only segment, so each root finds itself at the end of the
        // path and returns its whole value.
        PathCursor cursor(none, 1);
        out[name] = root(engine, cursor);
    }
    return out;
}

}  // namespace app
