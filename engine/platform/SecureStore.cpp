/*
 * Keeps named int and bool values in memory and saves them as one enciphered, authenticated file
 * under a 32-byte key. The key comes from an environment variable or from a key file in the data
 * folder, which is created when allowed. A SecureStore loads once in its constructor, changes its
 * map through Set and marks itself dirty, and Flush writes the whole map through Encode. Decode is
 * the counterpart and gives a verdict on bytes read from disk, so damage, another key and a newer
 * format can be told apart. Without a key or a file the store goes on in memory.
 */
#include "engine/platform/SecureStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/BrowserStorage.h"
#include "engine/platform/DataDir.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kWhat = "progress store";
constexpr unsigned char kMagic[4] = {'Q', 'W', 'P', 'S'};
// Format 1: magic and format number. Format 2 adds the id of the key the file was written
// with, so a file under another key is told apart from a damaged one.
constexpr std::size_t kBaseHeaderSize = 8;
constexpr std::size_t kKeyIdSize = 16;
// 8 + 16 = 24 bytes for format 2. These sizes describe files already on disk, so changing one
// makes them unreadable unless Decode keeps a branch for the old layout.
constexpr std::size_t kHeaderSize = kBaseHeaderSize + kKeyIdSize;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The cipher reads exactly this many bytes from StoreKey::data(), so a difference in size must
// stop the build.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == StoreKey::kSize);

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

