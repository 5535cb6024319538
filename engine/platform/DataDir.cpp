#include "engine/platform/DataDir.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/BrowserStorage.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Store files are tiny; anything far bigger is not one of ours and is not read into memory.
constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

// Takes the code as an argument so a caller can save errno before cleanup calls change it.
std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Appends to the whole name: "a.json" with ".tmp" becomes "a.json.tmp". The operator += adds no
// separator, where /= would.
fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

// A bare file name has an empty parent path, which cannot be opened as a folder, so the current
// folder is named explicitly.
fs::path FolderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

}  // namespace

std::string WhatIsNotAFile(unsigned mode) {
    const mode_t m = static_cast<mode_t>(mode);
    if (S_ISDIR(m)) return "a folder, not a file";
    if (S_ISFIFO(m)) return "a named pipe, not a file";
    if (S_ISSOCK(m)) return "a socket, not a file";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device, not a file";
    if (S_ISLNK(m)) return "a symbolic link, not a file";
    return "not a regular file";
}

namespace {

// Reads the file; on failure `reason` says why without naming the file.
ReadResult ReadRaw(const fs::path& file, std::string* bytes, std::string* reason) {
    // Non-blocking, so a named pipe in the file's place is refused at once instead of
    // waiting for a writer that never comes; regular files read the same either way.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR: a part of the path is a file, so this file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        *reason = "cannot be opened: " + ErrnoText(errno);
        return ReadResult::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *reason = "cannot be inspected: " + ErrnoText(errno);
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = WhatIsNotAFile(st.st_mode);
        ::close(fd);
        return ReadResult::NotAFile;
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxFileSize) {
        *reason = "far too large (" + std::to_string(st.st_size) + " bytes)";
        ::close(fd);
        return ReadResult::Failed;
    }
    std::string data;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            *reason = "cannot be read: " + ErrnoText(errno);
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > kMaxFileSize) {
            *reason = "far too large";
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    *bytes = std::move(data);
    return ReadResult::Ok;
}

// write may accept fewer bytes than asked, so the loop continues from where it stopped: if 4096 of
// 10000 bytes were taken, the next call starts at offset 4096 with 5904 left.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates `file` (which must not exist) owner-only, writes `bytes` and fsyncs it.
bool WriteNewFile(const fs::path& file, std::string_view bytes, std::string* error) {
    // O_EXCL makes the call fail if the name exists, so callers remove leftovers with RemoveStale
    // first.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot create " + file.string() + ": " + ErrnoText(errno);
        return false;
    }
    // From here on each failure removes the file again, so no half-written staging file stays
    // behind.
    if (!WriteAll(fd, bytes)) {
        *error = "cannot write " + file.string() + ": " + ErrnoText(errno);
        ::close(fd);
        ::unlink(file.c_str());
        return false;
    }
    // Must succeed before the caller renames the file into place; otherwise a power cut could
    // leave the final name pointing at content that never reached the disk.
    if (::fsync(fd) != 0) {
        *error = "cannot sync " + file.string() + ": " + ErrnoText(errno);
        ::close(fd);
        ::unlink(file.c_str());
        return false;
    }
    // Some file systems report a delayed write error only at close, so its result counts as well.
    if (::close(fd) != 0) {
        *error = "cannot write " + file.string() + ": " + ErrnoText(errno);
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

// A folder, pipe or other non-file under one of our working names (`.tmp`, `.bak`) is kept
// aside with a warning: left there, it would make every save fail. True when the name is
// free of it (or never held one).
bool ClearNonFile(const fs::path& file, std::string* error) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
    std::string why;
    if (auto aside = MoveAside(file, &why)) {
        Log::Warning(file.string() + " is " + WhatIsNotAFile(st.st_mode) + "; kept it as " + aside->string());
        return true;
    }
    *error = file.string() + " is " + WhatIsNotAFile(st.st_mode) + " and cannot be moved aside (" + why + ")";
    return false;
}

