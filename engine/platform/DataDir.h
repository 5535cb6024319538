#pragma once
// The per-user data folder and the file handling both preference stores share: atomic
// replacement with a backup, keeping damaged files aside, and loading with a fallback to
// the backup. All of it is main-thread code; nothing here locks.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <string_view>

namespace engine {

// The platform's per-user folder for this game (created if needed by the platform call);
// falls back to $HOME/.local/share/quellwick when the platform cannot say.
std::filesystem::path DefaultDataDir();

// Creates `dir` and its parents if missing. False with a message naming the folder otherwise.
bool EnsureDir(const std::filesystem::path& dir, std::string* error);

// What a store makes of the bytes of one of its files.
enum class FileCheck {
    Ok,       // a complete file this version can read
    Damaged,  // cut short, altered, garbage, unreadable
    Newer,    // written by a newer version of the game: must never be overwritten silently
};
struct FileVerdict {
    FileCheck check = FileCheck::Ok;
    std::string reason;  // for Damaged / Newer: a short phrase, e.g. "authentication failed"
};
using FileValidator = std::function<FileVerdict(const std::string& bytes)>;

// "<file>.bak": the previous good version, kept by WriteFileAtomically.
std::filesystem::path BackupPathFor(const std::filesystem::path& file);

enum class ReadResult { Ok, Missing, Failed };
// Reads a whole regular file (at most a few MiB: store files are small). On Failed, `error`
// says why, naming the file.
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string* bytes, std::string* error);

// Replaces `file` with `bytes` so that at every instant (a kill at any point) `file` holds a
// complete old or new version, and `<file>.bak` holds the version before the new one:
//   1. write `<file>.tmp` and fsync it;
//   2. if the current file is good (per `checkCurrent`, when given) it becomes the backup:
//      hard-linked (or copied) to `<file>.bak.tmp`, renamed over `<file>.bak`; a current file
//      that is not good (changed on disk since it was loaded) is kept aside instead, with a
//      warning, and the older backup stays;
//   3. rename `<file>.tmp` over `file`; 4. fsync the folder.
// On failure returns false with a message naming the file; the existing file is untouched.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const FileValidator& checkCurrent, std::string* error);

// Names of kept-aside files: "<file>.damaged-N", and "<file>.newer-N" for a file written by a
// newer version of the game (progress that must not be lost, only not read by this version).
inline constexpr std::string_view kDamagedLabel = "damaged";
inline constexpr std::string_view kNewerLabel = "newer";

// Renames a file to the first free "<file>.<label>-N" (N = 1, 2, ...) so it can be inspected
// later and never overwritten. Returns the new name, or nullopt with a message.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string* error,
                                               std::string_view label = kDamagedLabel);

enum class LoadSource { Defaults, File, Backup };
// Loads `file` through `parse` (which keeps the result only when it answers Ok). A damaged or
// newer file is kept aside (see MoveAside) and `<file>.bak` is tried next; a damaged or newer
// backup is kept aside too, and the caller starts from defaults. Logs exactly one error line when something
// was wrong, naming the file; `what` names the store in messages ("progress store").
LoadSource LoadWithBackup(const std::filesystem::path& file, std::string_view what,
                          const FileValidator& parse);

// The value of `key` in a typed map when it holds a T; the default otherwise (absent key,
// or a value of another type).
template <class T, class Map>
T TypedValueOr(const Map& values, const std::string& key, const T& defaultValue) {
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
}

}  // namespace engine
