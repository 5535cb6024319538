/*
 * Turns a map of typed values into a JSON document and back, and keeps that map in memory between
 * an initial load and later explicit saves. Loading runs each file's bytes through Parse, which
 * checks the whole document and decodes entry by entry; saving encodes the whole map again and
 * hands the text to the shared atomic writer. The setters and DeleteKey touch only memory and mark
 * the store dirty, so a change reaches the disk only when Save succeeds. Two further states steer
 * Save: an empty path, and a file that was refused at load and must stay untouched.
 */
#include "engine/platform/PlainStore.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/core/FloatChars.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kWhat = "preference store";

// nlohmann checks UTF-8 when it serializes, not when a string is stored, so a trial dump() is the
// test: it throws type_error on a malformed sequence. The empty string passes.
bool IsValidUtf8(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

std::string ToHex(const std::string& bytes) {
    // sodium_bin2hex also writes a terminating zero, hence one byte more than two digits per input
    // byte; pop_back drops it. "AB" gives "4142".
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    hex.pop_back();
    return hex;
}

// Inverse of ToHex, strict about its input: an odd length or any character that is not a hex digit
// gives nullopt. The empty string decodes to empty bytes.
std::optional<std::string> FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes(hex.size() / 2, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Because an end pointer is passed, sodium_hex2bin can stop at a foreign character and still
    // return 0. "41zz" yields one byte that way, and the comparison of `end` with the end of the
    // text is what rejects it.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), hex.data(), hex.size(),
                       nullptr, &length, &end) != 0 ||
        end != hex.data() + hex.size() || length != bytes.size())
        return std::nullopt;
    return bytes;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the useful part.
std::string JsonReason(const std::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.front() == '[') {
        auto close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
}

using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

// The double with the fewest digits that still reads back as exactly `f`, so the file shows
// 0.1 rather than 0.10000000149011612.
double ShortestDouble(float f) {
    char text[64];
    const auto written = FloatToChars(text, text + sizeof text, f);
    // Starts from the exact widening, so if formatting fails the file merely shows more digits for
    // the same float.
    double d = static_cast<double>(f);
    if (written.ec == std::errc()) FloatFromChars(text, written.ptr, d);
    return d;
}

// Gives the one-member object that DecodeEntry reads back. A new type name added here needs a
// matching branch there and a higher kFormat, or builds without it would report the file as
// damaged rather than newer.
json Encode(const Value& value) {
    if (const int* i = std::get_if<int>(&value)) return {{"int", *i}};
    if (const float* f = std::get_if<float>(&value)) {
        // JSON has no NaN or infinity, and dump() would write null for them, so they travel as
        // strings.
        if (std::isnan(*f)) return {{"float", "nan"}};
        if (std::isinf(*f)) return {{"float", *f > 0 ? "inf" : "-inf"}};
        return {{"float", ShortestDouble(*f)}};
    }
    const std::string& s = std::get<std::string>(value);
    // A string that is not valid UTF-8 would make the dump() in Save throw; hex keeps its bytes
    // exactly.
    if (IsValidUtf8(s)) return {{"string", s}};
    return {{"bytes", ToHex(s)}};
}

