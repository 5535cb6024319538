#pragma once
// The command line of the quellwick executable.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::optional<std::string> script;      // --script FILE
    uint64_t seed = 0;                      // --seed N
    bool seedGiven = false;
    std::optional<std::string> dataDir;     // --data-dir DIR
    bool verbose = false;
    bool help = false;                      // --help / -h
    std::optional<std::string> screenshot;  // --screenshot FILE
    int width = 1280, height = 720;         // --size WxH
    std::optional<std::string> record;      // --record FILE
    std::string ads;                        // "off" | "log" | "show"; empty = the default
    std::string quality;                    // "auto" | "low" | "medium" | "high"; empty = the setting

    bool operator==(const Options&) const = default;
};

// Either the options (error empty) or a one-line message for the user; the caller prints
// the message to stderr and exits with status 2.
struct ParseResult {
    Options options;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads argv[1..argc-1]. Values go as `--opt VALUE` or `--opt=VALUE`; a value may not be
// empty, and a following word that starts with "--" is taken as a missing value rather
// than swallowed. When an option repeats, the last one counts. `--help` anywhere wins over
// every other option and over mistakes elsewhere on the line, so a user who asks for help
// gets it.
ParseResult ParseOptions(int argc, char** argv);

// Usage: every option on a line of its own.
std::string HelpText();

}  // namespace app
