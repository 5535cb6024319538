/*
 * Plays a parsed script against the game and turns the outcome into an exit status. ApplySetup
 * writes the values of the Setup commands to the stores and has to run before the first scene,
 * because Execute passes over those commands. Run then takes the program in order: Execute offers
 * each command to the helper modules, then matches its name, and the branches read state through
 * snapshots or feed events to Input and step the engine. A failed command is reported on err_
 * through Fail or Check, returns false and ends the run.
 */
#include "app/ScriptDriver.h"

#include <SDL2/SDL.h>

#include "app/PackageCommands.h"
#include "app/PlayMacros.h"
#include "app/Recorder.h"
#include "app/Snapshot.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiSystem.h"
#include "engine/render/Renderer.h"
#include "engine/platform/Stores.h"
#include "game/shell/UserPrefs.h"

namespace app {
namespace {
// Seconds per engine step. Stepping and FramesForSeconds both use it, so `wait 1` runs exactly 60
// steps.
constexpr double kStep = 1.0 / 60.0;

// ---- pointer targets ---------------------------------------------------------------------

bool BoundTo(const engine::Button& b, const Target& t) {
    // A null argument pointer stands for a target written without `:ARG`; it points into `t`, so
    // it is good only as long as the target is.
    const std::string* arg = t.argument ? &*t.argument : nullptr;
    const auto matches = [&](const std::vector<engine::UiBinding>& list) {
        for (const auto& binding : list)
            if (binding.Matches(t.type, t.operation, arg)) return true;
        return false;
    };
    return matches(b.onClick) || matches(b.onPress);
}

// Why a button that exists cannot take the pointer, or empty when it can.
std::string Unreachable(const engine::Button& b) {
    // The first obstacle found is the one reported. Each text is a predicate that callers put
    // after the button's path, as in "button X is disabled".
    const engine::Entity& o = b.entity();
    if (!o.IsLive()) return "is not shown";
    if (!b.enabled()) return "is disabled";
    if (!b.interactable) return "is not interactable";
    if (!engine::ScreenRectOf(o)) return "is not on a canvas";
    return {};
}

// The button a target names: for @Operation the one shown, interactable button bound to it;
// for an object path the button on that object or the nearest one above it.
engine::Button* ResolveButton(engine::Engine& e, const Target& t, std::string& why) {
    // An operation target must match exactly one button: none or several give nullptr and fill
    // `why`, so a script can't click an arbitrary one of two matches. An object path is not tested
    // for reachability here; Pointer does that with Unreachable.
    if (t.kind == Target::Kind::Operation) {
        const std::string* arg = t.argument ? &*t.argument : nullptr;
        const std::vector<engine::Button*> found = engine::FindButtonsBoundTo(e, t.type, t.operation, arg);
        if (found.size() == 1) return found[0];
        if (found.empty()) {
            why = "no shown, interactable button is bound to " + t.text;
            // Say what there is, so a hidden or greyed-out button is not a mystery.
            std::string seen;
            if (const engine::TypeInfo* type = engine::TypeRegistry::Find("Button"))
                for (engine::Component* c : e.FindComponents(*type, true)) {
                    auto* b = static_cast<engine::Button*>(c);
                    if (!BoundTo(*b, t)) continue;
                    const std::string state = Unreachable(*b);
                    seen += (seen.empty() ? "" : "; ") + b->entity().Path() + " " + (state.empty() ? "is shown" : state);
                }
            if (!seen.empty()) why += " (" + seen + ")";
            return nullptr;
        }
        why = "ambiguous: " + std::to_string(found.size()) + " shown buttons are bound to " + t.text + ":";
        for (engine::Button* b : found) why += " " + b->entity().Path();
        why += " (name the component type or the argument, or give an object path)";
        return nullptr;
    }
    engine::Entity* o = FindObjectForScript(e, t.text, &why);
    if (!o) return nullptr;
    // The walk starts at the object itself, so naming a label inside a button finds that button.
    for (engine::Entity* p = o; p; p = p->transform().Parent())
        if (auto* b = p->Get<engine::Button>()) return b;
    why = "object " + o->Path() + " is not a button and has none above it";
    return nullptr;
}

}  // namespace

ScriptDriver::ScriptDriver(Game& game, const ScriptProgram& program, std::ostream& out, std::ostream& err)
    : game_(game), program_(program), out_(out), err_(err) {}

ScriptParseOptions ScriptDriver::ParseOptions() {
    ScriptParseOptions o;
    // The name is copied because SDL wants a null-terminated string, which a string_view does not
    // promise.
    o.isKeyName = [](std::string_view name) {
        const std::string n(name);
        return SDL_GetKeyFromName(n.c_str()) != SDLK_UNKNOWN;
    };
    return o;
}

// Returns false in every case, so a handler can report and stop with one `return Fail(...)`.
bool ScriptDriver::Fail(const ScriptCommand& c, const std::string& detail) {
    // A command cut short by content that failed to build: that error (already on stderr)
    // is the one to read, not the command's.
    if (game_.Engine().ContentFailure().empty()) err_ << FormatFailure(c, detail) << "\n";
    return false;
}

// Applies Setup lines in script order, so a later line for the same key wins. It stops at the
// first failure, and lines before that one are already stored.
bool ScriptDriver::ApplySetup() {
    for (const ScriptCommand& c : program_.commands) {
        if (c.phase != Phase::Setup) continue;
        const std::string& key = c.Str(0);
        const ScriptValue& v = c.Value(1);
        if (c.name == "prefs") {
            // Written with the type the stored format gives the key, so `prefs PlaySound 0`
            // means what it says.
            auto& store = engine::Stores::Secure();
            const bool isBool = v.kind == ScriptValue::Kind::Bool;
            // For a bool key, 0 and 1 are taken as false and true, while 2 fails. An int key
            // refuses true/false. A key that is neither takes its type from the way the value is
            // written.
            if (game::UserPrefs::IsBoolKey(key)) {
                if (!isBool && (v.intValue < 0 || v.intValue > 1)) return Fail(c, key + " holds true or false");
                store.SetBool(key, isBool ? v.boolean : v.intValue == 1);
            } else if (game::UserPrefs::IsIntKey(key) && isBool) {
                return Fail(c, key + " holds a whole number");
            } else if (isBool) {
                store.SetBool(key, v.boolean);
            } else {
                store.SetInt(key, static_cast<int>(v.intValue));
            }
            if (!store.Flush()) return Fail(c, "the progress store could not be written");
        } else if (c.name == "prefs-plain") {
            auto& store = engine::Stores::Plain();
            // The spelling picks the stored type: 3 goes in as an int, 0.5 as a float and quoted
            // text as a string.
            if (v.kind == ScriptValue::Kind::Number && v.integer) store.SetInt(key, static_cast<int>(v.intValue));
            else if (v.kind == ScriptValue::Kind::Number) store.SetFloat(key, static_cast<float>(v.number));
            else store.SetString(key, v.text);
            if (!store.Save()) return Fail(c, "the preference store could not be written");
        }
    }
    return true;
}

// With `report` false a failed comparison stays silent, which lets `until` poll every frame
// without filling err_. A reason from reading the path takes precedence over one from the
// comparison.
bool ScriptDriver::Check(const ScriptCommand& c, const Condition& cond, bool report) {
    std::string why;
    const nlohmann::json actual = ReadSnapshot(game_.Engine(), cond.path.segments, &why);
    std::string cmpWhy;
    if (Compare(actual, cond.op, cond.expected, &cmpWhy)) return true;
    if (report) err_ << FormatCheckFailure(c, actual, why.empty() ? cmpWhy : why) << "\n";
    return false;
}

// Pointer down and/or up at the centre of the target, fed through Input like a real pointer:
// each goes in on its own frame, so the UI sees the press, then the release.
bool ScriptDriver::Pointer(const ScriptCommand& c, bool down, bool up) {
    engine::Engine& e = game_.Engine();
    engine::Input* input = engine::Input::Get();
    if (!input) return Fail(c, "this game has no input module");
    engine::UiSystem* ui = e.GetSubsystem<engine::UiSystem>();
    if (!ui) return Fail(c, "this game has no UI module");
    const Target& target = c.TargetArg(0);
    std::string why;
    engine::Button* button = ResolveButton(e, target, why);
    if (!button) return Fail(c, why);
    // The path and the centre point are taken before any step. The release below uses only the
    // saved point, so it doesn't depend on the button still existing after the press.
    const std::string where = button->entity().Path();
    if (const std::string state = Unreachable(*button); !state.empty()) return Fail(c, "button " + where + " " + state);
    const engine::Vec2 at = engine::ScreenCenter(button->entity());
    // The range is half-open: on a screen 1280 wide, x = 1279.5 is accepted and 1280 is off the
    // screen.
    if (at.x < 0 || at.y < 0 || at.x >= float(ui->ScreenWidth()) || at.y >= float(ui->ScreenHeight()))
        return Fail(c, "button " + where + " lies off the screen");
    // Only a press is tested for cover; a lone release goes to the target's centre whatever lies
    // on top.
    if (down) {
        // Nothing can be clicked through what covers it.
        const engine::UiHit hit = ui->HitTest(at);
        if (hit.button != button) {
            if (!hit.graphic) return Fail(c, "button " + where + " does not take the pointer at its centre");
            return Fail(c, "button " + where + " is covered by " + hit.graphic->entity().Path());
        }
        input->QueuePointerButton(at, true);
        e.Step(kStep);
    }
    // If the press made the game ask to quit, the release is skipped and the command still
    // succeeds.
    if (up && !e.QuitRequested()) {
        input->QueuePointerButton(at, false);
        e.Step(kStep);
    }
    return true;
}

bool ScriptDriver::Execute(const ScriptCommand& c) {
    engine::Engine& e = game_.Engine();
    const std::string& n = c.name;
    if (c.phase == Phase::Setup) return true;  // applied before the first scene
    // A helper returns true when the command is its own, and an empty error then means success.
    // The helpers come first, so a name one of them claims never reaches the branches below.
    if (std::string error; ExecuteInputCommand(game_, c, &error)) return error.empty() || Fail(c, error);
    if (std::string error; ExecutePackageCommand(game_, c, &error)) return error.empty() || Fail(c, error);
    if (std::string error; ExecutePlayMacro(game_, c, &error)) return error.empty() || Fail(c, error);
    if (n == "frames") {
        // A quit request ends the loop early without failing the command; a count of zero or less
        // runs nothing.
        for (int64_t i = 0; i < c.Int(0) && !e.QuitRequested(); ++i) e.Step(kStep);
        return true;
    }
    if (n == "wait") {
        const int64_t frames = FramesForSeconds(c.Number(0), kStep);
        for (int64_t i = 0; i < frames && !e.QuitRequested(); ++i) e.Step(kStep);
        return true;
    }
    if (n == "until") {
        const int64_t limit = FramesForSeconds(c.Number(1), kStep);
        // The condition is tested before the first step and again after the last, so a limit of 60
        // frames gives up to 61 checks and 60 steps. A condition that already holds costs no
        // frame.
        for (int64_t i = 0; i <= limit; ++i) {
            if (Check(c, c.Cond(0), false)) return true;
            if (i == limit || e.QuitRequested()) break;
            e.Step(kStep);
        }
        // No step has run since the last check, so this second read shows the state that failed
        // it.
        std::string why;
        const auto actual = ReadSnapshot(e, c.Cond(0).path.segments, &why);
        return Fail(c, "not within " + std::to_string(c.Number(1)) + " s: actual " + RenderActual(actual) +
                           (why.empty() ? "" : " (" + why + ")"));
    }
    if (n == "expect") return Check(c, c.Cond(0), true);
    if (n == "click") return Pointer(c, true, true);
    if (n == "press") return Pointer(c, true, false);
    if (n == "release") return Pointer(c, false, true);
    if (n == "key") {
        // Unlike Pointer, this only queues the events and runs no frame, so a later command has to
        // step the engine before the game can react.
        engine::Input* input = engine::Input::Get();
        if (!input) return Fail(c, "this game has no input module");
        const SDL_Keycode key = engine::Input::KeyFromName(c.Str(1));
        switch (c.Action(0)) {
            case KeyAction::Down: input->QueueKey(key, true); break;
            case KeyAction::Up: input->QueueKey(key, false); break;
            case KeyAction::Tap:  // down on the next frame, up on the one after
                input->QueueKey(key, true);
                input->QueueKey(key, false);
                break;
        }
        return true;
    }
    if (n == "dump") {
        std::string why;
        nlohmann::json value = c.Has(0) ? ReadSnapshot(e, c.PathArg(0).segments, &why) : FullSnapshot(e);
        // A path that could not be read fails with its reason instead of printing a value.
        if (!why.empty()) return Fail(c, why);
        // Flushed at once: a watcher of a long run (a kill test) reads it while the game runs.
        out_ << value.dump(2) << std::endl;
        return true;
    }
    if (n == "screenshot") {
        std::string error;
        const auto& cfg = game_.Config();
        if (!engine::Renderer::CaptureFrame(e, c.Str(0), cfg.width, cfg.height, &error)) return Fail(c, error);
        return true;
    }
    if (n == "log-contains") {
        if (engine::Log::Contains(c.Str(0))) return true;
        return Fail(c, "no log line contains it");
    }
    // Reached when a name passed the parser but no helper or branch took it. It fails so that the
    // line is not silently skipped.
    return Fail(c, "this build has no handler for '" + n + "'");
}

// Returns 0 when every command succeeded, which includes an empty program, and 1 at the first
// failure.
int ScriptDriver::Run() {
    for (const ScriptCommand& c : program_.commands) {
        if (!Execute(c)) return 1;
        // Checked even after a command that succeeded, since the frames it ran may have hit
        // content that failed to build.
        if (!game_.Engine().ContentFailure().empty()) return 1;
    }
    return 0;
}

}  // namespace app
