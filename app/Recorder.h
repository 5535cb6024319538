#pragma once
// Recording what the player does in a live window as a script, and the low-level input
// commands that play such a script back. A recording starts with the stored progress and
// settings as set-up lines and ends each frame with `step DT`, so a headless replay with
// the same seed goes through the very same frames.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/input/Input.h"

namespace engine {
class Engine;
}

namespace app {

class Game;

class Recorder {
public:
    // Opens `file` and writes the header and the stores' current contents.
    Recorder(const std::string& file, std::uint64_t seed, int width = 1280, int height = 720);
    bool Ok() const { return out_.good(); }
    const std::string& Error() const { return error_; }

    // Installs itself on the engine's input; events applied in a frame are written with
    // that frame's step once the frame is over.
    void Attach(engine::Engine& engine);
    // Call between frames (before each step) and once after the last.
    void FrameBoundary(engine::Engine& engine);

    static std::string Line(const engine::Input::Event& e);

private:
    std::ofstream out_;
    std::string error_;
    std::vector<std::string> pending_;
    std::uint64_t lastFrame_ = 0;
};

// The input commands of a script (step, pointer-*, touch-*, gamepad-*, mouse-motion, focus-lost,
// wheel). False when `c` is not one of them; otherwise true, with `error` set on failure.
bool ExecuteInputCommand(Game& game, const ScriptCommand& c, std::string* error);

}  // namespace app
