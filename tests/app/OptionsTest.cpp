/*
 * Runs command lines through app::ParseOptions and checks the outcome, then checks the layout of
 * app::HelpText. Parse turns a list of strings into the argc/argv pair that main would get, and
 * With states an expected Options value as changes to a default one. Accepted lines are compared
 * on the whole Options value, refused ones on a fragment of the error text. Help has its own test
 * because it succeeds even beside arguments that would be refused without it.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes args by value because it puts the program name in front. That insert has to come before
// the pointers are gathered, since it can move the strings that argv points into. The strings die
// when this returns, so the result must own its text.
app::ParseResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quellwick");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The null after the last argument is what main receives too. It is not counted in argc:
    // {"--seed", "1"} gives argc 3 and four pointers.
    argv.push_back(nullptr);
    return app::ParseOptions(static_cast<int>(args.size()), argv.data());
}

app::Options With(const std::function<void(app::Options&)>& change) {
    app::Options o;
    change(o);
    return o;
}

struct GoodCase {
    std::vector<std::string> args;
    app::Options expected;
};

TEST(Options, EveryOptionInBothForms) {
    // `--seed 0` expects a change in seedGiven alone: the default seed is 0 already, and the flag
    // tells an asked-for 0 from no seed. 18446744073709551615 is 2^64 - 1, the largest seed that
    // fits in 64 bits. 8192 is the largest side --size takes, the x may be a capital, and
    // --quality keeps the spelling it was given.
    const GoodCase cases[] = {
        {{}, app::Options{}},
        {{"--headless"}, With([](auto& o) { o.headless = true; })},
        {{"--verbose"}, With([](auto& o) { o.verbose = true; })},
        {{"--script", "a.script"}, With([](auto& o) { o.script = "a.script"; })},
        {{"--script=a b.script"}, With([](auto& o) { o.script = "a b.script"; })},
        // A value may itself hold '=' and start with a single '-'.
        {{"--script=x=y"}, With([](auto& o) { o.script = "x=y"; })},
        {{"--script", "-odd"}, With([](auto& o) { o.script = "-odd"; })},
        {{"--seed", "0"}, With([](auto& o) { o.seedGiven = true; })},
        {{"--seed=42"}, With([](auto& o) { o.seed = 42, o.seedGiven = true; })},
        {{"--seed", "18446744073709551615"},
         With([](auto& o) { o.seed = 18446744073709551615ULL, o.seedGiven = true; })},
        {{"--data-dir", "/tmp/d"}, With([](auto& o) { o.dataDir = "/tmp/d"; })},
        {{"--data-dir=/tmp/d"}, With([](auto& o) { o.dataDir = "/tmp/d"; })},
        {{"--screenshot", "s.png"}, With([](auto& o) { o.screenshot = "s.png"; })},
        {{"--screenshot=s.png"}, With([](auto& o) { o.screenshot = "s.png"; })},
        {{"--size", "640x480"}, With([](auto& o) { o.width = 640, o.height = 480; })},
        {{"--size=1X1"}, With([](auto& o) { o.width = 1, o.height = 1; })},
        {{"--size", "8192x8192"}, With([](auto& o) { o.width = 8192, o.height = 8192; })},
        {{"--record", "r.script"}, With([](auto& o) { o.record = "r.script"; })},
        {{"--record=r.script"}, With([](auto& o) { o.record = "r.script"; })},
        {{"--ads", "off"}, With([](auto& o) { o.ads = "off"; })},
        {{"--ads=log"}, With([](auto& o) { o.ads = "log"; })},
        {{"--ads", "show"}, With([](auto& o) { o.ads = "show"; })},
        {{"--quality", "low"}, With([](auto& o) { o.quality = "low"; })},
        {{"--quality=High"}, With([](auto& o) { o.quality = "High"; })},
        // The last of a repeated option counts.
        {{"--seed", "1", "--seed", "2"}, With([](auto& o) { o.seed = 2, o.seedGiven = true; })},
        {{"--headless", "--script", "s", "--seed", "7", "--data-dir", "d", "--verbose", "--size", "320x200"},
         With([](auto& o) {
             o.headless = o.verbose = o.seedGiven = true;
             o.script = "s", o.seed = 7, o.dataDir = "d", o.width = 320, o.height = 200;
         })},
    };
    for (const GoodCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        app::ParseResult r = Parse(c.args);
        // A row that does not parse ends the whole test here, and the trace names its arguments. A
        // wrong value below fails its own row and lets the rest run.
        ASSERT_TRUE(r.ok()) << r.error;
        // Compares complete values, so an option that also disturbs a field it has no business
        // with fails its row.
        EXPECT_TRUE(r.options == c.expected);
    }
}

struct BadCase {
    std::vector<std::string> args;
    std::string message;  // part of the one-line error
};

TEST(Options, MistakesGiveOneLineErrors) {
    // Several rows sit one step past a limit: 18446744073709551616 is 2^64, and 8193 is one more
    // than the largest side. "-1" and "-640x480" start with a single dash, so they are taken as
    // values and refused for their form, not reported as missing. 99999999999999999999 does not
    // fit in 64 bits and must be refused, not wrapped round to a small width. --record with
    // --headless is refused in either order.
    const BadCase cases[] = {
        {{"--foo"}, "unknown option '--foo' (see --help)"},
        {{"--foo=1"}, "unknown option '--foo'"},
        {{"--sede", "1"}, "did you mean '--seed'?"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--script"}, "--script needs a value"},
        {{"--script="}, "--script needs a value, got an empty one"},
        {{"--script", ""}, "--script needs a value, got an empty one"},
        // The next option is not swallowed as the file name.
        {{"--script", "--headless"}, "--script needs a value"},
        {{"--data-dir"}, "--data-dir needs a value"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--record"}, "--record needs a value"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "x"}, "--seed needs a whole number, got 'x'"},
        {{"--seed", "-1"}, "--seed needs a whole number, got '-1'"},
        {{"--seed", "+1"}, "--seed needs a whole number, got '+1'"},
        {{"--seed", "1.5"}, "--seed needs a whole number, got '1.5'"},
        {{"--seed", "12abc"}, "--seed needs a whole number, got '12abc'"},
        {{"--seed", "18446744073709551616"}, "--seed must be at most 18446744073709551615"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "640"}, "--size needs WxH"},
        {{"--size", "640x"}, "--size needs WxH"},
        {{"--size", "x480"}, "--size needs WxH"},
        {{"--size", "0x480"}, "--size needs WxH"},
        {{"--size", "640x0"}, "--size needs WxH"},
        {{"--size", "-640x480"}, "--size needs WxH"},
        {{"--size", "8193x100"}, "--size needs WxH"},
        {{"--size", "640x480x2"}, "--size needs WxH"},
        {{"--size", "99999999999999999999x1"}, "--size needs WxH"},
        {{"--ads", "loud"}, "--ads needs off, log or show, got 'loud'"},
        {{"--ads"}, "--ads needs a value"},
        {{"--quality", "ultra"}, "--quality needs auto, low, medium or high, got 'ultra'"},
        {{"--quality"}, "--quality needs a value"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--verbose=yes"}, "--verbose takes no value"},
        {{"--record", "r.script", "--headless"}, "--record needs the window"},
        {{"--headless", "--record=r.script"}, "--record needs the window"},
        // The first mistake is the one reported.
        {{"--seed", "x", "--foo"}, "--seed needs a whole number"},
    };
    for (const BadCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        app::ParseResult r = Parse(c.args);
        ASSERT_FALSE(r.ok());
        // rfind from position 0 can match only at the very start, so this asks for a prefix, not
        // for the name somewhere in the text.
        EXPECT_EQ(r.error.rfind("quellwick: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // A newline at the end counts as well: the message comes without one.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST(Options, HelpWinsOverEverythingElse) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"-h"}, {"--headless", "--help"}, {"--foo", "--help"}, {"--seed", "x", "-h"}, {"--script", "--help"},
    };
    for (const auto& args : cases) {
        app::ParseResult r = Parse(args);
        // `--foo` and `--seed x` are errors by themselves, so the parser may not stop at the first
        // mistake before it has looked for help further on.
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.options.help);
    }
    // With a value attached it is no longer a request for help. This looks at the flag alone and
    // leaves open what error is given.
    EXPECT_FALSE(Parse({"--help=1"}).options.help);
}

TEST(Options, HelpTextHasEveryOptionOnItsOwnLine) {
    const std::string help = app::HelpText();
    // Options that take a value are listed with their placeholder, so another line may still
    // mention a bare `--script`. `--headless` and `--verbose` have none, and may not appear in the
    // description of another option.
    const char* options[] = {"--headless", "--script FILE", "--seed N", "--data-dir DIR", "--verbose",
                             "--screenshot FILE", "--size WxH", "--record FILE", "--ads off|log|show",
                             "--quality LEVEL", "-h, --help"};
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const char* option : options) {
        // Counts lines, not occurrences: 0 means the option is undocumented, 2 that a second line
        // repeats it.
        int found = 0;
        for (const std::string& line : lines)
            if (line.find(option) != std::string::npos) ++found;
        EXPECT_EQ(found, 1) << option << "\n" << help;
    }
    // The length is in bytes and leaves out the newline, which getline has removed.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 100u) << line;
}

}  // namespace
