#pragma once
// The script language that plays the real game: tests, benchmarks, bug reports and
// replays are all scripts. One command a line, `#` at the start of a word begins a
// comment (so `comp.Type#2.field` keeps its `#`), blank lines are ignored. A line
// `include FILE` puts the commands of another script (its path relative to the including
// file) in its place; their messages name the included file and its lines.
//
// A script is parsed whole before any frame runs: a typo on line 40 must not leave a
// half-played run behind, so the parser reports every bad line at once and the driver
// runs nothing unless the whole program is good.
//
// Commands are rows of a table (BuiltinCommands()): a name, the kinds of its arguments and
// its phase. Adding a command is adding a row there and a handler in the driver.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

// ---------------------------------------------------------------------------------------
// Argument values

// The right-hand side of a condition, or the value of a prefs line.
struct ScriptValue {
    enum class Kind { Number, Bool, Word, Text };
    Kind kind = Kind::Word;
    std::string text;      // Word/Text: the string; Number: the number as written ("3", "0.5")
    double number = 0;     // Number
    bool integer = false;  // Number written as a whole number that fits in int64
    int64_t intValue = 0;  // Number, when integer
    bool boolean = false;  // Bool
};

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains };
std::string_view OpText(CompareOp op);  // "==", ..., "contains"

// A dotted path into the state snapshot: `state`, `prefs.UnlockedLevels.0`,
// `comp.TYPE#2.field`. What a segment means is the driver's business.
struct DataPath {
    std::string text;                   // as written
    std::vector<std::string> segments;  // split at '.'; never empty, no empty segment
};

// PATH OP VALUE
struct Condition {
    DataPath path;
    CompareOp op = CompareOp::Equal;
    ScriptValue expected;
};

// What click/press/release act on: an object by its path of names, or a UI element
// found by the operation its button is bound to.
struct Target {
    enum class Kind { Object, Operation };
    Kind kind = Kind::Object;
    std::string text;                     // as written, without quotes
    std::vector<std::string> objectPath;  // Object: "Menus/MainMenu/StartButton" -> 3 names
    std::string type;                     // Operation: "PrivacyPolicy" in @PrivacyPolicy.Exit; "" = any
    std::string operation;                // Operation: "OnClickLevel" in @OnClickLevel:3
    std::optional<std::string> argument;  // Operation: "3" in @OnClickLevel:3
};

enum class KeyAction { Down, Up, Tap };

// ---------------------------------------------------------------------------------------
// The command table

enum class ArgKind {
    Int,         // a whole number (int64), within the entry's min..max
    Number,      // a finite number, within the entry's min..max
    Word,        // one bare word (no quotes)
    Text,        // a bare word or "quoted text" (\" and \\ escapes); never empty
    Key,         // like Text; checked by ScriptParseOptions::isKeyName when given
    Target,      // see Target
    Cond,        // three words: PATH OP VALUE
    Path,        // a DataPath
    Action,      // down | up | tap
    PrefValue,   // a whole number (32-bit) or true/false: the enciphered store's int and bool
    PlainValue,  // a whole number (32-bit), a number, or "quoted text": the plain store
};

struct ArgSpec {
    ArgKind kind = ArgKind::Word;
    std::string_view label;    // shown in usage and messages: "N", "S", "COND"
    bool optional = false;     // may be left out; only trailing arguments are optional
    std::string_view keyword;  // when set, the argument is written after this word ("within S")
    double min = -std::numeric_limits<double>::infinity();  // Int, Number
    double max = std::numeric_limits<double>::infinity();
    std::optional<double> defaultValue;  // Int, Number: the value when left out
};

enum class Phase {
    Setup,  // only before play has started (it prepares the first frame)
    Play,   // runs frames; the first such line starts play
    Any,    // checks and reports, allowed anywhere
};

struct CommandSpec {
    std::string_view name;
    std::vector<ArgSpec> args;
    Phase phase = Phase::Any;
    std::string_view help;
};

// frames, wait, until, expect, click, press, release, key, prefs, prefs-plain, dump,
// log-contains.
const std::vector<CommandSpec>& BuiltinCommands();

// "until COND [within S]"
std::string CommandUsage(const CommandSpec& entry);

// ---------------------------------------------------------------------------------------
// Parsed commands

// Int -> int64_t, Number -> double, Word/Text/Key -> std::string, Target, Cond -> Condition,
// Path -> DataPath, Action -> KeyAction, PrefValue/PlainValue -> ScriptValue. A left-out
// optional argument without a default holds std::monostate.
using ArgValue = std::variant<std::monostate, int64_t, double, std::string, Target, Condition, DataPath,
                              KeyAction, ScriptValue>;

struct ScriptArg {
    ArgKind kind = ArgKind::Word;
    bool given = false;  // false: an optional argument that was left out (value = its default, if any)
    std::string keyword;  // the word written before it ("within"), if its entry has one
    ArgValue value;
};