// Reads one typed entry; nullopt with `reason` when it is not one this version writes.
std::optional<Value> DecodeEntry(const std::string& key, const json& entry, std::string* reason) {
    auto bad = [&](std::string_view why) {
        *reason = "value of \"" + key + "\" " + std::string(why);
        return std::nullopt;
    };
    if (!entry.is_object() || entry.size() != 1) return bad("is not a single typed value");
    const auto first = entry.begin();
    const std::string& type = first.key();
    const json& v = first.value();
    if (type == "int") {
        // Unsigned values are tested before any signed read: 18446744073709551615 taken as int64
        // would turn into -1 and pass the range check. 2147483648 is refused here as one above
        // INT_MAX.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > std::uint64_t(INT_MAX)) return bad("is out of the int range");
            return Value(static_cast<int>(v.get<std::uint64_t>()));
        }
        if (!v.is_number_integer()) return bad("is not an integer");
        const auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return bad("is out of the int range");
        return Value(static_cast<int>(i));
    }
    if (type == "float") {
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "nan") return Value(std::numeric_limits<float>::quiet_NaN());
            if (s == "inf") return Value(std::numeric_limits<float>::infinity());
            if (s == "-inf") return Value(-std::numeric_limits<float>::infinity());
            return bad("is not a number");
        }
        // Integers are accepted too, so a hand-edited {"float": 1} loads as 1.0f.
        if (!v.is_number()) return bad("is not a number");
        double d = v.get<double>();
        // The shortest text of FLT_MAX reads back a hair above it; that still means FLT_MAX.
        constexpr double kLimit = double(FLT_MAX) * (1.0 + 1e-7);
        if (!std::isfinite(d) || std::fabs(d) > kLimit) return bad("is out of the float range");
        // Brings the small excess allowed above back into range before the cast: 3.4028235e38
        // becomes exactly FLT_MAX.
        d = std::clamp(d, -double(FLT_MAX), double(FLT_MAX));
        return Value(static_cast<float>(d));
    }
    if (type == "string") {
        if (!v.is_string()) return bad("is not a string");
        return Value(v.get<std::string>());
    }
    if (type == "bytes") {
        if (!v.is_string()) return bad("is not a hex string");
        auto bytes = FromHex(v.get<std::string>());
        if (!bytes) return bad("is not a hex string");
        return Value(std::move(*bytes));
    }
    return bad("has the unknown type \"" + type + "\"");
}

// Serves both loading and plain checking: with a null `out` only the verdict matters. One bad
// entry condemns the whole file, and `out` is written only on Ok, so the caller never sees half a
// file.
FileVerdict Parse(const std::string& bytes, Values* out) {
    json doc;
    try {
        // The catch takes the base json::exception because a number such as 1e999 raises
        // out_of_range, not parse_error.
        doc = json::parse(bytes);
    } catch (const json::exception& e) {
        return {FileCheck::Damaged, bytes.empty() ? "the file is empty" : "not valid JSON: " + JsonReason(e)};
    }
    if (!doc.is_object()) return {FileCheck::Damaged, "not a JSON object"};
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer()) return {FileCheck::Damaged, "no format number"};
    // The version is judged before "values" is looked at, so a newer file with another layout is
    // still called Newer. With kFormat at 1, format 2 is Newer, 0 and -1 are Damaged, and 1.0 is
    // no format number at all.
    if (format->is_number_unsigned() ? format->get<std::uint64_t>() > std::uint64_t(PlainStore::kFormat)
                                     : format->get<std::int64_t>() > PlainStore::kFormat)
        return {FileCheck::Newer, "format " + format->dump() + ", this version reads format " +
                                      std::to_string(PlainStore::kFormat)};
    if (format->get<std::int64_t>() < 1) return {FileCheck::Damaged, "unknown format " + format->dump()};
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return {FileCheck::Damaged, "no \"values\" object"};
    Values result;
    for (const auto& [key, entry] : values->items()) {
        std::string reason;
        auto value = DecodeEntry(key, entry, &reason);
        if (!value) return {FileCheck::Damaged, reason};
        result.emplace(key, std::move(*value));
    }
    if (out) *out = std::move(result);
    return {};
}

// Drops the type tag for inspection. Floats are widened directly, not through ShortestDouble, so
// 0.1f appears as 0.10000000149011612.
json PlainJson(const Value& value) {
    if (const int* i = std::get_if<int>(&value)) return *i;
    if (const float* f = std::get_if<float>(&value)) return static_cast<double>(*f);
    return std::get<std::string>(value);
}

}  // namespace

PlainStore::PlainStore(fs::path file) : file_(std::move(file)) {
    if (file_.empty()) return;  // in memory only
    Values loaded;
    // The lambda may run for the main file and again for the backup; since Parse fills `loaded`
    // only on success, a damaged main file leaves nothing behind in it.
    const LoadSource source =
        LoadWithBackup(file_, kWhat, [&](const std::string& bytes) { return Parse(bytes, &loaded); });
    values_ = std::move(loaded);
    // A store that came from the backup must write its main file again at the next save.
    dirty_ = source == LoadSource::Backup;
    // A file the game cannot read now (no permission) is never written over.
    refused_ = source == LoadSource::Refused;
}

