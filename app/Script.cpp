/*
 * Turns script text into a list of checked commands, and holds the comparison, lookup and message
 * helpers that judge values and report failures. A file is read whole, cut into lines, each line
 * into words, and the words are matched against a command table whose argument specs drive the
 * parsing; an `include` line goes through the same path again and splices its commands in place.
 * Parsing helpers return an error message, with an empty string meaning success, and the line loop
 * adds file and line number before carrying on. The table also carries the phase rule that set-up
 * lines come before the first line that starts play, which the loop tracks across includes. One
 * error anywhere empties the resulting program, so a caller gets either a whole script or a list
 * of messages.
 */
#include "app/Script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/Suggest.h"
#include "engine/core/FloatChars.h"

namespace app {

namespace {

// Long enough for any test or replay, short enough that a slip of the finger (an extra
// few zeros) fails at once instead of hanging a run, and far from any overflow when the
// driver turns seconds into frames.
constexpr double kMaxSeconds = 24 * 60 * 60;
// 86400 seconds at 60 frames each come to 5184000 frames, the upper limit of the `frames` command.
constexpr double kMaxFrames = kMaxSeconds * 60;

// The stores keep 32-bit ints.
constexpr int64_t kPrefIntMin = -2147483648LL;
constexpr int64_t kPrefIntMax = 2147483647LL;

// ---------------------------------------------------------------------------------------
// Numbers

bool ParseInt(std::string_view text, int64_t& out) {
    // The whole text has to be used up, so "12x" fails although `from_chars` reads 12 from it.
    // `out` may already be written in that case, so go by the return value. A leading '+' and a
    // number beyond 64 bits fail as well.
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// A finite number written in plain decimal or exponent form ("3", "-0.5", "1e3").
bool ParseDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char first = text.front();
    // Letting only a digit, '-' or '.' start a number keeps words such as "inf" and "nan" from
    // reading as numbers. "-inf" gets past this test and is caught by the `isfinite` check below.
    if (!(first == '-' || first == '.' || (first >= '0' && first <= '9'))) return false;
    auto [end, ec] = engine::FloatFromChars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Fills a Number value from its spelling; false when the text is no number.
bool MakeNumber(std::string_view text, ScriptValue& value) {
    double d = 0;
    // Leaving `value` untouched on failure matters to ValueFromToken, which goes on to fill the
    // same object as a word.
    if (!ParseDouble(text, d)) return false;
    value.kind = ScriptValue::Kind::Number;
    value.text = std::string(text);
    value.number = d;
    int64_t i = 0;
    // The same spelling is tried as an integer too: "3" sets `integer`, while "3.0" and "1e3" are
    // numbers without it. CompareNumbers picks exact or tolerant comparison by this flag, and the
    // store values use it to tell an int from a decimal.
    value.integer = ParseInt(text, i);
    value.intValue = value.integer ? i : 0;
    return true;
}

std::string NumberText(double d) {
    char buf[64];
    auto [end, ec] = engine::FloatToChars(buf, buf + sizeof buf, d);
    // The text is built from the start and end pointers, so it needs no terminating zero in the
    // buffer. If the conversion reports an error, `std::to_string` with its six fixed decimals
    // stands in.
    return ec == std::errc() ? std::string(buf, end) : std::to_string(d);
}

std::string LimitText(double d) {
    // Whole limits print as plain integers, so a message says 5184000 with no exponent or
    // fraction. The 1e15 bound keeps the cast inside the range of int64_t and sends an infinite
    // value to NumberText instead.
    if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
    return NumberText(d);
}

// ---------------------------------------------------------------------------------------
// Words on a line

struct Token {
    std::string text;
    // Kept apart from the text because quoting changes the meaning: 3 is a number and "3" is text,
    // and several argument kinds refuse quotes altogether.
    bool quoted = false;
};

// '\r' counts as space, so a line from a file with CRLF endings loses its last character here.
// '\n' is left out because the caller has already cut the text at it; QuoteIfNeeded has to test
// for it separately.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Declared early because Tokenize uses it in a message, while its definition needs Quote, which
// comes later.
std::string Shown(const Token& t);

// Splits a line into words and quoted texts, stopping at a comment. On a mistake returns
// the message; `out` then holds the words read before it.
std::string Tokenize(std::string_view line, std::vector<Token>& out) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && IsSpace(line[i])) ++i;
        // A '#' starts a comment only where a word could begin. In `a#b` it is part of the word,
        // and inside quotes it is plain text.
        if (i >= n || line[i] == '#') return {};
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash as the last character leaves `closed` false, so the line is
                    // reported as unterminated and nothing is read past its end.
                    if (i >= n) break;
                    const char e = line[i++];
                    if (e != '"' && e != '\\')
                        return std::string("unknown escape '\\") + e + "' in quoted text (only \\\" and \\\\ are escapes)";
                    token.text += e;
                    continue;
                }
                token.text += c;
            }
            if (!closed) return "unterminated quoted text: a closing \" is missing";
            // Requiring a space here stops `"a"b` from being read as two arguments. A comment
            // right behind the closing quote needs a space before it for the same reason.
            if (i < n && !IsSpace(line[i]))
                return "quoted text " + Shown(token) + " must be followed by a space, not '" + line[i] + "'";
        } else {
            const std::size_t start = i;
            while (i < n && !IsSpace(line[i])) {
                // A quote in the middle of a bare word is refused, as in `ab"c"`. The excerpt in
                // the message runs up to and including the quote, here `ab"`.
                if (line[i] == '"')
                    return "unexpected '\"' inside '" + std::string(line.substr(start, i - start + 1)) +
                           "...' (quoted text starts a word of its own)";
                ++i;
            }
            token.text = std::string(line.substr(start, i - start));
        }
        out.push_back(std::move(token));
    }
}