bool RemoveStale(const fs::path& file, std::string* error) {
    if (!ClearNonFile(file, error)) return false;
    if (::unlink(file.c_str()) == 0 || errno == ENOENT) return true;
    *error = "cannot remove the stale " + file.string() + ": " + ErrnoText(errno);
    return false;
}

bool SyncFolder(const fs::path& dir, std::string* error) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open the folder " + dir.string() + ": " + ErrnoText(errno);
        return false;
    }
    // Some file systems cannot sync a folder at all; that is no failure of ours.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) *error = "cannot sync the folder " + dir.string() + ": " + ErrnoText(errno);
    ::close(fd);
    if (ok) CommitDataFolder();
    return ok;
}

// `<file>.bak` becomes the same content as `file`, replaced in one rename so a kill leaves
// either the older backup or the new one.
bool MakeBackup(const fs::path& file, std::string* error) {
    const fs::path backup = BackupPathFor(file);
    const fs::path staging = WithSuffix(backup, ".tmp");
    if (!RemoveStale(staging, error)) return false;
    if (::link(file.c_str(), staging.c_str()) != 0) {
        // No hard links on this file system: copy instead.
        std::string bytes, reason;
        if (ReadRaw(file, &bytes, &reason) != ReadResult::Ok) {
            *error = "cannot back up " + file.string() + ": it " + reason;
            return false;
        }
        if (!WriteNewFile(staging, bytes, error)) return false;
    }
    if (!ClearNonFile(backup, error) || ::rename(staging.c_str(), backup.c_str()) != 0) {
        if (error->empty())
            *error = "cannot rename " + staging.string() + " to " + backup.string() + ": " + ErrnoText(errno);
        ::unlink(staging.c_str());
        return false;
    }
    return true;
}

FileVerdict CheckFile(const fs::path& file, const FileValidator& validate, ReadResult* result) {
    std::string bytes, reason;
    *result = ReadRaw(file, &bytes, &reason);
    if (*result == ReadResult::Missing) return {};
    if (*result == ReadResult::Failed) return {FileCheck::Damaged, reason};
    if (*result == ReadResult::NotAFile) return {FileCheck::NotAFile, reason};
    if (*result == ReadResult::Unreadable) return {FileCheck::Unreadable, reason};
    return validate(bytes);
}

bool MustBeKept(const FileVerdict& verdict) {
    return verdict.check == FileCheck::Unreadable || verdict.check == FileCheck::OtherKey;
}

// "is damaged (reason)" / "is from a newer version of the game (reason)" / ...
std::string Phrase(const FileVerdict& verdict) {
    switch (verdict.check) {
        case FileCheck::Newer: return "is from a newer version of the game (" + verdict.reason + ")";
        case FileCheck::Unreadable: return "cannot be read (" + verdict.reason + ")";
        case FileCheck::OtherKey: return "was written with another store key (" + verdict.reason + ")";
        case FileCheck::NotAFile: return "is " + verdict.reason;
        default: return "is damaged (" + verdict.reason + ")";
    }
}

// What the game does about a file it must keep, for the end of the one error line.
std::string KeptAdvice(const FileVerdict& verdict) {
    if (verdict.check == FileCheck::OtherKey)
        return "; it is kept as it is, and is read again once the key it was written with is back; "
               "progress of this run is not saved over it";
    return "; it is kept as it is and not replaced by an older copy; progress of this run is not saved over it";
}

std::string_view AsideLabel(const FileVerdict& verdict) {
    return verdict.check == FileCheck::Newer ? kNewerLabel : kDamagedLabel;
}

// Keeps a bad file aside and says where, for the one error line.
std::string KeepAside(const fs::path& file, const FileVerdict& verdict) {
    // MoveAside fills this only when it fails, and it then becomes part of the message.
    std::string why;
    if (auto aside = MoveAside(file, &why, AsideLabel(verdict))) return "; kept as " + aside->string();
    return "; it could not be moved aside (" + why + ") and is left in place";
}

}  // namespace

