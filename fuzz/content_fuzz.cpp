// Any bytes as a scene file: the loader must either build the scene or report what is wrong,
// never crash, hang or leak. One engine serves every input, as one game loads many scenes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {
// Kept for the whole process and never torn down: the handle table it uses is itself a
// process-wide static, which may be gone by the time a static engine would be destroyed.
engine::Engine& TheEngine() {
    static engine::Engine* engine = [] {
        engine::EngineConfig config;
        config.headless = true;
        return new engine::Engine(config);
    }();
    return *engine;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine& engine = TheEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (engine.LoadSceneFromJson("Fuzz", text, "fuzz.json")) {
        engine.Step(0.02f);  // the loaded objects live one frame
        engine.Step(0.02f);
    }
    engine::Log::Clear();
    return 0;
}