bool SodiumReady() {
    // sodium_init returns 0 at first start, 1 when it was already started and -1 on failure, so
    // both good results count. The static keeps the answer for the whole process: a failure is not
    // tried again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Serialising is the test itself: dump throws type_error on bad UTF-8. Encode uses the same call,
// so a name accepted here does not make a later save fail.
bool IsValidUtf8(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// ---- the file form -------------------------------------------------------------------

using KeyId = std::array<unsigned char, kKeyIdSize>;

// A keyed hash of a fixed text under the store key: the same key always gives the same id,
// and the id tells nothing about the key.
KeyId KeyIdOf(const StoreKey& key) {
    static constexpr char kLabel[] = "quellwick progress store key id";
    KeyId id{};
    // sizeof counts the terminating zero, and the minus 1 leaves it out of the hash. Decode looks
    // at the id only after authentication has failed, to choose the right message.
    crypto_generichash(id.data(), id.size(), reinterpret_cast<const unsigned char*>(kLabel), sizeof kLabel - 1,
                       key.data(), StoreKey::kSize);
    return id;
}

// The first bytes of a key id, enough to tell keys apart in a message.
std::string ShortId(const unsigned char* id) {
    // Four bytes give eight digits, and the ninth place is for the terminating zero that
    // sodium_bin2hex writes.
    char hex[9];
    sodium_bin2hex(hex, sizeof hex, id, 4);
    return hex;
}

// The format number is stored low byte first whatever the machine's own order, so format 2 is 02
// 00 00 00. Decode puts it together in the same order.
std::array<unsigned char, kHeaderSize> Header(std::uint32_t format, const KeyId& keyId) {
    std::array<unsigned char, kHeaderSize> header{kMagic[0],
                                                  kMagic[1],
                                                  kMagic[2],
                                                  kMagic[3],
                                                  static_cast<unsigned char>(format & 0xff),
                                                  static_cast<unsigned char>((format >> 8) & 0xff),
                                                  static_cast<unsigned char>((format >> 16) & 0xff),
                                                  static_cast<unsigned char>((format >> 24) & 0xff)};
    std::memcpy(header.data() + kBaseHeaderSize, keyId.data(), kKeyIdSize);
    return header;
}

// Throws json::type_error for a key that is not valid UTF-8 (Set refuses those).
std::string Encode(const SecureValues& values, const StoreKey& key) {
    json payload = json::object();
    for (const auto& [name, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            payload[name] = *i;
        else
            payload[name] = std::get<bool>(value);
    }
    // The values sit one level down under "values", which Decode insists on. A single level of 3
    // gives {"values":{"level":3}}, 22 bytes.
    const std::string plain = json{{"values", std::move(payload)}}.dump();

    const auto header = Header(SecureStore::kFormat, KeyIdOf(key));
    // The layout is header, nonce, then ciphertext with its tag. For 22 bytes of plain text that
    // is 24 + 24 + 22 + 16 = 86 bytes.
    std::string file(kHeaderSize + kNonceSize + plain.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(file.data());
    std::memcpy(out, header.data(), kHeaderSize);
    unsigned char* nonce = out + kHeaderSize;
    // A nonce must not be used twice under one key. A fresh random one for each save needs no
    // counter on disk, and 24 bytes make a repeat practically impossible.
    randombytes_buf(nonce, kNonceSize);
    unsigned long long cipherSize = 0;
    // The header goes in as additional data: it stays readable but is covered by the tag, so a
    // change to the format number or key id makes decryption fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceSize, &cipherSize,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               header.data(), kHeaderSize, nullptr, nonce, key.data());
    file.resize(kHeaderSize + kNonceSize + cipherSize);
    return file;
}

// The checks run from cheap to costly, and each length is tested before the bytes behind it are
// read. out may be null when only the verdict matters; it is written just before success, so a
// failed call leaves the caller's values as they were.
FileVerdict Decode(const std::string& file, const StoreKey& key, SecureValues* out) {
    if (file.empty()) return {FileCheck::Damaged, "the file is empty"};
    if (file.size() < kBaseHeaderSize)
        return {FileCheck::Damaged, "cut short: " + std::to_string(file.size()) + " bytes"};
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return {FileCheck::Damaged, "not a progress store file"};
    const std::uint32_t format = std::uint32_t(bytes[4]) | std::uint32_t(bytes[5]) << 8 |
                                 std::uint32_t(bytes[6]) << 16 | std::uint32_t(bytes[7]) << 24;
    if (format == 0) return {FileCheck::Damaged, "unknown format 0"};
    // Decided from the first eight bytes alone, because a later format may lay out the rest
    // differently. Its own verdict keeps such a file from being reported as damaged.
    if (format > SecureStore::kFormat)
        return {FileCheck::Newer, "format " + std::to_string(format) + ", this version reads format " +
                                      std::to_string(SecureStore::kFormat)};
    // Files written before the key id was added (format 1) are read as they always were.
    const std::size_t headerSize = format == 1 ? kBaseHeaderSize : kHeaderSize;
    // Also keeps the subtractions below from wrapping around, since the sizes are unsigned. The
    // least is 24 + 24 + 16 = 64 bytes for format 2 and 48 for format 1.
    if (file.size() < headerSize + kNonceSize + kTagSize)
        return {FileCheck::Damaged, "cut short: " + std::to_string(file.size()) + " bytes"};
    const KeyId ours = KeyIdOf(key);
    // Format 1 carries no id to compare, so it counts as the same key and skips the other-key
    // branch below.
    const bool sameKey = format == 1 || sodium_memcmp(bytes + kBaseHeaderSize, ours.data(), kKeyIdSize) == 0;

    const unsigned char* nonce = bytes + headerSize;
    const unsigned char* cipher = nonce + kNonceSize;
    const std::size_t cipherSize = file.size() - headerSize - kNonceSize;
    // The tag is part of cipherSize but not of the text: an 86-byte file has 86 - 24 - 24 = 38
    // bytes here, which leaves 22 for the plain text.
    std::string plain(cipherSize - kTagSize, '\0');
    unsigned long long plainSize = 0;
    // The additional data is the header as found in the file, not a rebuilt one, so any altered
    // header byte fails here. The contents are not looked at until this call has succeeded.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plainSize,
                                                   nullptr, cipher, cipherSize, bytes, headerSize, nonce,
                                                   key.data()) != 0) {
        // A foreign id can mean another key or a damaged id. Format 1 does not get here, so the
        // full header size is right for the second try.
        if (!sameKey) {
            // Ours after all if it authenticates with our id put back: only the id was altered.
            auto header = Header(format, ours);
            std::string scratch(cipherSize - kTagSize, '\0');
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(scratch.data()), nullptr,
                                                           nullptr, cipher, cipherSize, header.data(), kHeaderSize,
                                                           nonce, key.data()) == 0) {
                // The second try only settles which message to give. Its plain text is wiped and
                // the file is still refused.
                sodium_memzero(scratch.data(), scratch.size());
                return {FileCheck::Damaged, "the key id in its header is altered"};
            }
            return {FileCheck::OtherKey, "key id " + ShortId(bytes + kBaseHeaderSize) + ", the key in use has id " +
                                             ShortId(ours.data())};
        }
        if (format == 1)
            return {FileCheck::Damaged, "authentication failed: altered, cut short or enciphered with another key"};
        return {FileCheck::Damaged, "authentication failed: altered or cut short"};
    }
    plain.resize(plainSize);

    // With exceptions off, a parse error comes back as a discarded value, which the next line
    // turns into a verdict.
    const json doc = json::parse(plain, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {FileCheck::Damaged, "unreadable contents"};
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return {FileCheck::Damaged, "unreadable contents"};
    SecureValues result;
    // The values are gathered in a local map and one unsuitable entry refuses the whole file, so a
    // caller does not get half of the progress.
    for (const auto& [name, value] : values->items()) {
        if (value.is_boolean()) {
            // The JSON library holds numbers without a minus sign as unsigned and negative ones as
            // signed, hence two range checks. 2147483648 is refused, -2147483648 is accepted, and
            // 3.0 is refused as a floating-point number.
            result.emplace(name, value.get<bool>());
        } else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT_MAX)) {
            result.emplace(name, static_cast<int>(value.get<std::uint64_t>()));
        } else if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= INT_MIN &&
                   value.get<std::int64_t>() <= INT_MAX) {
            result.emplace(name, static_cast<int>(value.get<std::int64_t>()));
        } else {
            return {FileCheck::Damaged, "unexpected value under \"" + name + "\""};
        }
    }
    if (out) *out = std::move(result);
    return {};
}