// All three setters end here. A bad key is refused at once because, unlike a string value, it has
// no hex form and would make dump() throw at every later save.
void PlainStore::Set(const std::string& key, Value value) {
    if (!IsValidUtf8(key)) {
        Log::Warning(std::string(kWhat) + " " + file_.string() + ": refused a key that is not valid UTF-8");
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        // NaN never equals itself: compare bitwise so storing the same NaN again is no change.
        const bool same = it->second.index() == value.index() &&
                          (std::holds_alternative<float>(value)
                               ? std::memcmp(&std::get<float>(it->second), &std::get<float>(value), sizeof(float)) == 0
                               : it->second == value);
        if (same) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    dirty_ = true;
}

void PlainStore::SetInt(const std::string& key, int value) { Set(key, value); }
void PlainStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void PlainStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }

// Types are not converted on reading: after SetInt("Volume", 1), GetFloat("Volume", 0.5f) returns
// 0.5f.
int PlainStore::GetInt(const std::string& key, int defaultValue) const {
    return TypedValueOr<int>(values_, key, defaultValue);
}

float PlainStore::GetFloat(const std::string& key, float defaultValue) const {
    return TypedValueOr<float>(values_, key, defaultValue);
}

std::string PlainStore::GetString(const std::string& key, const std::string& defaultValue) const {
    return TypedValueOr<std::string>(values_, key, defaultValue);
}

// True for a value of any type, even where the getter called would fall back to its default.
bool PlainStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void PlainStore::DeleteKey(const std::string& key) {
    // Deleting an absent key leaves the store clean, so it causes no write.
    if (values_.erase(key) != 0) dirty_ = true;
}

bool PlainStore::Save() {
    if (file_.empty()) {
        // std::exchange returns the old flag while setting it, so the message appears once but
        // every call still returns false.
        if (!std::exchange(toldNoFile_, true))
            Log::Error(std::string("cannot save the ") + kWhat +
                       ": it has no file (no data folder); the values stay in memory");
        return false;
    }
    if (refused_) {
        if (!std::exchange(toldRefused_, true))
            Log::Error("not saving " + std::string(kWhat) + " " + file_.string() +
                       ": the file on disk could not be read (said above) and is kept as it is; "
                       "the values stay in memory");
        return false;
    }
    struct stat st {};
    // A clean store is still written when nothing stands under the file's name, which covers a
    // first run and a file deleted while the game runs.
    if (!dirty_ && ::lstat(file_.c_str(), &st) == 0) return true;
    json values = json::object();
    for (const auto& [key, value] : values_) values[key] = Encode(value);
    const json doc = {{"format", kFormat}, {"values", std::move(values)}};
    std::string error;
    // The file about to be replaced is judged by the same Parse that loads it, so only one that
    // would load again can become the backup.
    const bool ok = WriteFileAtomically(
        file_, doc.dump(2) + "\n", [](const std::string& bytes) { return Parse(bytes, nullptr); }, &error);
    if (!ok) {
        Log::Error("cannot save " + std::string(kWhat) + " " + file_.string() + ": " + error +
                   "; the values stay in memory");
        return false;
    }
    // Cleared only after a successful write; after a failure the store stays dirty and the next
    // Save tries again.
    dirty_ = false;
    return true;
}

// Needs no store object and reads only the named file, with no fallback to the backup, so values
// set but not yet saved do not show up.
std::optional<json> PlainStore::ReadFileForInspection(const fs::path& file, std::string* error) {
    std::string bytes, why;
    switch (ReadWholeFile(file, &bytes, &why)) {
        case ReadResult::Missing:
            if (error) *error = file.string() + " does not exist";
            return std::nullopt;
        case ReadResult::Failed:
        case ReadResult::Unreadable:
        case ReadResult::NotAFile:
            if (error) *error = why;
            return std::nullopt;
        case ReadResult::Ok: break;
    }
    Values values;
    const FileVerdict verdict = Parse(bytes, &values);
    if (verdict.check != FileCheck::Ok) {
        if (error) {
            *error = file.string() +
                     (verdict.check == FileCheck::Newer ? " is from a newer version (" : " is damaged (") +
                     verdict.reason + ")";
        }
        return std::nullopt;
    }
    json result = json::object();
    for (const auto& [key, value] : values) result[key] = PlainJson(value);
    return result;
}

}  // namespace engine