fs::path DefaultDataDir() {
#ifdef __EMSCRIPTEN__
    // The page mounts the browser's storage here before the game starts.
    return fs::path("/quellwick");
#else
    if (char* pref = SDL_GetPrefPath("Kestrelby", "Quellwick")) {
        fs::path dir(pref);
        SDL_free(pref);
        if (!dir.has_filename()) dir = dir.parent_path();  // drop the trailing separator
        return dir;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "quellwick";
    return fs::path("quellwick-data");
#endif
}

bool EnsureDir(const fs::path& dir, std::string* error) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    // Asks once more instead of relying on the error code alone, since a plain file at that path
    // must not pass as a folder.
    if (!ec && fs::is_directory(dir, ec)) return true;
    if (error) {
        *error = "cannot create the folder " + dir.string() + ": " +
                 (ec ? ec.message() : std::string("a file of that name is in the way"));
    }
    return false;
}

// The one place that forms the backup name, so saving and loading agree on it.
fs::path BackupPathFor(const fs::path& file) { return WithSuffix(file, ".bak"); }

ReadResult ReadWholeFile(const fs::path& file, std::string* bytes, std::string* error) {
    std::string reason;
    ReadResult result = ReadRaw(file, bytes, &reason);
    if (error) {
        if (result == ReadResult::NotAFile) *error = file.string() + " is " + reason;
        else if (result != ReadResult::Ok && result != ReadResult::Missing) *error = file.string() + " " + reason;
    }
    return result;
}

bool WriteFileAtomically(const fs::path& file, std::string_view bytes, const FileValidator& checkCurrent,
                         std::string* error) {
    std::string why;
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    const fs::path dir = FolderOf(file);
    if (!EnsureDir(dir, &why)) return fail(why);

    // 1. The new version, complete and synced, under a name no loader reads.
    const fs::path staging = WithSuffix(file, ".tmp");
    if (!RemoveStale(staging, &why)) return fail(why);
    if (!WriteNewFile(staging, bytes, &why)) return fail(why);

    // 2. The current version becomes the backup, if it is one worth keeping.
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        FileVerdict verdict;
        if (checkCurrent) {
            ReadResult read;
            verdict = CheckFile(file, checkCurrent, &read);
        }
        if (MustBeKept(verdict)) {
            ::unlink(staging.c_str());
            return fail(file.string() + " on disk " + Phrase(verdict) + "; not overwriting it");
        }
        if (verdict.check == FileCheck::Ok) {
            if (!MakeBackup(file, &why)) {
                ::unlink(staging.c_str());
                return fail(why);
            }
        } else {
            // Something else put a bad or newer file there since we loaded: keep it for
            // inspection rather than rotating it over the good backup or overwriting it.
            auto aside = MoveAside(file, &why, AsideLabel(verdict));
            if (!aside) {
                ::unlink(staging.c_str());
                return fail(file.string() + " on disk " + Phrase(verdict) + " and cannot be kept aside (" + why +
                            "); not overwriting it");
            }
            Log::Warning(file.string() + " on disk " + Phrase(verdict) + "; kept it as " + aside->string() +
                         " before saving");
        }
    } else if (errno != ENOENT) {
        const int err = errno;
        ::unlink(staging.c_str());
        return fail("cannot inspect " + file.string() + ": " + ErrnoText(err));
    }

    // 3. The switch: one rename, so the name always points at a complete file.
    if (::rename(staging.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(staging.c_str());
        return fail("cannot rename " + staging.string() + " to " + file.string() + ": " + ErrnoText(err));
    }

    // 4. Make the renames themselves durable.
    if (!SyncFolder(dir, &why)) return fail(file.string() + " was written but " + why);
    return true;
}

