#include "engine/platform/BrowserStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

void CommitDataFolder() {
#ifdef __EMSCRIPTEN__
    // The page coalesces requests made while a copy is under way into one more copy.
    EM_ASM({
        if (Module.qwCommitDataFolder) Module.qwCommitDataFolder();
    });
#endif
}

}  // namespace engine