std::string Quote(std::string_view s) {
    std::string q = "\"";
    for (char c : s) {
        // Escapes the two characters that Tokenize unescapes, so quoted text reads back unchanged:
        // `a"b` becomes `"a\"b"`.
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// Bare when it reads back as the same single word, quoted otherwise.
std::string QuoteIfNeeded(std::string_view s) {
    // An empty text written bare would vanish from the line, and one starting with '#' would turn
    // into a comment. A '#' further in does no harm, and neither does a backslash, since escapes
    // count only inside quotes. `Left Shift` gets quotes because of its space.
    bool bare = !s.empty() && s.front() != '#';
    for (char c : s)
        if (IsSpace(c) || c == '"' || c == '\n') bare = false;
    return bare ? std::string(s) : Quote(s);
}

std::string Shown(const Token& t) { return t.quoted ? Quote(t.text) : "'" + t.text + "'"; }

// ---------------------------------------------------------------------------------------
// Argument parsers

bool IsIdentifier(std::string_view s) {
    if (s.empty()) return false;
    // Spelled out as ASCII ranges, so the result does not depend on the locale and bytes of UTF-8
    // letters do not count as letters.
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s.front())) return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(sep, start);
        // Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty
        // part. Callers rely on this to find doubled, leading or trailing separators by looking
        // for an empty part.
        parts.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string ParseTarget(const std::string& text, Target& target) {
    target = Target{};
    // The original spelling is stored before any check, because ArgText writes a target back from
    // it rather than from the parsed pieces.
    target.text = text;
    if (text.empty()) return "TARGET must not be empty";
    if (text.front() == '@') {
        target.kind = Target::Kind::Operation;
        std::string_view body = std::string_view(text).substr(1);
        const std::string usage = " (write @Operation, @Operation:ARG, @Type.Operation or @Type.Operation:ARG)";
        // The colon is looked for before the dot, so the argument may itself hold dots and further
        // colons. `@Door.Open:a.b:c` gives type Door, operation Open and argument "a.b:c";
        // splitting at the dot first would still work here but would break `@Open:a.b`.
        if (std::size_t colon = body.find(':'); colon != std::string_view::npos) {
            if (colon + 1 == body.size()) return "empty argument after ':' in '" + text + "'" + usage;
            target.argument = std::string(body.substr(colon + 1));
            body = body.substr(0, colon);
        }
        // The split is at the first dot, so a second one lands in the operation name, where
        // IsIdentifier refuses it: `@A.B.C` is an error.
        if (std::size_t dot = body.find('.'); dot != std::string_view::npos) {
            target.type = std::string(body.substr(0, dot));
            target.operation = std::string(body.substr(dot + 1));
            if (!IsIdentifier(target.type) || !IsIdentifier(target.operation))
                return "bad operation target '" + text + "'" + usage;
        } else {
            target.operation = std::string(body);
            if (!IsIdentifier(target.operation)) return "bad operation target '" + text + "'" + usage;
        }
        return {};
    }
    target.kind = Target::Kind::Object;
    // Names between slashes may contain spaces if the whole target is quoted; a leading, trailing
    // or double slash yields an empty name and is refused below.
    target.objectPath = Split(text, '/');
    for (const std::string& name : target.objectPath)
        if (name.empty()) return "empty name in object path '" + text + "' (names are joined by single '/')";
    return {};
}

std::string ParsePath(const Token& token, DataPath& path) {
    if (token.quoted) return "a path is written without quotes, got " + Shown(token);
    path.text = token.text;
    // A part that is meant as an array index stays text here. LookupPath decides between key and
    // index once it sees the actual value.
    path.segments = Split(token.text, '.');
    for (const std::string& segment : path.segments)
        if (segment.empty()) return "empty part in path '" + token.text + "' (parts are joined by single '.')";
    // Catches a condition written without spaces. `hp>=50` arrives as one word, and without this
    // check the complaint would be about a missing operator, which hides the real slip.
    if (std::size_t bad = token.text.find_first_of("=<>!"); bad != std::string::npos)
        return std::string("unexpected '") + token.text[bad] + "' in path '" + token.text +
               "' (put spaces around the operator: PATH OP VALUE)";
    return {};
}

struct OpName {
    std::string_view text;
    CompareOp op;
};
// Read in both directions, by ParseOp from text to operator and by OpText back again, so a command
// written out by ToScriptLine uses spellings that parse.
constexpr OpName kOps[] = {
    {"==", CompareOp::Equal},     {"!=", CompareOp::NotEqual},      {"<", CompareOp::Less},
    {"<=", CompareOp::LessEqual}, {">", CompareOp::Greater},        {">=", CompareOp::GreaterEqual},
    {"contains", CompareOp::Contains},
};

std::string ParseOp(const Token& token, CompareOp& op) {
    if (!token.quoted)
        for (const OpName& o : kOps)
            if (o.text == token.text) {
                op = o.op;
                return {};
            }
    // These spellings produce a hint and nothing more: the line still fails, and the script has to
    // be corrected.
    static const std::pair<std::string_view, std::string_view> kSlips[] = {
        {"=", "=="}, {"===", "=="}, {"=<", "<="}, {"=>", ">="}, {"<>", "!="}, {"=!", "!="}, {"contain", "contains"},
        {"Contains", "contains"}, {"has", "contains"}};
    std::string hint;
    if (!token.quoted)
        for (const auto& [slip, meant] : kSlips)
            if (slip == token.text) hint = " (did you mean '" + std::string(meant) + "'?)";
    return "unknown operator " + Shown(token) + hint + "; operators are == != < <= > >= contains";
}

ScriptValue ValueFromToken(const Token& token) {
    ScriptValue value;
    // The order of the tests decides the kind. Quotes come first, so "5" and "true" in quotes stay
    // text; then the two boolean words, then numbers, and whatever is left becomes a word. For
    // example, `5` is a number, `idle` and `inf` are words.
    if (token.quoted) {
        value.kind = ScriptValue::Kind::Text;
        value.text = token.text;
    } else if (token.text == "true" || token.text == "false") {
        value.kind = ScriptValue::Kind::Bool;
        value.boolean = token.text == "true";
        value.text = token.text;
    } else if (!MakeNumber(token.text, value)) {
        value.kind = ScriptValue::Kind::Word;
        value.text = token.text;
    }
    return value;
}

// What one argument's parser needs, bundled as references to ParseArgs' variables and parameters,
// so it must not outlive that call. `pos` is shared on purpose: ParseOneArg moves it past the
// words it used, and the next argument starts from there.
struct ArgContext {
    const CommandSpec& command;
    const ArgSpec& entry;
    const std::vector<Token>& tokens;  // the words after the command name
    std::size_t& pos;
    const ScriptParseOptions& options;

    std::string Who() const { return std::string(command.name) + " " + std::string(entry.label); }
    std::string Usage() const { return " (usage: " + CommandUsage(command) + ")"; }
};

std::string RangeError(const ArgContext& c, std::string_view text) {
    // An infinite bound counts as no bound. The last branch names the maximum alone, which fits
    // because this is called only after a finite number has broken one of the two limits.
    const bool hasMin = std::isfinite(c.entry.min), hasMax = std::isfinite(c.entry.max);
    std::string range = hasMin && hasMax ? "from " + LimitText(c.entry.min) + " to " + LimitText(c.entry.max)
                        : hasMin         ? "at least " + LimitText(c.entry.min)
                                         : "at most " + LimitText(c.entry.max);
    return c.Who() + " must be " + range + ", got '" + std::string(text) + "'";
}

std::string ParseOneArg(const ArgContext& c, ScriptArg& out) {
    const ArgSpec& entry = c.entry;
    // The caller has to make sure that `c.pos` is inside `tokens`. On success the value is stored
    // and `pos` advances by the words used, three for a condition and one for the rest; on failure
    // neither the value nor `pos` changes.
    out.kind = entry.kind;
    out.given = true;
    const Token& t = c.tokens[c.pos];
    switch (entry.kind) {
    case ArgKind::Int: {
        int64_t v = 0;
        if (t.quoted || !ParseInt(t.text, v)) return c.Who() + " must be a whole number, got " + Shown(t);
        // Limits are stored as doubles, hence the cast. Both ends are allowed, so `frames 0` and
        // `frames 5184000` pass and `frames 5184001` fails.
        if (static_cast<double>(v) < entry.min || static_cast<double>(v) > entry.max) return RangeError(c, t.text);
        out.value = v;
        ++c.pos;
        return {};
    }
    case ArgKind::Number: {
        double v = 0;
        if (t.quoted || !ParseDouble(t.text, v)) return c.Who() + " must be a number, got " + Shown(t);
        if (v < entry.min || v > entry.max) return RangeError(c, t.text);
        out.value = v;
        ++c.pos;
        return {};
    }
    case ArgKind::Word:
        if (t.quoted) return c.Who() + " is one word without quotes, got " + Shown(t);
        out.value = t.text;
        ++c.pos;
        return {};
    case ArgKind::Text:
    case ArgKind::Key:
        if (t.text.empty()) return c.Who() + " must not be empty";
        // The check runs only when the options supply `isKeyName`. Without it any non-empty name
        // passes, and a misspelt key goes unnoticed at this stage.
        if (entry.kind == ArgKind::Key && c.options.isKeyName && !c.options.isKeyName(t.text))
            return c.Who() + ": unknown key " + Shown(t) + " (use key names such as W, Space, Escape, Left Shift)";
        out.value = t.text;
        ++c.pos;
        return {};
    case ArgKind::Target: {
        Target target;
        if (std::string error = ParseTarget(t.text, target); !error.empty()) return std::string(c.command.name) + ": " + error;
        out.value = std::move(target);
        ++c.pos;
        return {};
    }
    case ArgKind::Path: {
        DataPath path;
        if (std::string error = ParsePath(t, path); !error.empty()) return std::string(c.command.name) + ": " + error;
        out.value = std::move(path);
        ++c.pos;
        return {};
    }
    case ArgKind::Action: {
        static const std::pair<std::string_view, KeyAction> kActions[] = {
            {"down", KeyAction::Down}, {"up", KeyAction::Up}, {"tap", KeyAction::Tap}};
        for (const auto& [name, action] : kActions)
            if (!t.quoted && t.text == name) {
                out.value = action;
                ++c.pos;
                return {};
            }
        return std::string(c.command.name) + " needs down, up or tap, got " + Shown(t) + c.Usage();
    }
    case ArgKind::Cond: {
        // A condition takes three words: path, operator, value. `hp >= 50` is read at pos, pos + 1
        // and pos + 2, each position tested against the number of words before it is used, and
        // `pos` moves by three at the very end.
        Condition cond;
        const std::string name(c.command.name);
        if (std::string error = ParsePath(t, cond.path); !error.empty()) return name + ": " + error;
        if (c.pos + 1 >= c.tokens.size())
            return name + ": the condition needs an operator and a value after '" + t.text + "'" + c.Usage();
        const Token& opToken = c.tokens[c.pos + 1];
        if (std::string error = ParseOp(opToken, cond.op); !error.empty()) return name + ": " + error;
        if (c.pos + 2 >= c.tokens.size())
            return name + ": the condition needs a value after '" + opToken.text + "'" + c.Usage();
        const Token& valueToken = c.tokens[c.pos + 2];
        cond.expected = ValueFromToken(valueToken);
        const bool ordered = cond.op == CompareOp::Less || cond.op == CompareOp::LessEqual ||
                             cond.op == CompareOp::Greater || cond.op == CompareOp::GreaterEqual;
        // An ordering against something that is no number can hold for no state, so it is refused
        // while parsing instead of letting `until` wait out its time. A quoted "5" is refused too,
        // because quotes make it text.
        if (ordered && cond.expected.kind != ScriptValue::Kind::Number)
            return name + ": '" + opToken.text + "' compares numbers, and " + Shown(valueToken) + " is not a number";
        // An empty text is found at the start of any string, so the check would prove nothing.
        if (cond.op == CompareOp::Contains && cond.expected.kind == ScriptValue::Kind::Text && cond.expected.text.empty())
            return name + ": 'contains \"\"' would always hold; give the text to look for";
        out.value = std::move(cond);
        c.pos += 3;
        return {};
    }
    case ArgKind::PrefValue: {
        ScriptValue value = ValueFromToken(t);
        // A decimal such as 1.5 is a number without `integer`, so it skips the range test and
        // falls into the branch below, which refuses whatever is not a boolean. 2147483647 passes
        // and 2147483648 does not.
        if (value.kind == ScriptValue::Kind::Number && value.integer) {
            if (value.intValue < kPrefIntMin || value.intValue > kPrefIntMax)
                return c.Who() + " must fit in 32 bits (-2147483648 to 2147483647), got '" + t.text + "'";
        } else if (value.kind != ScriptValue::Kind::Bool) {
            return c.Who() + " must be a whole number or true/false, got " + Shown(t);
        }
        out.value = std::move(value);
        ++c.pos;
        return {};
    }
    case ArgKind::PlainValue: {
        ScriptValue value = ValueFromToken(t);
        // The limit applies to numbers spelled as integers. 3000000000 is refused, while
        // 3000000000.0 passes because the point makes it a decimal value.
        if (value.kind == ScriptValue::Kind::Number && value.integer &&
            (value.intValue < kPrefIntMin || value.intValue > kPrefIntMax))
            return c.Who() + " must fit in 32 bits (-2147483648 to 2147483647) or be written as a decimal, got '" +
                   t.text + "'";
        if (value.kind == ScriptValue::Kind::Bool)
            return c.Who() + " is an int, a number or \"text\"; the plain store has no true/false, got " + Shown(t);
        if (value.kind == ScriptValue::Kind::Word)
            return c.Who() + " is an int, a number or \"text\"; put text in quotes, got " + Shown(t);
        out.value = std::move(value);
        ++c.pos;
        return {};
    }
    }
    // Each case above returns, so control gets here only if ArgKind gains a value that this switch
    // does not handle.
    return "unhandled argument kind";
}

std::string ParseArgs(const CommandSpec& command, const std::vector<Token>& tokens,
                      const ScriptParseOptions& options, std::vector<ScriptArg>& args) {
    // Walks the specs and the words side by side with one position. On success each spec entry has
    // added exactly one ScriptArg, present or not, so code can find an argument by its index in
    // the command's table row.
    std::size_t pos = 0;
    const std::string name(command.name);
    bool quotableLast = false;
    for (const ArgSpec& entry : command.args) {
        ArgContext c{command, entry, tokens, pos, options};
        ScriptArg arg;
        arg.kind = entry.kind;
        bool present = pos < tokens.size();
        if (present && !entry.keyword.empty()) {
            // An optional keyword argument is present only if its keyword is the very next word;
            // otherwise the word stays for the next spec entry. So keywords have to come in table
            // order: in `drive-to 1 2 within 5 speed 10` the speed entry finds "within" and is
            // skipped, and "speed" is then reported as unexpected.
            present = !tokens[pos].quoted && tokens[pos].text == entry.keyword;
            if (present) {
                ++pos;
                if (pos >= tokens.size())
                    return name + ": '" + std::string(entry.keyword) + "' needs " + std::string(entry.label) + c.Usage();
            }
        }
        if (!present) {
            if (!entry.optional) {
                const std::string what = entry.keyword.empty()
                                             ? std::string(entry.label)
                                             : std::string(entry.keyword) + " " + std::string(entry.label);
                return name + " needs " + what + c.Usage();
            }
            if (entry.defaultValue) {
                // The default is a double in the spec but must be stored as the type its kind
                // promises, since readers such as ArgText fetch an Int as int64_t. With no
                // default, as for the PATH of `dump`, no value is stored.
                if (entry.kind == ArgKind::Int)
                    arg.value = static_cast<int64_t>(*entry.defaultValue);
                else
                    arg.value = *entry.defaultValue;
            }
            args.push_back(std::move(arg));
            continue;
        }
        // Remembered so that ToScriptLine can put the keyword back in front of the value.
        if (!entry.keyword.empty()) arg.keyword = std::string(entry.keyword);
        if (std::string error = ParseOneArg(c, arg); !error.empty()) return error;
        // Tracks whether the last argument could have been meant to hold spaces. In `click Play
        // Button` the target is Play and Button is left over, so the message below adds the advice
        // to use quotes.
        quotableLast = entry.kind == ArgKind::Text || entry.kind == ArgKind::Key || entry.kind == ArgKind::Target;
        args.push_back(std::move(arg));
    }
    if (pos < tokens.size()) {
        std::string message = name + ": unexpected " + Shown(tokens[pos]) + " after the last argument";
        if (quotableLast && !tokens[pos].quoted) message += "; put text with spaces in quotes";
        return message + " (usage: " + CommandUsage(command) + ")";
    }
    return {};
}

ArgSpec Arg(ArgKind kind, std::string_view label) {
    ArgSpec a;
    a.kind = kind;
    a.label = label;
    return a;
}

ArgSpec Ranged(ArgKind kind, std::string_view label, double min, double max) {
    ArgSpec a = Arg(kind, label);
    a.min = min;
    a.max = max;
    return a;
}

ArgSpec OptionalInt(std::string_view label, double min, double max) {
    ArgSpec a = Ranged(ArgKind::Int, label, min, max);
    a.optional = true;
    // The default equals the lower limit. For the BUTTON of `pointer-down`, with a range of 0 to
    // 2, leaving it out means 0, the left button.
    a.defaultValue = min;
    return a;
}

// "frames, wait, ... or key": the commands that start play.
std::string PlayCommandList(std::span<const CommandSpec> table) {
    // Collected from the table in use, so the message stays right when the options bring their own
    // commands. The names are views into that table and are used only within this call.
    std::vector<std::string_view> names;
    for (const CommandSpec& entry : table)
        if (entry.phase == Phase::Play) names.push_back(entry.name);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

std::string ArgText(const ScriptArg& arg) {
    // The text has to parse back to the same argument. `std::get` throws if the stored type does
    // not match the kind, so this is meant for arguments that were given; ToScriptLine skips the
    // others.
    switch (arg.kind) {
    case ArgKind::Int: return std::to_string(std::get<int64_t>(arg.value));
    case ArgKind::Number: return NumberText(std::get<double>(arg.value));
    case ArgKind::Word: return std::get<std::string>(arg.value);
    case ArgKind::Text:
    case ArgKind::Key: return QuoteIfNeeded(std::get<std::string>(arg.value));
    case ArgKind::Target: return QuoteIfNeeded(std::get<Target>(arg.value).text);
    case ArgKind::Path: return std::get<DataPath>(arg.value).text;
    case ArgKind::Action: {
        KeyAction a = std::get<KeyAction>(arg.value);
        return a == KeyAction::Down ? "down" : a == KeyAction::Up ? "up" : "tap";
    }
    case ArgKind::Cond: {
        const Condition& c = std::get<Condition>(arg.value);
        // Text is quoted even when it looks like one plain word. Written bare, the text "5" would
        // come back as a number and "true" as a boolean.
        const ScriptValue& v = c.expected;
        return c.path.text + " " + std::string(OpText(c.op)) + " " +
               (v.kind == ScriptValue::Kind::Text ? Quote(v.text) : v.text);
    }
    case ArgKind::PrefValue:
    case ArgKind::PlainValue: {
        const ScriptValue& v = std::get<ScriptValue>(arg.value);
        // Numbers and booleans go out in their original spelling, which keeps 3.0 a decimal and 3
        // an integer when the line is read again.
        return v.kind == ScriptValue::Kind::Text ? Quote(v.text) : v.text;
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Comparison

enum class Equality { Same, Different, Incomparable };

std::string Describe(const nlohmann::json& v) {
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    if (v.is_object()) return "an object";
    return "binary data";
}

std::string DescribeExpected(const ScriptValue& e) {
    switch (e.kind) {
    case ScriptValue::Kind::Number: return "number " + e.text;
    case ScriptValue::Kind::Bool: return e.boolean ? "true" : "false";
    case ScriptValue::Kind::Word: return "word '" + e.text + "'";
    case ScriptValue::Kind::Text: return "text " + Quote(e.text);
    }
    return {};
}

// -1, 0, 1 for actual <, ==, > expected; nullopt when the actual number is NaN.
std::optional<int> CompareNumbers(const nlohmann::json& actual, const ScriptValue& expected) {
    // Two integers are compared exactly, since the tolerance used further down would blur large
    // ones: 100000 and 100001 differ by 1, but 1e-4 of their size is about 10, so they would count
    // as equal.
    if (actual.is_number_integer() && expected.integer) {
        const int64_t e = expected.intValue;
        if (actual.is_number_unsigned()) {
            const uint64_t a = actual.get<uint64_t>();
            // The `std::cmp_*` functions compare by value across signedness. A plain comparison
            // would convert an expected -1 to a huge unsigned number and call 0 smaller than it.
            return std::cmp_less(a, e) ? -1 : std::cmp_equal(a, e) ? 0 : 1;
        }
        const int64_t a = actual.get<int64_t>();
        return a < e ? -1 : a == e ? 0 : 1;
    }
    const double a = actual.get<double>(), e = expected.number;
    if (std::isnan(a)) return std::nullopt;
    // The allowance is 1e-4 for values up to 1 and grows with the larger magnitude above that. 200
    // and 200.01 count as equal because 0.01 is below 0.02. Orderings share this: with an actual
    // 3.00005, `> 3` fails and `<= 3` holds.
    const double tolerance = 1e-4 * std::max({1.0, std::fabs(a), std::fabs(e)});
    if (std::fabs(a - e) <= tolerance) return 0;
    return a < e ? -1 : 1;
}

Equality Equal(const nlohmann::json& actual, const ScriptValue& expected, std::string& why) {
    using K = ScriptValue::Kind;
    // Sets the reason as well as giving the verdict. The array and object case below calls it just
    // for the reason and then appends advice to it.
    auto incomparable = [&]() {
        why = "cannot compare " + Describe(actual) + " with " + DescribeExpected(expected);
        return Equality::Incomparable;
    };
    auto fromOrder = [&](const nlohmann::json& a, const ScriptValue& e) {
        std::optional<int> order = CompareNumbers(a, e);
        if (!order) {
            why = "the actual number is NaN";
            return Equality::Incomparable;
        }
        return *order == 0 ? Equality::Same : Equality::Different;
    };
    if (actual.is_boolean()) {
        if (expected.kind != K::Bool) return incomparable();
        return actual.get<bool>() == expected.boolean ? Equality::Same : Equality::Different;
    }
    if (actual.is_number()) {
        if (expected.kind == K::Number) return fromOrder(actual, expected);
        ScriptValue asNumber;
        // Quoted digits still match a number, so an actual 42 equals "42". Text that does not read
        // as a number makes the pair incomparable rather than different.
        if ((expected.kind == K::Word || expected.kind == K::Text) && MakeNumber(expected.text, asNumber))
            return fromOrder(actual, asNumber);
        return incomparable();
    }
    if (actual.is_string()) {
        const std::string& s = actual.get_ref<const std::string&>();
        if (expected.kind == K::Word || expected.kind == K::Text)
            return s == expected.text ? Equality::Same : Equality::Different;
        if (expected.kind == K::Number) {
            ScriptValue actualNumber;
            // A string that is no number is plainly different from one, so `state != 5` holds for
            // "idle" instead of failing as incomparable.
            if (!MakeNumber(s, actualNumber)) return Equality::Different;
            // Wrapped as JSON again so that CompareNumbers can treat it like any other number;
            // keeping the integer form lets "100000" and 100001 be told apart exactly.
            const nlohmann::json parsed = actualNumber.integer ? nlohmann::json(actualNumber.intValue)
                                                               : nlohmann::json(actualNumber.number);
            return fromOrder(parsed, expected);
        }
        return incomparable();
    }
    if (actual.is_array() || actual.is_object()) {
        incomparable();
        why += actual.is_array() ? " (use contains to look for an element)" : " (compare one of its fields)";
        return Equality::Incomparable;
    }
    return incomparable();
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::string_view OpText(CompareOp op) {
    for (const OpName& o : kOps)
        if (o.op == op) return o.text;
    // Reached only for an operator with no row in `kOps`.
    return "?";
}

const std::vector<CommandSpec>& BuiltinCommands() {
    // Built once, on the first call, and shared from then on, so references and views into it stay
    // valid. The order of arguments in a row is the order they are written in. The phase says
    // where a line may stand: Setup before play, Play starts it, and Any fits in both places
    // without starting play.
    static const std::vector<CommandSpec> table = [] {
        ArgSpec within = Ranged(ArgKind::Number, "S", 0, kMaxSeconds);
        within.optional = true;
        within.keyword = "within";
        within.defaultValue = 30;
        // The play macros give a level's worth of play a minute by default.
        ArgSpec macroWithin = within;
        macroWithin.defaultValue = 60;
        // Cruise speed of drive-to: a crawl at least, and no faster than a car goes.
        ArgSpec cruise = Ranged(ArgKind::Number, "V", 1, 60);
        cruise.optional = true;
        cruise.keyword = "speed";
        cruise.defaultValue = 12;
        ArgSpec dumpPath = Arg(ArgKind::Path, "PATH");
        dumpPath.optional = true;
        return std::vector<CommandSpec>{
            {"frames", {Ranged(ArgKind::Int, "N", 0, kMaxFrames)}, Phase::Play, "run N frames"},
            {"wait", {Ranged(ArgKind::Number, "S", 0, kMaxSeconds)}, Phase::Play,
             "run the frames that cover S seconds of unscaled time"},
            {"until", {Arg(ArgKind::Cond, "COND"), within}, Phase::Play,
             "run frames until COND holds; fail after S seconds (default 30)"},
            {"expect", {Arg(ArgKind::Cond, "COND")}, Phase::Any, "fail unless COND holds now"},
            {"click", {Arg(ArgKind::Target, "TARGET")}, Phase::Play,
             "pointer down and up on a UI element that is shown and enabled"},
            {"press", {Arg(ArgKind::Target, "TARGET")}, Phase::Play, "pointer down only (a held button)"},
            {"release", {Arg(ArgKind::Target, "TARGET")}, Phase::Play, "pointer up only"},
            {"key", {Arg(ArgKind::Action, "down|up|tap"), Arg(ArgKind::Key, "NAME")}, Phase::Play,
             "a keyboard key by its SDL key name"},
            {"prefs", {Arg(ArgKind::Text, "KEY"), Arg(ArgKind::PrefValue, "VALUE")}, Phase::Setup,
             "write an int or true/false to the enciphered store before the first frame"},
            {"prefs-plain", {Arg(ArgKind::Text, "KEY"), Arg(ArgKind::PlainValue, "VALUE")}, Phase::Setup,
             "write an int, a number or \"text\" to the plain store before the first frame"},
            {"dump", {dumpPath}, Phase::Any, "print the state snapshot, or the part at PATH, as JSON"},
            {"log-contains", {Arg(ArgKind::Text, "TEXT")}, Phase::Any,
             "fail unless some debug log line so far contains TEXT"},
            {"screenshot", {Arg(ArgKind::Text, "FILE")}, Phase::Any, "render the current frame to a PNG file"},
            // Low-level input, as --record writes it: each line queues one event for the
            // next frame, and `step` runs that frame with the recorded time step.
            {"step", {Ranged(ArgKind::Number, "DT", 0, 1)}, Phase::Play, "run one frame of DT seconds (replays)"},
            {"pointer-move", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y")}, Phase::Any, "move the pointer to pixel X, Y"},
            {"pointer-down", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y"), OptionalInt("BUTTON", 0, 2)}, Phase::Any,
             "press a mouse button (0 left, 1 right, 2 middle) at pixel X, Y"},
            {"pointer-up", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y"), OptionalInt("BUTTON", 0, 2)}, Phase::Any,
             "release a mouse button at pixel X, Y"},
            {"touch-began", {Arg(ArgKind::Int, "ID"), Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y")}, Phase::Any,
             "a finger touches the screen"},
            {"touch-moved", {Arg(ArgKind::Int, "ID"), Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y")}, Phase::Any,
             "a finger moves"},
            {"touch-ended", {Arg(ArgKind::Int, "ID"), Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y")}, Phase::Any,
             "a finger leaves the screen"},
            {"gamepad-axis", {Arg(ArgKind::Word, "AXIS"), Ranged(ArgKind::Number, "VALUE", -1, 1)}, Phase::Any,
             "set a gamepad axis by SDL name (leftx, lefty, rightx, righty, lefttrigger, righttrigger)"},
            {"gamepad-down", {Arg(ArgKind::Word, "BUTTON")}, Phase::Any, "press a gamepad button by SDL name (a, b, x, y, start, ...)"},
            {"gamepad-up", {Arg(ArgKind::Word, "BUTTON")}, Phase::Any, "release a gamepad button"},
            {"mouse-motion", {Arg(ArgKind::Number, "DX"), Arg(ArgKind::Number, "DY")}, Phase::Any, "move the mouse by DX, DY pixels"},
            {"wheel", {Arg(ArgKind::Number, "STEPS")}, Phase::Any, "turn the mouse wheel"},
            {"focus-lost", {}, Phase::Any, "the window loses the focus (to another window)"},
            // The player character's controls, as a player gives them.
            {"move", {Ranged(ArgKind::Number, "X", -1, 1), Ranged(ArgKind::Number, "Y", -1, 1)}, Phase::Any,
             "movement input (-1..1 each), held until changed"},
            {"look", {Arg(ArgKind::Number, "YAW"), Ranged(ArgKind::Number, "PITCH", -89, 89)}, Phase::Any,
             "camera yaw and pitch in degrees"},
            {"fire", {Arg(ArgKind::Action, "down|up|tap")}, Phase::Any, "the fire button"},
            // A shortcut past the walk to where a test starts; no player can do this, so a
            // test uses it to set a scene up, never to play what it checks.
            {"teleport", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y"), Arg(ArgKind::Number, "Z")}, Phase::Any,
             "test set-up only: put the player character at X Y Z at once, at rest"},
            // Play macros: they read the state and give only a player's inputs (movement,
            // look, keys, fire) frame by frame until done; a stall fails early. They run
            // frames, but only once a level is on screen, which a play line gets to first,
            // so they are allowed anywhere rather than starting play themselves.
            {"walk-to", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Z"), macroWithin}, Phase::Any,
             "on foot: face the point and run to it (done within 1.2 m); default within 60 s"},
            {"drive-to", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Z"), cruise, macroWithin}, Phase::Any,
             "in a car or on a bike: steer, throttle and brake to a stop within 4 m of the point "
             "(cruise at V m/s, default 12; speed before within)"},
            {"fly-to", {Arg(ArgKind::Number, "X"), Arg(ArgKind::Number, "Y"), Arg(ArgKind::Number, "Z"), macroWithin},
             Phase::Any, "with the jetpack on: thrust and fly over the point and land there (within 2 m)"},
            {"aim-at", {Arg(ArgKind::Text, "NAME")}, Phase::Any,
             "turn the view so the crosshair lies on the object (a character's upper body); one frame"},
            {"shoot", {Arg(ArgKind::Text, "NAME"), macroWithin}, Phase::Any,
             "aim at the object and hold fire until it is dead, destroyed or inactive; default within 60 s"},
        };
    }();
    return table;
}

std::string CommandUsage(const CommandSpec& entry) {
    std::string usage(entry.name);
    for (const ArgSpec& arg : entry.args) {
        std::string part(arg.label);
        // Brackets mark what may be left out, with the keyword inside them. The row for drive-to
        // becomes `drive-to X Z [speed V] [within S]`.
        if (!arg.keyword.empty()) part = std::string(arg.keyword) + " " + part;
        usage += " " + (arg.optional ? "[" + part + "]" : part);
    }
    return usage;
}

std::string ScriptParseResult::ErrorText() const {
    std::string text;
    for (const std::string& e : errors) text += e + "\n";
    return text;
}

namespace {

// Included scripts may include others, but a chain this deep is a loop.
constexpr int kMaxIncludeDepth = 8;
// A script is a short text a person wrote or the recorder made; anything far larger (an
// endless device, a binary file) is refused before it fills the memory. A recording of a
// long session stays well below these.
constexpr std::size_t kMaxScriptBytes = 64u * 1024u * 1024u;
constexpr std::size_t kMaxLineLength = 4096;

// Declared ahead because the two functions call each other: a file's text is parsed here, and an
// `include` line in it reads the next file.
ScriptParseResult ParseScriptAt(std::string_view source, std::string_view fileName, const ScriptParseOptions& options,
                                int depth);
ScriptParseResult ParseScriptFileAt(const std::string& path, const ScriptParseOptions& options, int depth);

}  // namespace

ScriptParseResult ParseScript(std::string_view source, std::string_view fileName, const ScriptParseOptions& options) {
    // `fileName` is more than a label for messages: includes in `source` are looked up relative to
    // its folder, even though the text itself comes from memory.
    return ParseScriptAt(source, fileName, options, 0);
}

ScriptParseResult ParseScriptFile(const std::string& path, const ScriptParseOptions& options) {
    return ParseScriptFileAt(path, options, 0);
}

namespace {

ScriptParseResult ParseScriptAt(std::string_view source, std::string_view fileName, const ScriptParseOptions& options,
                                int depth) {
    ScriptParseResult result;
    result.program.file = std::string(fileName);
    // A table in the options replaces the built-in one as a whole; the two are not merged.
    const std::span<const CommandSpec> table =
        options.commands.empty() ? std::span<const CommandSpec>(BuiltinCommands()) : options.commands;
    const std::string file(fileName);
    if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);  // a byte-order mark from some editors

    // The line that started play, or 0 while play has not started, which works because line
    // numbers begin at 1. The command's name is kept beside it for the message about a late set-up
    // line.
    int playLine = 0;
    std::string playCommand;
    int lineNumber = 0;
    std::size_t start = 0;
    // After a last line without a newline, `start` becomes size + 1 and the loop ends. Text ending
    // in a newline leaves one empty piece with `start` equal to the size, which the break below
    // drops. Empty text takes that same way out and ends in the error about having no commands.
    while (start <= source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        const std::string_view line = source.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (end == source.size() && line.empty()) break;

        // Records a message and lets the loop go on, so one run reports the mistakes on many
        // lines. Callers must follow it with `continue` or `break`, or the faulty line would be
        // processed further.
        auto fail = [&](const std::string& message) {
            result.errors.push_back(file + ":" + std::to_string(lineNumber) + ": " + message);
        };
        if (line.size() > kMaxLineLength) {
            // Nothing after it can be trusted to be a script either.
            fail("the line is longer than " + std::to_string(kMaxLineLength) + " characters: not a script line");
            break;
        }
        std::vector<Token> tokens;
        const std::string tokenError = Tokenize(line, tokens);
        // Blank and comment lines end here. Past this point an empty `tokens` implies a token
        // error, which is why later code can use `tokens[0]` once that error has been dealt with.
        if (tokens.empty() && tokenError.empty()) continue;

        // `include FILE`: the lines of another script (a path relative to this one) in place,
        // so one level's play serves both its own test and a run of the whole episode.
        if (tokenError.empty() && !tokens[0].quoted && tokens[0].text == "include") {
            if (tokens.size() != 2) {
                fail("usage: include FILE (one script file, relative to this one)");
                continue;
            }
            // The outermost script has depth 0 and the deepest one allowed has depth 7, so a chain
            // holds at most eight files. A script that includes itself stops here instead of
            // recursing without end.
            if (depth + 1 >= kMaxIncludeDepth) {
                fail("include " + Shown(tokens[1]) + ": scripts include each other more than " +
                     std::to_string(kMaxIncludeDepth) + " deep (a loop?)");
                continue;
            }
            // `levels/a.txt` including `b.txt` leads to `levels/b.txt`. If the included path is
            // absolute, joining it discards the folder in front.
            const std::filesystem::path target = std::filesystem::path(file).parent_path() / tokens[1].text;
            ScriptParseResult inner = ParseScriptFileAt(target.string(), options, depth + 1);
            if (!inner.ok()) {
                // Nested messages show the route to the mistake, such as "a.txt:3: in b.txt:7:
                // ...", with one more prefix for each level.
                for (std::string& e : inner.errors) result.errors.push_back(file + ":" + std::to_string(lineNumber) + ": in " + e);
                continue;
            }
            for (ScriptCommand& command : inner.program.commands) {
                // The included file has passed the phase rule on its own, but not together with
                // the lines before it. One that begins with `prefs` is fine at the top of a script
                // and an error after a `click`.
                if (command.phase == Phase::Setup && playLine > 0) {
                    fail("the included " + command.file + ":" + std::to_string(command.line) + " (" + command.name +
                         ") is set-up, but play started on line " + std::to_string(playLine) + " (" + playCommand + ")");
                    break;
                }
                if (command.phase == Phase::Play && playLine == 0) {
                    // For later messages play counts as started on the include line of this file,
                    // not on the line inside the included one. The name is copied before the
                    // command is moved away below.
                    playLine = lineNumber;
                    playCommand = command.name;
                }
                result.program.commands.push_back(std::move(command));
            }
            continue;
        }
        const CommandSpec* entry = nullptr;
        if (!tokens.empty() && !tokens[0].quoted)
            for (const CommandSpec& s : table)
                if (s.name == tokens[0].text) entry = &s;
        // Track play even on a bad line, so the set-up rule still holds for the lines after it.
        const bool setupTooLate = entry && entry->phase == Phase::Setup && playLine > 0;
        // This runs even when the line has a token error, because Tokenize hands over the words
        // read so far: `click "Play` still yields `click` and marks the start of play.
        if (entry && entry->phase == Phase::Play && playLine == 0) {
            playLine = lineNumber;
            playCommand = std::string(entry->name);
        }
        // Reported ahead of an unknown command or a phase error, since the word list is incomplete
        // after a token error.
        if (!tokenError.empty()) {
            fail(tokenError);
            continue;
        }
        if (!entry) {
            if (tokens[0].quoted) {
                fail("a line starts with a command, got quoted text " + Shown(tokens[0]));
                continue;
            }
            std::vector<std::string_view> names;
            for (const CommandSpec& s : table) names.push_back(s.name);
            // Either one close name is suggested or, if none is found, the whole list of commands
            // is printed.
            const std::string hint = ClosestMatch(tokens[0].text, names);
            std::string message = "unknown command '" + tokens[0].text + "'";
            if (!hint.empty()) {
                message += " (did you mean '" + hint + "'?)";
            } else {
                message += "; commands are";
                for (std::size_t i = 0; i < names.size(); ++i) message += (i ? ", " : " ") + std::string(names[i]);
            }
            fail(message);
            continue;
        }
        if (setupTooLate) {
            fail(std::string(entry->name) + " is set-up and must come before play starts (before any " +
                 PlayCommandList(table) + " line); play started on line " + std::to_string(playLine) +
                 " (" + playCommand + ")");
            continue;
        }
        ScriptCommand command;
        command.name = std::string(entry->name);
        command.phase = entry->phase;
        command.file = file;
        command.line = lineNumber;
        // ParseArgs counts positions from the first argument, so the command name has to go first.
        tokens.erase(tokens.begin());
        if (std::string error = ParseArgs(*entry, tokens, options, command.args); !error.empty()) {
            fail(error);
            continue;
        }
        result.program.commands.push_back(std::move(command));
    }
    // Reported only if nothing else went wrong; otherwise a script whose lines all failed would
    // get a misleading extra message.
    if (result.errors.empty() && result.program.commands.empty())
        result.errors.push_back(file + ": the script has no commands");
    // A partly parsed program is not handed out, since running the lines that happened to parse
    // would play something other than what was written.
    if (!result.errors.empty()) result.program.commands.clear();
    return result;
}

ScriptParseResult ParseScriptFileAt(const std::string& path, const ScriptParseOptions& options, int depth) {
    std::error_code ec;
    // Tested first because on some systems a folder can be opened like a file and fails only when
    // read. A missing path makes this false and is reported by the open below, with the system's
    // reason.
    if (std::filesystem::is_directory(path, ec)) {
        ScriptParseResult result;
        result.program.file = path;
        result.errors.push_back(path + ": is a folder, not a script");
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptParseResult result;
        result.program.file = path;
        result.errors.push_back(path + ": cannot open the script: " + std::strerror(errno));
        return result;
    }
    // Read in pieces up to the limit: the size a file reports means nothing for a device or
    // a pipe (--script /dev/zero never ends).
    std::string text;
    // This stays on the stack while ParseScriptAt runs below, so nested includes hold one buffer
    // each; eight levels add up to 512 KiB. Keep that in mind before raising the buffer size or
    // the include depth.
    char buffer[65536];
    // The last read usually comes up short and counts as failed, yet still delivers bytes, hence
    // the `gcount` test. A file of 100000 bytes gives 65536, then 34464, then nothing, which ends
    // the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each piece, so the text exceeds the limit by at most one buffer before
        // reading stops.
        if (text.size() > kMaxScriptBytes) {
            ScriptParseResult result;
            result.program.file = path;
            result.errors.push_back(path + ": larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) +
                                    " MiB: not a script");
            return result;
        }
    }
    // The loop ends the same way at the end of the file and on a read error. This tells them
    // apart, so a file that broke off midway does not pass for a shorter script.
    if (in.bad()) {
        ScriptParseResult result;
        result.program.file = path;
        result.errors.push_back(path + ": cannot read the script");
        return result;
    }
    return ParseScriptAt(text, path, options, depth);
}

}  // namespace

std::string ToScriptLine(const ScriptCommand& command) {
    std::string line = command.name;
    for (const ScriptArg& arg : command.args) {
        // Defaults that ParseArgs filled in are left out, so the line shows what was written:
        // `until hp > 0` does not gain a `within 30`.
        if (!arg.given) continue;
        if (!arg.keyword.empty()) line += " " + arg.keyword;
        line += " " + ArgText(arg);
    }
    return line;
}

int64_t FramesForSeconds(double seconds, double step) {
    // Written as negated comparisons so that NaN also ends up here and gives 0 frames.
    if (!(seconds > 0) || !(step > 0)) return 0;
    // The small allowance keeps 1 s at 1/60 from becoming 61 frames when the division
    // lands a hair above 60.
    const double frames = std::ceil(seconds / step - 1e-6);
    // Converting a double that does not fit into int64_t is undefined, so large results are capped
    // first; 9.0e18 lies just below the type's maximum. The negated form also catches NaN and
    // infinity.
    if (!(frames < 9.0e18)) return INT64_MAX;
    // Any time at all takes at least one frame to pass.
    return std::max<int64_t>(1, static_cast<int64_t>(frames));
}

bool Compare(const nlohmann::json& actual, CompareOp op, const ScriptValue& expected, std::string* why) {
    std::string reason;
    // Every return goes through this, so `why` is cleared on success and may be null. An empty
    // reason with a false result means the values were comparable and the condition simply did not
    // hold.
    auto done = [&](bool ok) {
        if (why) *why = ok ? std::string() : reason;
        return ok;
    };
    // An absent value satisfies `!=` and nothing else: `x != 3` holds while `x == 0` and `x < 5`
    // fail.
    if (actual.is_null() || actual.is_discarded()) return done(op == CompareOp::NotEqual);

    switch (op) {
    case CompareOp::Equal:
    case CompareOp::NotEqual: {
        const Equality eq = Equal(actual, expected, reason);
        // Values of unrelated kinds fail both == and !=. Otherwise a `!=` against the wrong kind
        // of value would pass without having checked anything.
        if (eq == Equality::Incomparable) return done(false);
        // One test serves both operators: for `!=` the right side is false, so the result is true
        // exactly when the values are different.
        return done((eq == Equality::Same) == (op == CompareOp::Equal));
    }
    case CompareOp::Less:
    case CompareOp::LessEqual:
    case CompareOp::Greater:
    case CompareOp::GreaterEqual: {
        const std::string opText(OpText(op));
        // Stricter than ==, which converts a string of digits: the string "7" equals 7, but `> 5`
        // on it fails with this reason.
        if (!actual.is_number()) {
            reason = "'" + opText + "' compares numbers; the actual value is " + Describe(actual);
            return done(false);
        }
        if (expected.kind != ScriptValue::Kind::Number) {
            reason = "'" + opText + "' compares numbers; expected " + DescribeExpected(expected);
            return done(false);
        }
        const std::optional<int> order = CompareNumbers(actual, expected);
        if (!order) {
            reason = "the actual number is NaN";
            return done(false);
        }
        switch (op) {
        case CompareOp::Less: return done(*order < 0);
        case CompareOp::LessEqual: return done(*order <= 0);
        case CompareOp::Greater: return done(*order > 0);
        // Only GreaterEqual is left at this point, because the outer switch lets in just the four
        // orderings.
        default: return done(*order >= 0);
        }
    }
    case CompareOp::Contains: {
        if (actual.is_string()) {
            if (expected.kind == ScriptValue::Kind::Bool) {
                reason = "contains on a string looks for text, not " + DescribeExpected(expected);
                return done(false);
            }
            // Searches for the value as it was spelled, so `contains 5` finds the digit in "wave
            // 15". No numeric comparison takes place on a string.
            return done(actual.get_ref<const std::string&>().find(expected.text) != std::string::npos);
        }
        if (actual.is_array()) {
            std::string ignored;
            for (const nlohmann::json& element : actual)
                if (Equal(element, expected, ignored) == Equality::Same) return done(true);
            return done(false);
        }
        reason = "contains looks in a string or an array; the actual value is " + Describe(actual);
        return done(false);
    }
    }
    return done(false);
}

const nlohmann::json* LookupPath(const nlohmann::json& root, const std::vector<std::string>& segments) {
    // The result points into `root` and is valid only as long as that document stays alive and
    // unmodified. With no segments it is `root` itself.
    const nlohmann::json* at = &root;
    for (const std::string& segment : segments) {
        // What the current value is decides how a segment is read: "0" is a key in an object and
        // an index in an array. For `waves.2.name` the walk takes the key waves, then the third
        // element, then the key name.
        if (at->is_object()) {
            auto it = at->find(segment);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            std::size_t index = 0;
            if (segment.empty() || segment.front() < '0' || segment.front() > '9') return nullptr;
            auto [end, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
            // The whole segment has to be digits and the index inside the array; "2x", "-1" or an
            // index equal to the size mean there is no such value.
            if (ec != std::errc() || end != segment.data() + segment.size() || index >= at->size()) return nullptr;
            at = &(*at)[index];
        } else {
            // A number, string, boolean or null has nothing below it, so a path that goes on from
            // there finds nothing.
            return nullptr;
        }
    }
    return at;
}

std::string RenderActual(const nlohmann::json& actual) {
    if (actual.is_null() || actual.is_discarded()) return "absent";
    constexpr std::size_t kLimit = 200;
    // Written on one line with non-ASCII letters kept as they are. The `replace` handler swaps
    // invalid UTF-8 for a replacement character, where the default would throw in the middle of
    // reporting a failure.
    std::string text = actual.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() <= kLimit) return text;
    const std::size_t full = text.size();
    // The cut moves back to the start of a character if it would fall inside one. With a
    // three-byte character at bytes 199 to 201, byte 200 is a continuation byte, so the cut
    // becomes 199 and the character is dropped whole. The length shown afterwards counts bytes of
    // the full text.
    std::size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
    text.resize(cut);
    return text + "... (" + std::to_string(full) + " characters)";
}

std::string FormatFailure(const ScriptCommand& command, std::string_view detail) {
    // The command is written out again from its parsed form, so spacing and comments of the
    // original line are gone. It names the file the command came from, which for an included line
    // is the included script.
    return command.file + ":" + std::to_string(command.line) + ": " + ToScriptLine(command) + " failed: " +
           std::string(detail);
}

std::string FormatCheckFailure(const ScriptCommand& command, const nlohmann::json& actual, std::string_view why) {
    std::string detail = "actual " + RenderActual(actual);
    // Compare leaves the reason empty when the condition was merely false, and then the actual
    // value stands alone, as in "actual 3".
    if (!why.empty()) detail += " (" + std::string(why) + ")";
    return FormatFailure(command, detail);
}

}  // namespace app
