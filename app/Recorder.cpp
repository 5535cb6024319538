/*
 * Turns a play session into a text script and runs the input commands of such a script. The
 * constructor writes a header and the stored settings, Attach hooks the input module so that each
 * event becomes a line in pending_, and FrameBoundary writes those lines followed by a step. On
 * replay, ExecuteInputCommand queues the same events again and runs the engine on by each step.
 * The command names and argument order in Line and ExecuteInputCommand must therefore stay in
 * agreement.
 */
#include "app/Recorder.h"

#include <cstdio>

#include "app/Game.h"
#include "engine/core/Engine.h"
#include "engine/platform/Stores.h"

namespace app {
namespace {

// Seventeen significant digits are enough for a double to read back as exactly the same value, so
// step lengths and positions do not drift on replay. 0.1, for instance, is written as
// 0.10000000000000001.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Puts a backslash before quotes and backslashes so that they cannot end the argument early: a"b
// becomes "a\"b".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

const char* PhaseCommand(engine::Touch::Phase p) {
    switch (p) {
        case engine::Touch::Phase::Began: return "touch-began";
        case engine::Touch::Phase::Ended: return "touch-ended";
        default: return "touch-moved";
    }
}

}  // namespace

// Opening with trunc empties an existing file. If that fails, error_ is set and no header or
// settings are written.
Recorder::Recorder(const std::string& file, std::uint64_t seed, int width, int height) : out_(file, std::ios::trunc) {
    if (!out_) {
        error_ = "cannot write the recording to " + file;
        return;
    }
    out_ << "# A session recorded by quellwick --record.\n"
         << "# Replay: quellwick --headless --seed " << seed << " --size " << width << "x" << height << " --script " << file
         << "\n";
    // The stores as they were when play began, so the replay starts from the same progress.
    if (engine::Stores::IsOpen()) {
        const auto dir = engine::Stores::DataDir();
        if (auto plain = engine::PlainStore::ReadFileForInspection(dir / engine::PlainStore::kFileName))
            for (auto it = plain->begin(); it != plain->end(); ++it) {
                const auto& v = it.value();
                // Integers are tested first because is_number also accepts them, and going through
                // double would lose digits beyond 2^53. Values that are neither numbers nor
                // strings are left out.
                if (v.is_number_integer()) out_ << "prefs-plain " << Quoted(it.key()) << " " << v.get<long long>() << "\n";
                else if (v.is_number()) out_ << "prefs-plain " << Quoted(it.key()) << " " << Num(v.get<double>()) << "\n";
                else if (v.is_string()) out_ << "prefs-plain " << Quoted(it.key()) << " " << Quoted(v.get<std::string>()) << "\n";
            }
        if (auto key = engine::LoadStoreKey(dir))
            if (auto values = engine::SecureStore::ReadFile(dir / engine::SecureStore::kFileName, *key))
                for (const auto& [k, v] : *values) {
                    out_ << "prefs " << Quoted(k) << " ";
                    // Whatever is not a bool has to be an int here, since std::get throws for
                    // another alternative.
                    if (const bool* b = std::get_if<bool>(&v)) out_ << (*b ? "true" : "false");
                    else out_ << std::get<int>(v);
                    out_ << "\n";
                }
    }
}

// The meaning of e.code depends on the kind: a key code, a mouse button, a touch id, or a gamepad
// axis or button.
std::string Recorder::Line(const engine::Input::Event& e) {
    using K = engine::Input::Event::Kind;
    switch (e.kind) {
        case K::Key:
            // The name is quoted because SDL key names can contain spaces, such as "Left Shift",
            // or be a quote or backslash themselves.
            return std::string("key ") + (e.down ? "down " : "up ") + Quoted(SDL_GetKeyName(static_cast<SDL_Keycode>(e.code)));
        case K::PointerMove: return "pointer-move " + Num(e.position.x) + " " + Num(e.position.y);
        case K::PointerButton:
            return std::string(e.down ? "pointer-down " : "pointer-up ") + Num(e.position.x) + " " + Num(e.position.y) + " " +
                   std::to_string(e.code);
        case K::Touch:
            return std::string(PhaseCommand(e.phase)) + " " + std::to_string(e.code) + " " + Num(e.position.x) + " " +
                   Num(e.position.y);
        case K::GamepadAxis:
            return std::string("gamepad-axis ") +
                   SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.code)) + " " + Num(e.value);
        case K::GamepadButton:
            return std::string(e.down ? "gamepad-down " : "gamepad-up ") +
                   SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.code));
        case K::MouseMotion: return "mouse-motion " + Num(e.position.x) + " " + Num(e.position.y);
        case K::MouseWheel: return "wheel " + Num(e.value);
        case K::FocusLost: return "focus-lost";
    }
    return "# unknown input";
}

