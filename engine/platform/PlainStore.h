#pragma once
// The plain preference store: ints, floats and strings by key, kept in one human-readable
// JSON file in the data folder so they survive restarts. Used for settings that need no
// protection (the consent flag, for one). Main thread only.
//
// File form (typed, so a reload gives back exactly the type that was set):
//   {"format": 1, "values": {"PrivacyPolicy": {"int": 1}, "Volume": {"float": 0.5},
//                            "Name": {"string": "Ann"}}}
// A float that is not finite is written as {"float": "nan" | "inf" | "-inf"}; a string that
// is not valid UTF-8 as {"bytes": "<hex>"}.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace engine {

class PlainStore {
public:
    static constexpr const char* kFileName = "prefs.json";
    static constexpr int kFormat = 1;

    // Loads `file` now. A missing file is a fresh start; a damaged one is kept aside (one
    // error line naming it) and the backup `<file>.bak` is loaded instead, if good. An empty
    // path makes a store in memory only (Save then fails with an error).
    explicit PlainStore(std::filesystem::path file);

    // Setting a key replaces its value and its type. Keys are case-sensitive and must be
    // valid UTF-8 (a key that is not is refused with a warning).
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // The stored value, or `defaultValue` when the key is absent or holds another type.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);

    // Writes the values atomically (with `<file>.bak` keeping the previous version). Writes
    // nothing when nothing changed since the last load or save and the file is there. On
    // failure logs one error naming the file and returns false; the values stay in memory.
    bool Save();
    // For an in-memory store whose caller has already said why nothing will be kept: saves
    // still fail, without a line of their own.
    void AlreadyReportedNoFile() { toldNoFile_ = true; }

    const std::filesystem::path& File() const { return file_; }

    // What the file on disk holds right now, as {key: value} (ints as JSON integers, floats as
    // JSON numbers, strings as strings); nullopt with `error` set when it is missing or
    // unreadable. Does not touch the file.
    static std::optional<nlohmann::json> ReadFileForInspection(const std::filesystem::path& file,
                                                               std::string* error = nullptr);

private:
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    void Set(const std::string& key, Value value);

    std::filesystem::path file_;
    Values values_;
    bool dirty_ = false;
    bool toldNoFile_ = false;  // the in-memory store says so once, not at every save
    bool refused_ = false;     // the file on disk could not be read and must be kept
    bool toldRefused_ = false;
};

}  // namespace engine