// ---- the key ---------------------------------------------------------------------------

enum class KeyFileResult { Ok, Missing, Damaged, Failed };

// Fills key only for Ok, and reason only for Damaged and Failed. Both pointers are written without
// a test, so neither may be null.
KeyFileResult ReadKeyFile(const fs::path& path, StoreKey* key, std::string* reason) {
    // Non-blocking: a named pipe under the key's name must not hang the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A path whose parent is not a directory counts as missing, just as an absent file does.
        if (errno == ENOENT || errno == ENOTDIR) return KeyFileResult::Missing;
        *reason = ErrnoText(errno);
        return KeyFileResult::Failed;
    }
    // The open descriptor is inspected rather than the path, so the checks apply to the very file
    // that is read. Starting from zero lets st_mode == 0 stand for a failed fstat in the message
    // below.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = st.st_mode != 0 ? "it is " + WhatIsNotAFile(st.st_mode) : "it cannot be inspected";
        ::close(fd);
        return KeyFileResult::Failed;
    }
    // Room for the 64 digits and some trailing blanks. A file of 200 digits fills the buffer, is
    // read no further, and is then refused because 130 characters are not 64.
    std::array<char, 130> buffer{};
    std::size_t size = 0;
    while (size < buffer.size()) {
        ssize_t n = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *reason = ErrnoText(errno);
            ::close(fd);
            sodium_memzero(buffer.data(), buffer.size());
            return KeyFileResult::Failed;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    // Allow an editor's trailing newline or spaces.
    while (size > 0 && std::strchr(" \t\r\n", buffer[size - 1]) != nullptr && buffer[size - 1] != '\0') --size;
    auto parsed = StoreKey::FromHex(std::string_view(buffer.data(), size));
    // Wiped before the result is looked at, so the returns below leave no key text on the stack.
    sodium_memzero(buffer.data(), buffer.size());
    if (!parsed) {
        ::close(fd);
        *reason = "not 64 hexadecimal characters";
        return KeyFileResult::Damaged;
    }
    // Tests the permission bits of group and others: 0644 leaves 044 and is tightened, 0600 leaves
    // 0. If tightening fails the key is still used, with a warning.
    if ((st.st_mode & 077) != 0) {
        if (::fchmod(fd, 0600) == 0)
            Log::Warning("the progress store key file " + path.string() + " was readable by others; made it owner-only");
        else
            Log::Warning("the progress store key file " + path.string() + " is readable by others and cannot be made "
                         "owner-only: " + ErrnoText(errno));
    }
    ::close(fd);
    *key = std::move(*parsed);
    return KeyFileResult::Ok;
}

