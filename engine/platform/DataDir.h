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
    // The two below are left where they are, never replaced by the backup and never written
    // over: the progress in them may be good, the game only cannot read it now.
    Unreadable,  // there, but not readable by us (no read permission, an I/O error)
    OtherKey,    // intact, but enciphered with another store key than the one in use
    NotAFile,    // a folder, a named pipe, a device: kept aside like a damaged file
};
struct FileVerdict {
    FileCheck check = FileCheck::Ok;
    std::string reason;  // for Damaged / Newer: a short phrase, e.g. "authentication failed"
};
using FileValidator = std::function<FileVerdict(const std::string& bytes)>;

// What stands under a file's name when it is not a regular file, from its stat mode:
// "a folder, not a file", "a named pipe, not a file", ...
std::string WhatIsNotAFile(unsigned mode);

// "<file>.bak": the previous good version, kept by WriteFileAtomically.
std::filesystem::path BackupPathFor(const std::filesystem::path& file);

// Failed: far too large to be one of ours. NotAFile: a folder, a named pipe, a device (the
// message says which). Unreadable: a file that cannot be opened or read (no permission, I/O).
enum class ReadResult { Ok, Missing, Failed, Unreadable, NotAFile };
// Reads a whole regular file (at most a few MiB: store files are small), never blocking on
// a named pipe or a device. On Failed or Unreadable, `error` says why, naming the file.
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string* bytes, std::string* error);

// Replaces `file` with `bytes` so that at every instant (a kill at any point) `file` holds a
// complete old or new version, and `<file>.bak` holds the version before the new one:
//   1. write `<file>.tmp` and fsync it;
//   2. if the current file is good (per `checkCurrent`, when given) it becomes the backup:
//      hard-linked (or copied) to `<file>.bak.tmp`, renamed over `<file>.bak`; a current file
//      that is not good (changed on disk since it was loaded) is kept aside instead, with a
//      warning, and the older backup stays; a current file that is unreadable or under
//      another key is never written over (false);
//   a folder or other non-file in the way of `<file>.tmp` or `<file>.bak` is kept aside with
//   a warning (so one stray folder cannot stop every save);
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

// Refused: a file is there that the game cannot read now but must keep (Unreadable or
// OtherKey); the caller keeps its values in memory and must not write over the files.
enum class LoadSource { Defaults, File, Backup, Refused };
// Loads `file` through `parse` (which keeps the result only when it answers Ok). A damaged or
// newer file is kept aside (see MoveAside) and `<file>.bak` is tried next; a damaged or newer
// backup is kept aside too, and the caller starts from defaults. An unreadable file or one
// under another key (main or backup) is left in place and the backup is not loaded over it:
// Refused. Logs exactly one error line when something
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
