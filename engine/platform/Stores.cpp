/*
 * Keeps one process-wide pair of stores behind static calls. Open replaces both, with file-backed
 * stores or, if the folder fails, memory-only ones; the accessors create a missing store on
 * demand. Close does not flush, so FlushAll has to come first.
 */
#include "engine/platform/Stores.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

namespace engine {
namespace {
struct State {
    std::filesystem::path dataDir;
    std::unique_ptr<PlainStore> plain;
    std::unique_ptr<SecureStore> secure;
    bool open = false;
};
State& S() {
    // Built on first use, so it does not depend on static initialisation order across files.
    static State s;
    return s;
}
}  // namespace

bool Stores::Open(const std::filesystem::path& dataDir) {
    auto& s = S();
    s.dataDir = dataDir;
    std::string error;
    if (!EnsureDir(dataDir, &error)) {
        Log::Error("the data folder " + dataDir.string() + " cannot be used: " + error + "; progress will not be kept");
        s.plain = std::make_unique<PlainStore>(std::filesystem::path());
        s.secure = std::make_unique<SecureStore>(std::filesystem::path(), std::nullopt);
        s.plain->AlreadyReportedNoFile();
        s.secure->AlreadyReportedNoFile();
        // IsOpen reports false here even though both stores exist and accept values.
        s.open = false;
        return false;
    }
    s.plain = std::make_unique<PlainStore>(dataDir / PlainStore::kFileName);
    s.secure = std::make_unique<SecureStore>(SecureStore::Open(dataDir));
    s.open = true;
    return true;
}

// References obtained from Plain or Secure dangle after this; dataDir keeps its last value.
void Stores::Close() {
    auto& s = S();
    s.plain.reset();
    s.secure.reset();
    s.open = false;
}

bool Stores::IsOpen() { return S().open; }
const std::filesystem::path& Stores::DataDir() { return S().dataDir; }

PlainStore& Stores::Plain() {
    auto& s = S();
    // Code that runs without a data folder (some tests) gets a store that keeps nothing.
    if (!s.plain) s.plain = std::make_unique<PlainStore>(std::filesystem::path());
    return *s.plain;
}

SecureStore& Stores::Secure() {
    auto& s = S();
    // After Close this yields an empty memory-only store, and IsOpen stays false.
    if (!s.secure) s.secure = std::make_unique<SecureStore>(std::filesystem::path(), std::nullopt);
    return *s.secure;
}

void Stores::FlushAll() {
    auto& s = S();
    if (s.plain) s.plain->Save();
    if (s.secure) s.secure->Flush();
}

}  // namespace engine