// Picks the first free number, so earlier copies are kept: with copies 1 and 2 present, the file
// becomes number 3.
std::optional<fs::path> MoveAside(const fs::path& file, std::string* error, std::string_view label) {
    constexpr int kMaxKept = 100000;
    for (int n = 1; n <= kMaxKept; ++n) {
        const fs::path candidate = WithSuffix(file, "." + std::string(label) + "-" + std::to_string(n));
        struct stat st {};
        // rename replaces an existing target without complaint, so a taken number has to be
        // skipped beforehand.
        if (::lstat(candidate.c_str(), &st) == 0) continue;
        if (errno != ENOENT) {
            if (error) *error = "cannot inspect " + candidate.string() + ": " + ErrnoText(errno);
            return std::nullopt;
        }
        if (::rename(file.c_str(), candidate.c_str()) != 0) {
            if (error) *error = "cannot rename it to " + candidate.string() + ": " + ErrnoText(errno);
            return std::nullopt;
        }
        // The move has already happened, so a failed folder sync does not change the result.
        std::string ignored;
        SyncFolder(FolderOf(file), &ignored);
        return candidate;
    }
    if (error) *error = "too many damaged copies are already kept next to it";
    return std::nullopt;
}

LoadSource LoadWithBackup(const fs::path& file, std::string_view what, const FileValidator& parse) {
    const fs::path backup = BackupPathFor(file);
    ReadResult read;
    const FileVerdict main = CheckFile(file, parse, &read);
    if (read == ReadResult::Ok && main.check == FileCheck::Ok) return LoadSource::File;
    if (MustBeKept(main)) {
        // The backup is older: loading it would roll back what the main file may hold.
        Log::Error(std::string(what) + " " + file.string() + " " + Phrase(main) + KeptAdvice(main));
        return LoadSource::Refused;
    }

    if (read == ReadResult::Missing) {
        ReadResult backupRead;
        const FileVerdict fromBackup = CheckFile(backup, parse, &backupRead);
        if (backupRead == ReadResult::Missing) return LoadSource::Defaults;
        if (MustBeKept(fromBackup)) {
            Log::Error(std::string(what) + " " + file.string() + " is missing and its backup " + backup.string() + " " +
                       Phrase(fromBackup) + KeptAdvice(fromBackup));
            return LoadSource::Refused;
        }
        if (backupRead == ReadResult::Ok && fromBackup.check == FileCheck::Ok) {
            Log::Warning(std::string(what) + " " + file.string() + " is missing; loaded the backup " +
                         backup.string());
            return LoadSource::Backup;
        }
        Log::Error(std::string(what) + " " + file.string() + " is missing and its backup " + backup.string() +
                   " " + Phrase(fromBackup) + KeepAside(backup, fromBackup) + "; starting from defaults");
        return LoadSource::Defaults;
    }

    std::string message = std::string(what) + " " + file.string() + " " + Phrase(main) + KeepAside(file, main);
    ReadResult backupRead;
    const FileVerdict fromBackup = CheckFile(backup, parse, &backupRead);
    if (MustBeKept(fromBackup)) {
        Log::Error(message + "; the backup " + backup.string() + " " + Phrase(fromBackup) + KeptAdvice(fromBackup));
        return LoadSource::Refused;
    }
    if (backupRead == ReadResult::Missing) {
        Log::Error(message + "; no backup, starting from defaults");
        return LoadSource::Defaults;
    }
    if (backupRead == ReadResult::Ok && fromBackup.check == FileCheck::Ok) {
        Log::Error(message + ", loading the backup " + backup.string());
        Log::Info(std::string(what) + ": loaded the backup " + backup.string());
        return LoadSource::Backup;
    }
    Log::Error(message + "; the backup " + backup.string() + " " + Phrase(fromBackup) + " too" +
               KeepAside(backup, fromBackup) + "; starting from defaults");
    return LoadSource::Defaults;
}

}  // namespace engine
