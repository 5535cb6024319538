#pragma once
// The two preference stores of the running game, opened once in the data folder: the
// plain store (settings such as the consent flag) and the enciphered progress store.
#include <filesystem>
#include <string>

#include "engine/platform/PlainStore.h"
#include "engine/platform/SecureStore.h"

namespace engine {

class Stores {
public:
    // Opens both stores in `dataDir` (created if needed). False, with a logged error, if the
    // folder cannot be made; the stores then live in memory only.
    static bool Open(const std::filesystem::path& dataDir);
    static void Close();
    static bool IsOpen();
    static const std::filesystem::path& DataDir();

    static PlainStore& Plain();
    static SecureStore& Secure();
    // Writes both (at quit and when the window closes).
    static void FlushAll();
};

}  // namespace engine
