/*
 * Turns the command line into an Options value, or into one error line for the user, and prints
 * the usage text from the same data. A single static table describes each option: its spelling,
 * its value label, its help text and a function that checks a value and stores it. ParseOptions
 * walks the words, looks each one up there and runs that function, while HelpText lays the same
 * rows out in two columns, so a new row is both parsed and documented.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

#include "app/Suggest.h"
#include "engine/render/RenderQuality.h"

namespace app {

namespace {

// The --size help text and its error message spell this number out, so change all three together.
// It also keeps an accepted side well inside int, which the casts there rely on.
constexpr int kMaxSide = 8192;

// Applies a value to the options; returns an error message without the "quellwick: "
// prefix, or "" when the value is good.
using Apply = std::function<std::string(Options&, std::string_view)>;

// The views don't own their text. They point at string literals, so a row built from a temporary
// string would dangle.
struct OptionSpec {
    std::string_view name;   // "--seed"
    std::string_view alias;  // "-h" or ""
    std::string_view value;  // the value's label in usage, "" for a flag
    std::string_view help;
    Apply apply;
};

// True only when the whole text is decimal digits that fit 64 bits. A leading sign or space fails
// the first test, "12x" stops short of the end, and too large a number makes from_chars report an
// error and leave `out` as it was.
bool ParseWhole(std::string_view text, uint64_t& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The value is copied into a string the options own. A repeated option simply overwrites the
// earlier text.
Apply SetText(std::optional<std::string> Options::*field) {
    return [field](Options& o, std::string_view v) {
        o.*field = std::string(v);
        return std::string();
    };
}

Apply SetFlag(bool Options::*field) {
    return [field](Options& o, std::string_view) {
        o.*field = true;
        return std::string();
    };
}

const std::vector<OptionSpec>& OptionTable() {
    // Built on the first call and kept until exit, so the pointers Find hands out stay valid. Row
    // order is also the order of the help text.
    static const std::vector<OptionSpec> table = {
        {"--headless", "", "", "run without a window, with a fixed 1/60 s frame step", SetFlag(&Options::headless)},
        {"--script", "", "FILE", "play the script FILE; exit status 0 only when every check held",
         SetText(&Options::script)},
        {"--seed", "", "N", "seed every random choice with the whole number N, so runs repeat",
         [](Options& o, std::string_view v) {
             uint64_t seed = 0;
             if (!ParseWhole(v, seed)) {
                 // Digits alone that still failed to parse can only be too large:
                 // 18446744073709551616 gets this message, "12x" the next one. An empty value
                 // never gets here, since ParseOptions refuses it first.
                 if (v.find_first_not_of("0123456789") == std::string_view::npos)
                     return "--seed must be at most 18446744073709551615, got " + Quoted(v);
                 return "--seed needs a whole number, got " + Quoted(v);
             }
             o.seed = seed;
             // Tells an explicit --seed 0 from no seed at all, as both leave `seed` at 0.
             o.seedGiven = true;
             return std::string();
         }},
        {"--data-dir", "", "DIR", "keep the preference stores in DIR (default: the per-user data folder)",
         SetText(&Options::dataDir)},
        {"--verbose", "", "", "echo the debug log to stderr", SetFlag(&Options::verbose)},
        {"--screenshot", "", "FILE", "render a frame to the PNG file FILE", SetText(&Options::screenshot)},
        {"--size", "", "WxH", "window or render size in pixels, each side 1 to 8192 (default 1280x720)",
         [](Options& o, std::string_view v) {
             const std::string bad = "--size needs WxH with each side 1 to 8192, e.g. 1280x720, got " + Quoted(v);
             // Splits at the first x: "1280x720x2" leaves "720x2" for the height, which ParseWhole
             // refuses, and "x720" fails on its empty width.
             std::size_t x = v.find_first_of("xX");
             if (x == std::string_view::npos) return bad;
             uint64_t w = 0, h = 0;
             if (!ParseWhole(v.substr(0, x), w) || !ParseWhole(v.substr(x + 1), h)) return bad;
             // The range is checked on the 64-bit values, before the casts could cut them down.
             // Neither side is stored unless both are good.
             if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return bad;
             o.width = static_cast<int>(w);
             o.height = static_cast<int>(h);
             return std::string();
         }},
        {"--record", "", "FILE", "write the player's actions to FILE in the script language", SetText(&Options::record)},
        {"--ads", "", "off|log|show", "advertising requests: ignore them, log them, or show stand-ins",
         [](Options& o, std::string_view v) {
             if (v != "off" && v != "log" && v != "show")
                 return "--ads needs off, log or show, got " + Quoted(v);
             o.ads = std::string(v);
             return std::string();
         }},
        {"--quality", "", "LEVEL", "graphics quality auto, low, medium or high (default: the setting, else auto)",
         [](Options& o, std::string_view v) {
             if (!engine::ParseQuality(v)) return "--quality needs auto, low, medium or high, got " + Quoted(v);
             o.quality = std::string(v);
             return std::string();
         }},
        {"--help", "-h", "", "show this help and exit", SetFlag(&Options::help)},
    };
    return table;
}

const OptionSpec* Find(std::string_view name) {
    for (const OptionSpec& entry : OptionTable())
        if (entry.name == name || (!entry.alias.empty() && entry.alias == name)) return &entry;
    return nullptr;
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv) {
    ParseResult result;
    std::string firstError;
    // Keeps only the first message. Parsing goes on after a mistake so that a later --help is
    // still seen.
    auto fail = [&](std::string message) {
        if (firstError.empty()) firstError = "quellwick: " + std::move(message);
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes an empty word and is refused below, as is a lone "-".
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.size() < 2 || arg.front() != '-') {
            fail("unexpected argument " + Quoted(arg) + " (see --help)");
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            // Only the first '=' splits, so --script=a=b.txt yields the value "a=b.txt". Short
            // names are not split: "-h=1" is looked up whole and is unknown.
            if (std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        const OptionSpec* entry = Find(name);
        if (!entry) {
            std::vector<std::string_view> names;
            for (const OptionSpec& s : OptionTable()) names.push_back(s.name);
            std::string hint = name.starts_with("--") ? ClosestMatch(name, names) : std::string();
            fail("unknown option " + Quoted(name) + (hint.empty() ? "" : ", did you mean '" + hint + "'?") +
                 " (see --help)");
            continue;
        }
        // An empty value label marks a flag, which refuses even an empty inline value such as
        // "--headless=".
        if (entry->value.empty()) {
            if (inlineValue) {
                fail(std::string(entry->name) + " takes no value, got " + Quoted(arg));
                continue;
            }
            entry->apply(result.options, {});
            continue;
        }
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc && argv[i + 1] && !std::string_view(argv[i + 1]).starts_with("--")) {
            // Advancing `i` keeps the value from being read again as an option. A single dash is
            // let through, so "--seed -5" fails as a bad number rather than a missing one; a value
            // that starts with "--" needs the '=' form.
            value = argv[++i];
        } else {
            fail(std::string(entry->name) + " needs a value: " + std::string(entry->name) + " " +
                 std::string(entry->value));
            // The following word was not consumed, so in "--seed --help" the help request is still
            // read on the next round.
            continue;
        }
        if (value.empty()) {
            fail(std::string(entry->name) + " needs a value, got an empty one: " + std::string(entry->name) + " " +
                 std::string(entry->value));
            continue;
        }
        if (std::string error = entry->apply(result.options, value); !error.empty()) fail(std::move(error));
    }
    // A headless run has no player whose input could be written down: refused, not ignored.
    if (result.options.record && result.options.headless)
        fail("--record needs the window: a headless run has no player input to record (drop --headless)");
    // Leaves before the message is copied, so ok() holds despite any mistake recorded above.
    if (result.options.help) return result;
    result.error = std::move(firstError);
    return result;
}

// Works in two passes because the padding depends on the widest left cell. That is "--ads
// off|log|show" with 18 characters, so "--seed N" with 8 gets 18 + 2 - 8 = 12 spaces.
std::string HelpText() {
    std::string text = "usage: quellwick [options]\n";
    std::vector<std::string> left;
    std::size_t width = 0;
    for (const OptionSpec& entry : OptionTable()) {
        std::string l = entry.alias.empty() ? std::string(entry.name)
                                           : std::string(entry.alias) + ", " + std::string(entry.name);
        if (!entry.value.empty()) l += " " + std::string(entry.value);
        width = std::max(width, l.size());
        left.push_back(std::move(l));
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        text += "  " + left[i] + std::string(width + 2 - left[i].size(), ' ');
        // Cell `i` belongs to row `i` because the first pass pushed exactly one cell for each row,
        // in table order.
        text += std::string(OptionTable()[i].help) + "\n";
    }
    return text;
}

}  // namespace app