// AlreadyThere is not an error: another process finished its key first, and LoadKey then reads
// that one.
enum class CreateResult { Created, AlreadyThere, Failed };

// Creates the key file complete or not at all: written owner-only (O_EXCL, 0600, so it is
// never readable by others even for an instant) under a staging name, then linked into place.
CreateResult CreateKeyFile(const fs::path& path, StoreKey* key, std::string* error) {
    if (!EnsureDir(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error))
        return CreateResult::Failed;
    fs::path staging = path;
    // The staging file lies in the same folder as the final one, because neither link nor rename
    // works across file systems.
    staging += ".tmp";
    // A staging file left by a run that stopped halfway would make the O_EXCL open below fail.
    // Finding none is the usual case.
    if (::unlink(staging.c_str()) != 0 && errno != ENOENT) {
        *error = "cannot remove the stale " + staging.string() + ": " + ErrnoText(errno);
        return CreateResult::Failed;
    }
    int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot create " + staging.string() + ": " + ErrnoText(errno);
        return CreateResult::Failed;
    }
    (void)::fchmod(fd, 0600);  // exactly owner read/write, whatever the umask left
    StoreKey fresh = StoreKey::Random();
    std::array<char, 2 * StoreKey::kSize + 1> hex{};
    // Writes 64 digits and a terminating zero into 65 bytes. The next line turns that zero into
    // the newline that ReadKeyFile strips again.
    sodium_bin2hex(hex.data(), hex.size(), fresh.data(), StoreKey::kSize);
    hex.back() = '\n';
    bool ok = true;
    for (std::size_t done = 0; ok && done < hex.size();) {
        // write may take fewer bytes than asked, so the loop goes on from done. An interrupted
        // call is repeated with nothing counted.
        ssize_t n = ::write(fd, hex.data() + done, hex.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    sodium_memzero(hex.data(), hex.size());
    // The contents must reach the disk before the file gets its final name; otherwise a power cut
    // could leave the name on an empty file.
    if (!ok || ::fsync(fd) != 0) {
        *error = "cannot write " + staging.string() + ": " + ErrnoText(errno);
        ::close(fd);
        ::unlink(staging.c_str());
        return CreateResult::Failed;
    }
    ::close(fd);
    // Unlike rename, link fails when the name already exists. A key another process has just put
    // there is kept, along with the progress written under it.
    if (::link(staging.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) {
            ::unlink(staging.c_str());
            return CreateResult::AlreadyThere;
        }
        // No hard links on this file system.
        if (::rename(staging.c_str(), path.c_str()) != 0) {
            *error = "cannot rename " + staging.string() + " to " + path.string() + ": " + ErrnoText(errno);
            ::unlink(staging.c_str());
            return CreateResult::Failed;
        }
    } else {
        ::unlink(staging.c_str());
    }
    // The new name is an entry in the folder, so the folder is synced as well. This is a best
    // effort: a failure does not undo the key.
    int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    CommitDataFolder();
    *key = std::move(fresh);
    return CreateResult::Created;
}

// The environment variable goes before the key file, and a malformed one falls through to the
// file. With create false nothing is created or moved, so a damaged key file stays where it is. An
// empty result means that progress can be neither read nor saved.
std::optional<StoreKey> LoadKey(const fs::path& dataDir, bool create) {
    if (!SodiumReady()) {
        Log::Error("the cipher library cannot start; progress can be neither read nor saved");
        return std::nullopt;
    }
    const fs::path keyFile = dataDir / SecureStore::kKeyFileName;
    const char* env = std::getenv(SecureStore::kKeyEnvVar);
    if (env != nullptr && *env != '\0') {
        if (auto key = StoreKey::FromHex(env)) return key;
        // Never echo the value: it is meant to be a secret, even when it is malformed.
        Log::Error(std::string(SecureStore::kKeyEnvVar) +
                   " is set but is not 64 hexadecimal characters; ignoring it and using the key file " +
                   keyFile.string());
    }
    // The second round is for losing a race: the file is missing, CreateKeyFile answers
    // AlreadyThere, and the next round reads the winner's key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        StoreKey key;
        std::string reason;
        switch (ReadKeyFile(keyFile, &key, &reason)) {
            case KeyFileResult::Ok: return key;
            case KeyFileResult::Failed:
                Log::Error("cannot read the progress store key file " + keyFile.string() + ": " + reason +
                           "; progress can be neither read nor saved");
                return std::nullopt;
            case KeyFileResult::Damaged: {
                if (!create) {
                    Log::Error("the progress store key file " + keyFile.string() + " is damaged (" + reason + ")");
                    return std::nullopt;
                }
                std::string why;
                // The damaged file is moved rather than deleted, because a person may still be
                // able to recover the key from it. Without a successful move no new key is made.
                auto aside = MoveAside(keyFile, &why);
                if (!aside) {
                    Log::Error("the progress store key file " + keyFile.string() + " is damaged (" + reason +
                               ") and cannot be moved aside (" + why + "); progress can be neither read nor saved");
                    return std::nullopt;
                }
                Log::Error("the progress store key file " + keyFile.string() + " is damaged (" + reason +
                           "); kept as " + aside->string() +
                           " and replaced by a new key; progress enciphered with the old key cannot be read");
                // Leaves only the switch. Control goes on to CreateKeyFile below, now that the
                // name is free.
                break;
            }
            case KeyFileResult::Missing:
                // Returned without a log line, so a caller that only wants to look has to report
                // the missing key itself.
                if (!create) return std::nullopt;
                break;
        }
        std::string error;
        switch (CreateKeyFile(keyFile, &key, &error)) {
            case CreateResult::Created:
                Log::Info("created the progress store key file " + keyFile.string());
                return key;
            // Inside a switch, continue still belongs to the for loop, so this starts the next
            // attempt.
            case CreateResult::AlreadyThere: continue;  // made by someone else meanwhile: read that one
            case CreateResult::Failed:
                Log::Error("cannot create the progress store key file " + keyFile.string() + ": " + error +
                           "; progress cannot be saved");
                return std::nullopt;
        }
    }
    // Reached when both rounds ended with AlreadyThere, for instance when the file keeps appearing
    // and vanishing between the read and the link.
    Log::Error("cannot settle on a progress store key in " + dataDir.string() + "; progress cannot be saved");
    return std::nullopt;
}

}  // namespace