struct ScriptCommand {
    std::string name;           // "frames"
    Phase phase = Phase::Any;
    std::string file;           // the script's file name, for messages
    int line = 0;               // 1-based
    std::vector<ScriptArg> args;  // one per ArgSpec of the command, in table order

    // Typed access to args[i]; a wrong kind throws std::bad_variant_access (a driver bug).
    bool Given(std::size_t i) const { return i < args.size() && args[i].given; }
    bool Has(std::size_t i) const {
        return i < args.size() && !std::holds_alternative<std::monostate>(args[i].value);
    }
    int64_t Int(std::size_t i) const { return std::get<int64_t>(args.at(i).value); }
    double Number(std::size_t i) const { return std::get<double>(args.at(i).value); }
    const std::string& Str(std::size_t i) const { return std::get<std::string>(args.at(i).value); }
    const app::Target& TargetArg(std::size_t i) const { return std::get<app::Target>(args.at(i).value); }
    const Condition& Cond(std::size_t i) const { return std::get<Condition>(args.at(i).value); }
    const DataPath& PathArg(std::size_t i) const { return std::get<DataPath>(args.at(i).value); }
    KeyAction Action(std::size_t i) const { return std::get<KeyAction>(args.at(i).value); }
    const ScriptValue& Value(std::size_t i) const { return std::get<ScriptValue>(args.at(i).value); }
};

struct ScriptProgram {
    std::string file;
    std::vector<ScriptCommand> commands;
};

struct ScriptParseOptions {
    // Checks a key name of `key` lines (the driver passes the SDL lookup); unset = any name.
    std::function<bool(std::string_view)> isKeyName;
    // The command table; empty = BuiltinCommands(). Must outlive the call only.
    std::span<const CommandSpec> commands;
};

struct ScriptParseResult {
    ScriptProgram program;            // complete only when ok()
    std::vector<std::string> errors;  // "FILE:LINE: message", in line order, every bad line
    bool ok() const { return errors.empty(); }
    std::string ErrorText() const;    // the errors, one a line
};

ScriptParseResult ParseScript(std::string_view source, std::string_view fileName,
                              const ScriptParseOptions& options = {});
// Reads the file first; a file that cannot be read gives one "FILE: ..." error.
ScriptParseResult ParseScriptFile(const std::string& path, const ScriptParseOptions& options = {});

// The command as a script line in one canonical spelling (it parses back to the same
// command): failure messages quote it and the recorder writes it.
std::string ToScriptLine(const ScriptCommand& command);

// How many frames of `step` seconds cover `seconds`: 1 s at 1/60 is 60, 0.01 s is 1.
int64_t FramesForSeconds(double seconds, double step = 1.0 / 60.0);

// ---------------------------------------------------------------------------------------
// Checks

// Compares the snapshot value `actual` with `expected`.
//  - Absent (`actual` null or discarded): every operator fails except `!=`, which holds.
//  - Numbers compare numerically. Two whole numbers compare exactly (money and counters
//    must not be "nearly equal"); otherwise == holds within a tolerance of 1e-4, absolute
//    below 1 and relative above (|a-b| <= 1e-4 * max(1, |a|, |b|)). `<` and `>` are strict
//    beyond that tolerance and `<=`/`>=` include it, so exactly one of <, ==, > holds.
//  - true/false compare with JSON booleans only.
//  - Words and texts compare with strings by equality; with a JSON number when the text
//    itself is a number. A JSON string compared with a number compares numerically when
//    the string is a number, otherwise it is simply unequal.
//  - `contains`: a substring of a string, or an element of an array (by ==).
//  - `<` `<=` `>` `>=`: numbers only.
//  - Values that cannot be compared at all (a boolean against a word, an array against a
//    number, ...) fail for every operator including `!=`, so a typo such as `!= ture` can
//    not pass by accident.
// On failure `why` (when given) gets a reason where the actual value alone would not
// explain it; it is cleared otherwise.
bool Compare(const nlohmann::json& actual, CompareOp op, const ScriptValue& expected, std::string* why);

// Follows `segments` through objects (by key) and arrays (by index "0", "1", ...);
// nullptr when some part is missing.
const nlohmann::json* LookupPath(const nlohmann::json& root, const std::vector<std::string>& segments);

// The actual value for a failure message: JSON, "absent" for null/discarded, long values
// shortened.
std::string RenderActual(const nlohmann::json& actual);

// "FILE:LINE: <command> failed: <detail>"
std::string FormatFailure(const ScriptCommand& command, std::string_view detail);
// "FILE:LINE: expect comp.X.y == 3 failed: actual 2", with " (why)" appended when given.
std::string FormatCheckFailure(const ScriptCommand& command, const nlohmann::json& actual,
                               std::string_view why = {});

}  // namespace app
