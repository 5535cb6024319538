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

// The engine's plain preference store as game code uses it.
struct PlayerPrefs {
    static int GetInt(const std::string& key, int defaultValue = 0) { return Stores::Plain().GetInt(key, defaultValue); }
    static float GetFloat(const std::string& key, float defaultValue = 0) { return Stores::Plain().GetFloat(key, defaultValue); }
    static std::string GetString(const std::string& key, const std::string& d = {}) { return Stores::Plain().GetString(key, d); }
    static void SetInt(const std::string& key, int value) { Stores::Plain().SetInt(key, value); }
    static void SetFloat(const std::string& key, float value) { Stores::Plain().SetFloat(key, value); }
    static void SetString(const std::string& key, const std::string& value) { Stores::Plain().SetString(key, value); }
    static bool HasKey(const std::string& key) { return Stores::Plain().HasKey(key); }
    static void Save() { Stores::Plain().Save(); }
};

}  // namespace engine