// ---- StoreKey --------------------------------------------------------------------------

StoreKey::StoreKey() = default;
// Written out because declaring the move operations would otherwise delete the copy ones. Each
// copy holds its own bytes and wipes them in its destructor.
StoreKey::StoreKey(const StoreKey& other) : bytes_(other.bytes_) {}
StoreKey& StoreKey::operator=(const StoreKey& other) {
    bytes_ = other.bytes_;
    return *this;
}
// Moving an array merely copies it, so the source is wiped by hand to keep the secret from
// lingering in a second place. The source must not be used as a key afterwards.
StoreKey::StoreKey(StoreKey&& other) noexcept : bytes_(other.bytes_) {
    sodium_memzero(other.bytes_.data(), kSize);
}
StoreKey& StoreKey::operator=(StoreKey&& other) noexcept {
    // Without this test, a key moved onto itself would be wiped.
    if (this != &other) {
        bytes_ = other.bytes_;
        sodium_memzero(other.bytes_.data(), kSize);
    }
    return *this;
}
// sodium_memzero is used because a compiler may drop an ordinary memset on an object that is about
// to end.
StoreKey::~StoreKey() { sodium_memzero(bytes_.data(), kSize); }

std::optional<StoreKey> StoreKey::FromHex(std::string_view hex) {
    if (hex.size() != 2 * kSize) return std::nullopt;
    StoreKey key;
    std::size_t length = 0;
    const char* end = nullptr;
    // sodium_hex2bin stops at the first character that is not a digit and can still report
    // success. With a g at index 10 it yields 5 bytes, which the length and end tests refuse.
    if (sodium_hex2bin(key.bytes_.data(), kSize, hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != kSize || end != hex.data() + hex.size())
        return std::nullopt;
    return key;
}

// Starts the library itself, so a caller need not have done so.
StoreKey StoreKey::Random() {
    (void)SodiumReady();
    StoreKey key;
    randombytes_buf(key.bytes_.data(), kSize);
    return key;
}

bool StoreKey::operator==(const StoreKey& other) const {
    // Compares in constant time, so the duration does not show how many leading bytes agree.
    return sodium_memcmp(bytes_.data(), other.bytes_.data(), kSize) == 0;
}

std::optional<StoreKey> LoadOrCreateStoreKey(const fs::path& dataDir) { return LoadKey(dataDir, true); }
std::optional<StoreKey> LoadStoreKey(const fs::path& dataDir) { return LoadKey(dataDir, false); }

// ---- SecureStore -----------------------------------------------------------------------

SecureStore::SecureStore(fs::path file, std::optional<StoreKey> key) : file_(std::move(file)), key_(std::move(key)) {
    if (file_.empty() || !key_ || !SodiumReady()) return;  // in memory only; the key loader has said why
    // Decode fills this only on success, so a file that fails its checks leaves no values in it.
    SecureValues loaded;
    const LoadSource source =
        LoadWithBackup(file_, kWhat, [&](const std::string& bytes) { return Decode(bytes, *key_, &loaded); });
    values_ = std::move(loaded);
    // Progress that came from the backup must be written to the main file at the next flush.
    dirty_ = source == LoadSource::Backup;
    // Files the game cannot read now but that may hold the player's progress: this run
    // keeps its progress in memory and never writes over them.
    refused_ = source == LoadSource::Refused;
}

SecureStore SecureStore::Open(const fs::path& dataDir) {
    // A missing key does not fail the call: the store still takes and returns values, but Flush
    // returns false.
    return SecureStore(dataDir / kFileName, LoadOrCreateStoreKey(dataDir));
}

void SecureStore::Set(const std::string& key, SecureValue value) {
    // Refused at once, because a single bad name in the map would make every later Encode throw
    // and so block the saving of all values.
    if (!IsValidUtf8(key)) {
        Log::Warning(std::string(kWhat) + " " + file_.string() + ": refused a key that is not valid UTF-8");
        return;
    }
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        // Setting the same value again leaves the store clean and spares a write. The type counts
        // too: an int 1 over a bool true is a change and replaces it.
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

void SecureStore::SetInt(const std::string& key, int value) { Set(key, value); }
void SecureStore::SetBool(const std::string& key, bool value) { Set(key, value); }

int SecureStore::GetInt(const std::string& key, int defaultValue) const {
    return TypedValueOr<int>(values_, key, defaultValue);
}

bool SecureStore::GetBool(const std::string& key, bool defaultValue) const {
    return TypedValueOr<bool>(values_, key, defaultValue);
}

// Returns true when the file holds the current values, false when they exist in memory alone. The
// no-file and refused cases are logged once per store, since Flush may be called often.
bool SecureStore::Flush() {
    if (file_.empty()) {
        if (!std::exchange(toldNoFile_, true))
            Log::Error(std::string("cannot save the ") + kWhat +
                       ": it has no file (no data folder); the progress stays in memory");
        return false;
    }
    if (!key_ || !SodiumReady()) {
        Log::Error("cannot save " + std::string(kWhat) + " " + file_.string() +
                   ": no store key is available; the progress stays in memory");
        return false;
    }
    if (refused_) {
        if (!std::exchange(toldRefused_, true))
            Log::Error("not saving " + std::string(kWhat) + " " + file_.string() +
                       ": the progress on disk could not be read (said above) and is kept as it is; "
                       "the progress of this run stays in memory");
        return false;
    }
    struct stat st {};
    // A clean store is written again if its file has gone, so the first flush of a new store
    // creates the file even with no values set.
    if (!dirty_ && ::lstat(file_.c_str(), &st) == 0) return true;
    std::string error;
    if (!WriteFile(file_, *key_, values_, &error)) {
        Log::Error(error + "; the progress stays in memory");
        return false;
    }
    // Cleared only after a successful write, so a failed flush is tried again by the next one.
    dirty_ = false;
    return true;
}

// Reads one named file without a store object and without changing any store's state. error may be
// null; on failure the result is empty and error, if given, holds a full message.
std::optional<SecureValues> SecureStore::ReadFile(const fs::path& file, const StoreKey& key, std::string* error) {
    if (!SodiumReady()) {
        if (error) *error = "the cipher library cannot start";
        return std::nullopt;
    }
    std::string bytes, why;
    switch (ReadWholeFile(file, &bytes, &why)) {
        case ReadResult::Missing:
            if (error) *error = std::string(kWhat) + " " + file.string() + " does not exist";
            return std::nullopt;
        case ReadResult::Failed:
        case ReadResult::Unreadable:
        case ReadResult::NotAFile:
            if (error) *error = std::string(kWhat) + " " + why;
            return std::nullopt;
        case ReadResult::Ok: break;
    }
    SecureValues values;
    // Values are handed out only for an Ok verdict. The other verdicts get separate wording, since
    // a newer format or another key does not mean that the file is broken.
    const FileVerdict verdict = Decode(bytes, key, &values);
    if (verdict.check != FileCheck::Ok) {
        if (error) {
            const char* phrase = verdict.check == FileCheck::Newer      ? " is from a newer version of the game ("
                                 : verdict.check == FileCheck::OtherKey ? " was written with another store key ("
                                                                        : " is damaged (";
            *error = std::string(kWhat) + " " + file.string() + phrase + verdict.reason + ")";
        }
        return std::nullopt;
    }
    return values;
}

// Writes the map it is given, dirty or not; the refused_ and dirty_ rules belong to Flush. A
// caller that comes here directly has to keep them itself.
bool SecureStore::WriteFile(const fs::path& file, const StoreKey& key, const SecureValues& values,
                            std::string* error) {
    const std::string prefix = "cannot save " + std::string(kWhat) + " " + file.string() + ": ";
    if (!SodiumReady()) {
        if (error) *error = prefix + "the cipher library cannot start";
        return false;
    }
    std::string bytes;
    try {
        // Encoding comes before the file is touched, so a bad name leaves the disk as it was. The
        // check in Set does not cover this, because values may come from another caller.
        bytes = Encode(values, key);
    } catch (const json::type_error&) {
        if (error) *error = prefix + "a key is not valid UTF-8";
        return false;
    }
    std::string why;
    // The callback judges the bytes it is given under the same key. It passes null for the values,
    // as only the verdict is wanted.
    const bool ok = WriteFileAtomically(
        file, bytes, [&](const std::string& current) { return Decode(current, key, nullptr); }, &why);
    if (!ok && error) *error = prefix + why;
    return ok;
}

}  // namespace engine