void Recorder::Attach(engine::Engine& engine) {
    // Starting from the current count keeps frames that ran before recording from producing a step
    // line.
    lastFrame_ = engine.FrameCount();
    // The callback captures this, so the recorder must stay alive and at the same address for as
    // long as the input module can call it.
    if (auto* input = engine::Input::Get())
        input->SetRecorder([this](const engine::Input::Event& e) { pending_.push_back(Line(e)); });
}

// Call this after every frame: however far the count has moved, one step line is written, with the
// last frame's length. Events precede their step because the replay must queue them before it runs
// that frame. When no frame ran, they stay in pending_ and go out ahead of the next step.
void Recorder::FrameBoundary(engine::Engine& engine) {
    if (engine.FrameCount() == lastFrame_) return;  // no frame ran (paused in the background)
    lastFrame_ = engine.FrameCount();
    for (const auto& line : pending_) out_ << line << "\n";
    pending_.clear();
    out_ << "step " << Num(engine.LastFrameStep()) << "\n";
    // Flushing each frame leaves a script that is usable up to the last finished frame if the
    // process dies.
    out_.flush();
}

// The result says whether the command belongs here, not whether it worked: failures also return
// true, with error set. Names such as key and prefs return false, leaving them to the caller.
bool ExecuteInputCommand(Game& game, const ScriptCommand& c, std::string* error) {
    const std::string& n = c.name;
    const bool isInput = n == "step" || n.rfind("pointer-", 0) == 0 || n.rfind("touch-", 0) == 0 ||
                         n.rfind("gamepad-", 0) == 0 || n == "mouse-motion" || n == "wheel" ||
                         n == "focus-lost";
    if (!isInput) return false;
    engine::Engine& e = game.Engine();
    // Handled before the input module is looked up, so stepping works in a game without one.
    if (n == "step") {
        e.Step(c.Number(0));
        return true;
    }
    engine::Input* input = engine::Input::Get();
    if (!input) {
        *error = "this game has no input module";
        return true;
    }
    // Reads two neighbouring arguments as x and y. Pointer commands start at 0, while touch
    // commands start at 1 because the touch id comes first.
    auto at = [&](int first) { return engine::Vec2(static_cast<float>(c.Number(first)), static_cast<float>(c.Number(first + 1))); };
    if (n == "pointer-move") {
        input->QueuePointerMove(at(0));
    } else if (n == "pointer-down" || n == "pointer-up") {
        input->QueuePointerButton(at(0), n == "pointer-down", static_cast<engine::MouseButton>(c.Int(2)));
    } else if (n.rfind("touch-", 0) == 0) {
        const auto phase = n == "touch-began" ? engine::Touch::Phase::Began
                           : n == "touch-ended" ? engine::Touch::Phase::Ended
                                                : engine::Touch::Phase::Moved;
        input->QueueTouch(c.Int(0), at(1), phase);
    } else if (n == "gamepad-axis") {
        // Reverses the SDL name lookup used in Line, so the script holds names rather than enum
        // numbers.
        const auto axis = SDL_GameControllerGetAxisFromString(c.Str(0).c_str());
        if (axis == SDL_CONTROLLER_AXIS_INVALID) {
            *error = "no gamepad axis '" + c.Str(0) + "'";
            return true;
        }
        input->QueueGamepadAxis(axis, static_cast<float>(c.Number(1)));
    } else if (n == "gamepad-down" || n == "gamepad-up") {
        const auto button = SDL_GameControllerGetButtonFromString(c.Str(0).c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID) {
            *error = "no gamepad button '" + c.Str(0) + "'";
            return true;
        }
        input->QueueGamepadButton(button, n == "gamepad-down");
    } else if (n == "mouse-motion") {
        input->QueueMouseMotion(at(0));
    } else if (n == "wheel") {
        input->QueueMouseWheel(static_cast<float>(c.Number(0)));
    } else if (n == "focus-lost") {
        input->QueueFocusLost();
    }
    return true;
}

}  // namespace app
