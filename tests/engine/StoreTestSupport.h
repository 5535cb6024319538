#pragma once
// Shared by the preference store tests: a fresh folder per test, raw file access and log checks.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace storetest {

namespace fs = std::filesystem;

// A fresh, empty folder removed (whatever its permissions) when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qw-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << file;
}

inline std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const auto& line : engine::Log::Lines())
        if (line.level == engine::LogLevel::Error) lines.push_back(line.text);
    return lines;
}

inline std::string AllLogText() {
    std::string text;
    for (const auto& line : engine::Log::Lines()) text += line.text + "\n";
    return text;
}

// A data folder this process cannot write into. chmod does not stop root, so when the probe
// shows writes still succeed the folder is placed below a regular file, where it can never be
// created. Restore() makes it writable again (the game goes on and retries).
class UnwritableFolder {
public:
    explicit UnwritableFolder(const fs::path& root) {
        locked_ = root / "locked";
        fs::create_directory(locked_);
        ::chmod(locked_.c_str(), 0500);
        const fs::path probe = locked_ / "probe";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            dir_ = locked_;
            return;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        ::chmod(locked_.c_str(), 0700);
        blocker_ = root / "afile";
        std::ofstream(blocker_) << "a regular file where a folder is expected\n";
        dir_ = blocker_ / "sub";
    }
    const fs::path& dir() const { return dir_; }
    void Restore() {
        if (blocker_.empty()) {
            ::chmod(locked_.c_str(), 0700);
        } else {
            fs::remove(blocker_);
        }
    }

private:
    fs::path locked_, blocker_, dir_;
};

}  // namespace storetest
