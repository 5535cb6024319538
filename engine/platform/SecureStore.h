#pragma once
// The enciphered progress store: ints and bools by key, kept in one file in the data folder
// ("progress.dat") so the player's progress survives restarts and cannot be edited or read
// without the store key. Main thread only.
//
// File form: a plaintext header (magic "QWPS", format version as a little-endian uint32, and
// from format 2 on a 16-byte key id: a keyed hash that names the key without revealing it),
// a fresh random 24-byte nonce per write, then the XChaCha20-Poly1305 ciphertext (with its
// 16-byte tag) of a JSON payload {"values": {"key": 5, "other": true}}. The header is the
// additional data, so a change to any byte of the file fails authentication. Format 1 files
// (8-byte header, no key id) are still read; every write is format 2.
//
// The key is a setting: QUELLWICK_STORE_KEY (64 hex characters) when set, else the key file
// "store.key" in the data folder, created at first run owner-only. It is never logged.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

// 32 secret bytes, wiped when the object goes away. Deliberately has no way to be printed.
class StoreKey {
public:
    static constexpr std::size_t kSize = 32;

    StoreKey();  // all zero; only a placeholder
    StoreKey(const StoreKey& other);
    StoreKey& operator=(const StoreKey& other);
    StoreKey(StoreKey&& other) noexcept;
    StoreKey& operator=(StoreKey&& other) noexcept;
    ~StoreKey();

    // Exactly 64 hexadecimal characters (either case); nullopt otherwise.
    static std::optional<StoreKey> FromHex(std::string_view hex);
    static StoreKey Random();

    const unsigned char* data() const { return bytes_.data(); }
    bool operator==(const StoreKey& other) const;

private:
    std::array<unsigned char, kSize> bytes_{};
};

// The store key from QUELLWICK_STORE_KEY or `dataDir`/store.key, creating the key file with
// fresh random bytes (mode 0600) when there is none. A bad environment value is reported
// (without its content) and the key file is used instead; a damaged key file is kept aside
// and replaced. nullopt (with one error logged) when no key can be had.
std::optional<StoreKey> LoadOrCreateStoreKey(const std::filesystem::path& dataDir);
// The same, but never creates or replaces the key file (for looking at the files on disk).
std::optional<StoreKey> LoadStoreKey(const std::filesystem::path& dataDir);

using SecureValue = std::variant<int, bool>;
using SecureValues = std::map<std::string, SecureValue, std::less<>>;

class SecureStore {
public:
    static constexpr const char* kFileName = "progress.dat";
    static constexpr const char* kKeyFileName = "store.key";
    static constexpr const char* kKeyEnvVar = "QUELLWICK_STORE_KEY";
    static constexpr std::uint32_t kFormat = 2;

    // Loads `file` with `key` now. Missing file: a fresh start. Damaged or from a newer
    // version: one error line naming the file, the file is kept aside as "<file>.damaged-N"
    // (".newer-N"), and "<file>.bak" is loaded if good, else every key reads as absent.
    // Written with another key, or unreadable (no permission): one error line saying so, the
    // files stay under their own names, nothing is loaded and Flush never writes over them.
    // Without a key, or with an empty path, the store lives in memory only: nothing is read
    // and Flush fails with an error.
    SecureStore(std::filesystem::path file, std::optional<StoreKey> key);
    // `dataDir`/progress.dat with the key of LoadOrCreateStoreKey(dataDir).
    static SecureStore Open(const std::filesystem::path& dataDir);

    SecureStore(SecureStore&&) noexcept = default;
    SecureStore& operator=(SecureStore&&) noexcept = default;
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    // The game-facing operations. Keys are case-sensitive; setting a key replaces its value
    // and type. A read of an absent key or of one holding the other type gives the default.
    void SetInt(const std::string& key, int value);
    void SetBool(const std::string& key, bool value);
    int GetInt(const std::string& key, int defaultValue) const;
    bool GetBool(const std::string& key, bool defaultValue) const;
    // Writes every value atomically (the previous version stays as "<file>.bak"); writes
    // nothing when nothing changed and the file is there. On failure logs one error naming
    // the file and returns false; the values stay in memory and a later Flush retries.
    bool Flush();
    // For an in-memory store whose caller has already said why nothing will be kept: flushes
    // still fail, without a line of their own.
    void AlreadyReportedNoFile() { toldNoFile_ = true; }

    const std::filesystem::path& File() const { return file_; }

    // Decrypts what `file` holds on disk right now. nullopt with `error` (naming the file)
    // when it is missing, damaged, from a newer version or enciphered with another key.
    static std::optional<SecureValues> ReadFile(const std::filesystem::path& file, const StoreKey& key,
                                                std::string* error = nullptr);
    // Writes `values` to `file` exactly as Flush does (for test set-up and tools).
    static bool WriteFile(const std::filesystem::path& file, const StoreKey& key, const SecureValues& values,
                          std::string* error = nullptr);

private:
    void Set(const std::string& key, SecureValue value);

    std::filesystem::path file_;
    std::optional<StoreKey> key_;
    SecureValues values_;
    bool dirty_ = false;
    bool toldNoFile_ = false;  // the in-memory store says so once, not at every flush
    bool refused_ = false;     // the files on disk must be kept: nothing is written
    bool toldRefused_ = false;
};

}  // namespace engine
