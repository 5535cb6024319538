/*
 * Checks the test-script language from text to verdict: lines are parsed into commands, written
 * back as text, and the values they expect are compared with JSON values. Most parser tests are
 * tables of lines, run either through One, which wants a single valid command, or through
 * ParseScript directly when errors are expected. The comparison tests reuse the parser to build
 * their expected values, so a parsing fault can show there too. File tests write scripts into a
 * temporary folder named after the process and remove it at the end. No engine is started here;
 * conditions meet hand-made JSON.
 */
#include "app/Script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using app::CompareOp;
using app::ParseScript;
using app::ScriptCommand;
using app::ScriptValue;
using nlohmann::json;

// One-line scripts: the command, or a failure with the errors shown.
ScriptCommand One(const std::string& line) {
    // The name t.script is made up; it is what the file field of the command and the start of an
    // error message will show.
    app::ScriptParseResult r = ParseScript(line, "t.script");
    EXPECT_TRUE(r.ok()) << line << "\n" << r.ErrorText();
    // A failed parse gives back a command without arguments. Callers that go on to read an
    // argument in a loop test args for emptiness first, and the failure itself is already recorded
    // above.
    if (!r.ok() || r.program.commands.size() != 1) return {};
    return r.program.commands[0];
}

// ---------------------------------------------------------------------------------------
// Valid lines

struct GoodLine {
    // The text as a person might write it, with odd spacing, comments and quotes allowed.
    std::string line;
    std::string name;
    std::string canonical;  // ToScriptLine of the parsed command
};

// Parses a line, writes it back, then parses the written form and writes it again. The second
// round shows that the written form is stable: "  frames<tab>5   # five more" becomes "frames 5",
// and "frames 5" stays as it is.
TEST(ScriptParse, EveryCommandParsesAndReadsBackTheSame) {
    // Quotes survive where dropping them would change the meaning: "true" in quotes is text while
    // a bare true is a boolean, and a name with a space would fall apart into two words. A value
    // such as -2147483648 is the lowest that fits in 32 bits and must be accepted.
    const GoodLine cases[] = {
        {"frames 10", "frames", "frames 10"},
        {"frames 0", "frames", "frames 0"},
        {"  frames\t5   # five more", "frames", "frames 5"},
        {"wait 0.5", "wait", "wait 0.5"},
        {"wait 2", "wait", "wait 2"},
        {"until state == Gameplay", "until", "until state == Gameplay"},
        {"until state == Gameplay within 5", "until", "until state == Gameplay within 5"},
        {"until comp.Timer.left <= 0.25 within 0", "until", "until comp.Timer.left <= 0.25 within 0"},
        {"expect prefs.UnlockedLevels.0 == true", "expect", "expect prefs.UnlockedLevels.0 == true"},
        {"expect comp.LevelSelectionMenuListener.LockedSprites.0.active != false", "expect",
         "expect comp.LevelSelectionMenuListener.LockedSprites.0.active != false"},
        {"expect comp.HUD#2.text contains \"Level 3\"", "expect", "expect comp.HUD#2.text contains \"Level 3\""},
        {"expect money >= -12.5", "expect", "expect money >= -12.5"},
        {"expect state == \"true\"", "expect", "expect state == \"true\""},
        {"click Menus/MainMenu/StartButton", "click", "click Menus/MainMenu/StartButton"},
        {"click @OnClickStartButton", "click", "click @OnClickStartButton"},
        {"click @OnClickLevel:3", "click", "click @OnClickLevel:3"},
        {"press @PrivacyPolicy.Exit", "press", "press @PrivacyPolicy.Exit"},
        {"release @HUD.OnClickFire:a/b:c", "release", "release @HUD.OnClickFire:a/b:c"},
        {"click \"Canvas/Start Button\"", "click", "click \"Canvas/Start Button\""},
        {"key down W", "key", "key down W"},
        {"key tap Space", "key", "key tap Space"},
        {"key up \"Left Shift\"", "key", "key up \"Left Shift\""},
        {"prefs UnlockedLevels 3", "prefs", "prefs UnlockedLevels 3"},
        {"prefs Money -2147483648", "prefs", "prefs Money -2147483648"},
        {"prefs SoundOn false", "prefs", "prefs SoundOn false"},
        {"prefs-plain PrivacyPolicy 1", "prefs-plain", "prefs-plain PrivacyPolicy 1"},
        {"prefs-plain Volume 0.5", "prefs-plain", "prefs-plain Volume 0.5"},
        {"prefs-plain Name \"a \\\"b\\\" \\\\ c\"", "prefs-plain", "prefs-plain Name \"a \\\"b\\\" \\\\ c\""},
        {"prefs-plain Name \"\"", "prefs-plain", "prefs-plain Name \"\""},
        {"dump", "dump", "dump"},
        {"dump comp.GameManager", "dump", "dump comp.GameManager"},
        {"log-contains \"Loaded MenuScene\"", "log-contains", "log-contains \"Loaded MenuScene\""},
        {"log-contains Loaded", "log-contains", "log-contains Loaded"},
        {"log-contains \"a # not a comment\"", "log-contains", "log-contains \"a # not a comment\""},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommand cmd = One(c.line);
        EXPECT_EQ(cmd.name, c.name);
        // Lines are counted from 1, and a script given as one line has its command on the first.
        EXPECT_EQ(cmd.line, 1);
        EXPECT_EQ(cmd.file, "t.script");
        EXPECT_EQ(app::ToScriptLine(cmd), c.canonical);
        // The canonical line is what the recorder writes: it must parse to the same thing.
        EXPECT_EQ(app::ToScriptLine(One(c.canonical)), c.canonical);
    }
}

// Arguments are numbered by their place in the command's table row, not by words in the line: in
// an until line the whole condition is argument 0 and the time limit is argument 1.
TEST(ScriptParse, NumbersAndDefaults) {
    EXPECT_EQ(One("frames 120").Int(0), 120);
    EXPECT_DOUBLE_EQ(One("wait 1.25").Number(0), 1.25);

    // Given tells whether the script wrote the argument. Without a within part it is false, yet
    // Number still answers with the default of 30 seconds, so a caller need not handle the missing
    // case.
    ScriptCommand plain = One("until state == Gameplay");
    EXPECT_FALSE(plain.Given(1));
    EXPECT_DOUBLE_EQ(plain.Number(1), 30.0);
    ScriptCommand within = One("until state == Gameplay within 2.5");
    EXPECT_TRUE(within.Given(1));
    EXPECT_DOUBLE_EQ(within.Number(1), 2.5);

    // An optional argument without a default is different: the path of dump has no value at all
    // when left out, so Has must be asked before PathArg.
    ScriptCommand dump = One("dump");
    EXPECT_FALSE(dump.Has(0));
    EXPECT_EQ(One("dump a.b").PathArg(0).segments, (std::vector<std::string>{"a", "b"}));
}

// A target is either an object path split at slashes or, after an @, an operation with an optional
// type before the dot and an optional argument after the colon.
TEST(ScriptParse, Targets) {
    struct Case {
        std::string text;
        app::Target::Kind kind;
        // Filled for object targets; an operation target leaves it empty, just as an object target
        // leaves type and operation empty.
        std::vector<std::string> objectPath;
        std::string type, operation;
        // Kept optional so that a target without a colon can be told from one that has an
        // argument.
        std::optional<std::string> argument;
    };
    using K = app::Target::Kind;
    // The first colon ends the operation name and the rest is taken as it stands. In
    // @Menu.OnClickLevel:a.b:c the type is Menu, the operation OnClickLevel and the argument
    // a.b:c, so dots and further colons in the argument split nothing.
    const Case cases[] = {
        {"Menus/MainMenu/StartButton", K::Object, {"Menus", "MainMenu", "StartButton"}, "", "", {}},
        {"StartButton", K::Object, {"StartButton"}, "", "", {}},
        {"\"Canvas/Start Button\"", K::Object, {"Canvas", "Start Button"}, "", "", {}},
        {"@OnClickStartButton", K::Operation, {}, "", "OnClickStartButton", {}},
        {"@OnClickLevel:3", K::Operation, {}, "", "OnClickLevel", "3"},
        {"@PrivacyPolicy.Exit", K::Operation, {}, "PrivacyPolicy", "Exit", {}},
        {"@Menu.OnClickLevel:a.b:c", K::Operation, {}, "Menu", "OnClickLevel", "a.b:c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptCommand cmd = One("click " + c.text);
        // TargetArg(0) needs an argument to be there; after a failed parse there is none, so the
        // row is passed over and the remaining rows still run.
        if (cmd.args.empty()) continue;
        const app::Target& t = cmd.TargetArg(0);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.objectPath, c.objectPath);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.operation, c.operation);
        EXPECT_EQ(t.argument, c.argument);
    }
}

// The kind of a value follows from how it is written, not from what it is compared with, so each
// spelling must land in one fixed kind.
TEST(ScriptParse, ConditionValues) {
    using K = ScriptValue::Kind;
    struct Case {
        std::string value;
        K kind;
        std::string text;
        double number;
        // Tells whether the number was written as a whole number, which is not the same as having
        // a whole value: 1e3 is 1000 but is not counted as an integer.
        bool integer;
    };
    const Case cases[] = {
        {"3", K::Number, "3", 3, true},
        {"-7", K::Number, "-7", -7, true},
        {"0.5", K::Number, "0.5", 0.5, false},
        {".5", K::Number, ".5", 0.5, false},
        {"1e3", K::Number, "1e3", 1000, false},
        {"true", K::Bool, "true", 0, false},
        {"false", K::Bool, "false", 0, false},
        {"Gameplay", K::Word, "Gameplay", 0, false},
        {"inf", K::Word, "inf", 0, false},
        {"0x10", K::Word, "0x10", 0, false},
        {"True", K::Word, "True", 0, false},
        {"\"true\"", K::Text, "true", 0, false},
        {"\"3\"", K::Text, "3", 0, false},
        {"\"say \\\"hi\\\" \\\\o/\"", K::Text, "say \"hi\" \\o/", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptCommand cmd = One("expect a.b == " + c.value);
        if (cmd.args.empty()) continue;
        const ScriptValue& v = cmd.Cond(0).expected;
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.text, c.text);
        // For the other kinds the number and integer columns are mere fillers, so they are not
        // compared.
        if (c.kind == K::Number) {
            EXPECT_DOUBLE_EQ(v.number, c.number);
            EXPECT_EQ(v.integer, c.integer);
        }
    }
    EXPECT_TRUE(One("expect a == true").Cond(0).expected.boolean);

    // The condition is copied, because the command returned by One is a temporary that is gone
    // after this statement.
    const app::Condition cond = One("expect comp.TYPE#2.field >= 4").Cond(0);
    EXPECT_EQ(cond.path.text, "comp.TYPE#2.field");
    // A path is split at dots alone. The #2 stays attached to its segment, and it does not start a
    // comment because it stands inside a word.
    EXPECT_EQ(cond.path.segments, (std::vector<std::string>{"comp", "TYPE#2", "field"}));
    EXPECT_EQ(cond.op, CompareOp::GreaterEqual);

    const std::pair<std::string, CompareOp> ops[] = {
        {"==", CompareOp::Equal}, {"!=", CompareOp::NotEqual},      {"<", CompareOp::Less},
        {"<=", CompareOp::LessEqual}, {">", CompareOp::Greater}, {">=", CompareOp::GreaterEqual},
        {"contains", CompareOp::Contains}};
    // The value 1 suits every operator in the table: the ordering ones demand a number, and
    // contains accepts one too.
    for (const auto& [text, op] : ops) EXPECT_EQ(One("expect x " + text + " 1").Cond(0).op, op) << text;
}

// The action is argument 0 and the key's name argument 1; the name comes out without its quotes.
TEST(ScriptParse, KeysAndPrefsValues) {
    EXPECT_EQ(One("key down W").Action(0), app::KeyAction::Down);
    EXPECT_EQ(One("key up W").Action(0), app::KeyAction::Up);
    EXPECT_EQ(One("key tap Escape").Action(0), app::KeyAction::Tap);
    EXPECT_EQ(One("key tap \"Left Shift\"").Str(1), "Left Shift");

    // The plain store writes ints and floats through different calls: "1" and "1.0" differ.
    ScriptCommand asInt = One("prefs-plain K 1");
    // The decimal point alone makes the difference: 1 is an integer with intValue 1, 1.0 is a
    // number that is not an integer, and "1" in quotes is text.
    ScriptCommand asFloat = One("prefs-plain K 1.0");
    ScriptCommand asText = One("prefs-plain K \"1\"");
    EXPECT_EQ(asInt.Str(0), "K");
    EXPECT_TRUE(asInt.Value(1).kind == ScriptValue::Kind::Number && asInt.Value(1).integer);
    EXPECT_EQ(asInt.Value(1).intValue, 1);
    EXPECT_TRUE(asFloat.Value(1).kind == ScriptValue::Kind::Number && !asFloat.Value(1).integer);
    EXPECT_EQ(asText.Value(1).kind, ScriptValue::Kind::Text);

    // A preference key may be quoted to hold a space, and this store accepts true and false, which
    // the plain store refuses.
    ScriptCommand flag = One("prefs \"Sound On\" true");
    EXPECT_EQ(flag.Str(0), "Sound On");
    EXPECT_EQ(flag.Value(1).kind, ScriptValue::Kind::Bool);
    EXPECT_TRUE(flag.Value(1).boolean);
}

TEST(ScriptParse, KeyNamesAreCheckedWhenTheDriverSaysHow) {
    app::ScriptParseOptions options;
    // The parser has no key list of its own to rely on here; the caller hands in the check. With
    // this one W and Space are known, while Q and Wx are not.
    options.isKeyName = [](std::string_view name) { return name == "W" || name == "Space"; };
    EXPECT_TRUE(ParseScript("key down W\nkey tap Space", "k.script", options).ok());
    app::ScriptParseResult bad = ParseScript("key down Q\nkey up \"Wx\"", "k.script", options);
    // A rejected key does not stop the parse, so both lines are reported in one go.
    ASSERT_EQ(bad.errors.size(), 2u) << bad.ErrorText();
    EXPECT_NE(bad.errors[0].find("k.script:1: key NAME: unknown key 'Q'"), std::string::npos) << bad.errors[0];
    EXPECT_NE(bad.errors[1].find("k.script:2:"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Comments, blank lines, line endings

TEST(ScriptParse, CommentsBlankLinesAndLineNumbers) {
    const std::string source =
        "\xEF\xBB\xBF# a whole-line comment\r\n"
        "\r\n"
        "   \t  \n"
        "frames 2 # trailing\r\n"
        "#frames 99\n"
        "expect comp.T#2.x == 1 # '#' inside a word is part of it\n"
        "log-contains \"# and \\\" inside quotes\"\n"
        "wait 1";  // no final newline
    app::ScriptParseResult r = ParseScript(source, "c.script");
    ASSERT_TRUE(r.ok()) << r.ErrorText();
    ASSERT_EQ(r.program.commands.size(), 4u);
    EXPECT_EQ(r.program.file, "c.script");
    EXPECT_EQ(r.program.commands[0].line, 4);
    EXPECT_EQ(r.program.commands[0].Int(0), 2);
    EXPECT_EQ(r.program.commands[1].line, 6);
    // In T#2 the # is inside a word and belongs to it; one at the start of a word, as after
    // "frames 2 ", opens a comment.
    EXPECT_EQ(r.program.commands[1].Cond(0).path.segments[1], "T#2");
    EXPECT_EQ(r.program.commands[2].Str(0), "# and \" inside quotes");
    // The last line has no newline and must neither be lost nor get a wrong number.
    EXPECT_EQ(r.program.commands[3].line, 8);
}

TEST(ScriptParse, AScriptWithoutCommandsIsAnError) {
    for (const std::string source : {"", "\n\n", "# only a comment\n  # another\n"}) {
        app::ScriptParseResult r = ParseScript(source, "e.script");
        ASSERT_EQ(r.errors.size(), 1u) << source;
        // The message has the file but no line number, as there is no single line to blame.
        EXPECT_EQ(r.errors[0], "e.script: the script has no commands");
    }
}

// ---------------------------------------------------------------------------------------
// Malformed lines

struct BadLine {
    std::string line;
    // A part of the message is enough for a match, so a row can pin down the telling words without
    // repeating the usage text after them.
    std::string message;  // part of the error after "t.script:1: "
};

// Each row is a script of one faulty line, and the parser must answer with a single error that
// names the place and the fault.
TEST(ScriptParse, MalformedLinesNameFileLineAndFault) {
    // Many rows sit right beside a limit. 5184001 is one above the most frames allowed, which is
    // 86400 seconds at 60 frames each; 2147483648 and -2147483649 are one outside the 32-bit
    // range. A number too long to be read at all, such as 99999999999999999999, is refused as not
    // being a whole number, not as being out of range.
    const BadLine cases[] = {
        // unknown commands
        {"hop 3", "unknown command 'hop'; commands are frames, wait, until"},
        {"jump 3", "unknown command 'jump' (did you mean 'dump'?)"},
        {"exepct state == 1", "unknown command 'exepct' (did you mean 'expect'?)"},
        {"Frames 3", "(did you mean 'frames'?)"},
        {"prefsplain K 1", "(did you mean 'prefs-plain'?)"},
        {"\"frames\" 3", "a line starts with a command"},
        // missing and extra arguments
        {"frames", "frames needs N (usage: frames N)"},
        {"frames 1 2", "frames: unexpected '2' after the last argument (usage: frames N)"},
        {"wait", "wait needs S"},
        {"click", "click needs TARGET"},
        {"click a b", "unexpected 'b'"},
        {"key", "key needs down|up|tap"},
        {"key down", "key needs NAME (usage: key down|up|tap NAME)"},
        {"prefs K", "prefs needs VALUE (usage: prefs KEY VALUE)"},
        {"log-contains", "log-contains needs TEXT"},
        {"log-contains two words", "unexpected 'words' after the last argument; put text with spaces in quotes"},
        {"dump a b", "dump: unexpected 'b'"},
        // bad numbers
        {"frames x", "frames N must be a whole number, got 'x'"},
        {"frames 1.5", "frames N must be a whole number, got '1.5'"},
        {"frames \"3\"", "frames N must be a whole number, got \"3\""},
        {"frames -1", "frames N must be from 0 to 5184000, got '-1'"},
        {"frames 5184001", "frames N must be from 0 to 5184000"},
        {"frames 99999999999999999999", "frames N must be a whole number"},
        {"frames 3#x", "frames N must be a whole number, got '3#x'"},
        {"wait abc", "wait S must be a number, got 'abc'"},
        {"wait -0.5", "wait S must be from 0 to 86400, got '-0.5'"},
        {"wait inf", "wait S must be a number"},
        {"wait nan", "wait S must be a number"},
        {"wait 1e400", "wait S must be a number"},
        {"wait 1e9", "wait S must be from 0 to 86400"},
        // quoting
        {"log-contains \"abc", "unterminated quoted text"},
        {"log-contains \"abc\\\"", "unterminated quoted text"},
        {"log-contains \"a\\nb\"", "unknown escape '\\n'"},
        {"log-contains \"a\"b", "quoted text \"a\" must be followed by a space, not 'b'"},
        {"log-contains a\"b\"", "unexpected '\"' inside 'a\"...'"},
        {"log-contains \"\"", "log-contains TEXT must not be empty"},
        // conditions
        {"expect state = 1", "unknown operator '=' (did you mean '=='?)"},
        {"expect state => 1", "(did you mean '>='?)"},
        {"expect state ~ 1", "unknown operator '~'; operators are == != < <= > >= contains"},
        {"expect state \"==\" 1", "unknown operator \"==\""},
        {"expect state==1", "unexpected '=' in path 'state==1' (put spaces around the operator"},
        {"expect state", "the condition needs an operator and a value after 'state'"},
        {"expect state ==", "the condition needs a value after '=='"},
        {"expect", "expect needs COND"},
        {"expect a..b == 1", "empty part in path 'a..b'"},
        {"expect .a == 1", "empty part in path '.a'"},
        {"expect \"a\" == 1", "a path is written without quotes"},
        {"expect x < abc", "'<' compares numbers, and 'abc' is not a number"},
        {"expect x >= true", "'>=' compares numbers"},
        {"expect x contains \"\"", "would always hold"},
        {"expect x == 1 2", "unexpected '2'"},
        // until ... within
        {"until state == 1 within", "until: 'within' needs S"},
        {"until state == 1 within x", "until S must be a number, got 'x'"},
        {"until state == 1 within -2", "until S must be from 0 to 86400"},
        {"until state == 1 inside 5", "until: unexpected 'inside' after the last argument (usage: until COND [within S])"},
        {"until state == 1 within 5 more", "unexpected 'more'"},
        // targets
        {"click @", "bad operation target '@'"},
        {"click @1Op", "bad operation target '@1Op'"},
        {"click @A.B.C", "bad operation target '@A.B.C'"},
        {"click @.Op", "bad operation target"},
        {"click @Op:", "empty argument after ':' in '@Op:'"},
        {"click Menus//Start", "empty name in object path 'Menus//Start'"},
        {"click /Menus", "empty name in object path"},
        {"click \"\"", "click: TARGET must not be empty"},
        // keys and prefs values
        {"key press W", "key needs down, up or tap, got 'press'"},
        {"prefs K 1.5", "prefs VALUE must be a whole number or true/false, got '1.5'"},
        {"prefs K \"1\"", "prefs VALUE must be a whole number or true/false, got \"1\""},
        {"prefs K yes", "prefs VALUE must be a whole number or true/false"},
        {"prefs K 2147483648", "prefs VALUE must fit in 32 bits"},
        {"prefs-plain K hello", "put text in quotes, got 'hello'"},
        {"prefs-plain K true", "the plain store has no true/false"},
        {"prefs-plain K -2147483649", "prefs-plain VALUE must fit in 32 bits"},
        {"dump \"a\"", "dump: a path is written without quotes"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.line);
        app::ScriptParseResult r = ParseScript(c.line, "t.script");
        // Exactly one error: a line must not produce follow-up messages after its first fault.
        // ASSERT is used because errors[0] is read below.
        ASSERT_EQ(r.errors.size(), 1u) << r.ErrorText();
        EXPECT_TRUE(r.program.commands.empty());
        // rfind with a start of 0 can match at the very beginning or not at all, so this tests a
        // prefix.
        EXPECT_EQ(r.errors[0].rfind("t.script:1: ", 0), 0u) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.message), std::string::npos) << r.errors[0];
    }
}

TEST(ScriptParse, EveryBadLineIsReportedInOrderAndNothingRuns) {
    const std::string source =
        "prefs UnlockedLevels 2\n"
        "frames x\n"
        "wait 1\n"
        "\n"
        "expect state = Gameplay\n"
        "log-contains \"unterminated\n"
        "click @OnClickStartButton\n"
        "fraems 3\n";
    app::ScriptParseResult r = ParseScript(source, "many.script");
    ASSERT_EQ(r.errors.size(), 4u) << r.ErrorText();
    EXPECT_EQ(r.errors[0].rfind("many.script:2: ", 0), 0u);
    EXPECT_EQ(r.errors[1].rfind("many.script:5: ", 0), 0u);
    EXPECT_EQ(r.errors[2].rfind("many.script:6: ", 0), 0u);
    EXPECT_EQ(r.errors[3].rfind("many.script:8: ", 0), 0u);
    // The good lines are not handed out: the driver must run none of a bad script.
    EXPECT_TRUE(r.program.commands.empty());
    // ErrorText puts a newline after each message, the last one included.
    EXPECT_EQ(r.ErrorText(), r.errors[0] + "\n" + r.errors[1] + "\n" + r.errors[2] + "\n" + r.errors[3] + "\n");
}

struct SetupCase {
    std::string source;
    // The line numbers that must be reported, in order; an empty list means that the script is
    // valid.
    std::vector<int> badLines;
};

// Set-up lines are allowed until the first line that plays. The parser has to carry this state
// from line to line, and checks and dumps must leave it alone.
TEST(ScriptParse, SetupOnlyBeforePlayStarts) {
    const SetupCase cases[] = {
        {"prefs A 1\nprefs-plain B 2\nframes 1", {}},
        // Checks and dumps are not play.
        {"expect state == Consent\ndump\nlog-contains x\nprefs A 1\nframes 1", {}},
        {"frames 0\nprefs A 1", {2}},
        {"wait 1\nprefs-plain A 1", {2}},
        {"until a == 1\nprefs A 1", {2}},
        {"click X\nprefs A 1", {2}},
        {"press X\nprefs A 1", {2}},
        {"release X\nprefs A 1", {2}},
        {"key tap W\nprefs A 1\nprefs-plain B 2", {2, 3}},
        // A malformed play line still starts play for the lines after it.
        {"frames x\nprefs A 1", {1, 2}},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.source);
        app::ScriptParseResult r = ParseScript(c.source, "s.script");
        // Checked before the loop so that errors[i] exists for each expected line.
        ASSERT_EQ(r.errors.size(), c.badLines.size()) << r.ErrorText();
        for (std::size_t i = 0; i < c.badLines.size(); ++i)
            EXPECT_EQ(r.errors[i].rfind("s.script:" + std::to_string(c.badLines[i]) + ": ", 0), 0u) << r.errors[i];
    }
    app::ScriptParseResult late = ParseScript("prefs A 1\nexpect a == 1\nwait 2\nprefs A 2", "s.script");
    ASSERT_EQ(late.errors.size(), 1u);
    EXPECT_EQ(late.errors[0],
              "s.script:4: prefs is set-up and must come before play starts (before any frames, wait, until, "
              "click, press, release, key or step line); play started on line 3 (wait)");
}

// Later commands are rows in a table: a caller's table gets the same parsing and rules.
TEST(ScriptParse, NewCommandsAreTableRows) {
    // The table is taken as a copy, so the rows added below stay within this test and the built-in
    // table keeps its own.
    std::vector<app::CommandSpec> table = app::BuiltinCommands();
    app::ArgSpec coord;
    coord.kind = app::ArgKind::Number;
    app::ArgSpec file;
    file.kind = app::ArgKind::Text;
    file.label = "FILE";
    // The same coord row is used three times and labelled afterwards. The labels are what the user
    // sees: with two numbers given, the error says that teleport needs Z.
    app::CommandSpec teleport{"teleport", {coord, coord, coord}, app::Phase::Setup, "place the player"};
    teleport.args[0].label = "X", teleport.args[1].label = "Y", teleport.args[2].label = "Z";
    table.push_back(teleport);
    // Phase Any means that the command neither starts play nor is bound to come before it; the
    // good script below uses it on both sides of fire.
    table.push_back({"screenshot", {file}, app::Phase::Any, "save a picture"});
    app::ArgSpec fire;
    fire.kind = app::ArgKind::Action;
    fire.label = "down|up|tap";
    table.push_back({"fire", {fire}, app::Phase::Play, "the fire button"});
    app::ScriptParseOptions options;
    // Assigned after the last row is added, so that the options take in the whole table.
    options.commands = table;

    app::ScriptParseResult good =
        ParseScript("teleport 1 -2.5 3e2\nscreenshot \"out/a b.png\"\nfire tap\nscreenshot x.png", "n.script", options);
    ASSERT_TRUE(good.ok()) << good.ErrorText();
    const ScriptCommand& t = good.program.commands[0];
    EXPECT_EQ(t.phase, app::Phase::Setup);
    EXPECT_DOUBLE_EQ(t.Number(1), -2.5);
    EXPECT_DOUBLE_EQ(t.Number(2), 300);
    // The written form normalises numbers: 3e2 comes back as 300, while -2.5 is unchanged.
    EXPECT_EQ(app::ToScriptLine(t), "teleport 1 -2.5 300");
    EXPECT_EQ(good.program.commands[1].Str(0), "out/a b.png");
    EXPECT_EQ(good.program.commands[2].Action(0), app::KeyAction::Tap);

    app::ScriptParseResult bad = ParseScript("teleport 1 2\nfire down\nteleport 1 2 3\nteleprt 1 2 3", "n.script", options);
    ASSERT_EQ(bad.errors.size(), 3u) << bad.ErrorText();
    EXPECT_NE(bad.errors[0].find("n.script:1: teleport needs Z (usage: teleport X Y Z)"), std::string::npos)
        << bad.errors[0];
    EXPECT_NE(bad.errors[1].find("n.script:3: teleport is set-up"), std::string::npos);
    // The list of play commands in the message is built from the table in use: fire now closes it,
    // after step, which was the last one with the built-in table.
    EXPECT_NE(bad.errors[1].find("before any frames, wait, until, click, press, release, key, step or fire line"),
              std::string::npos)
        << bad.errors[1];
    // Suggestions also draw on the added rows, since teleport is no built-in name.
    EXPECT_NE(bad.errors[2].find("did you mean 'teleport'?"), std::string::npos);

    // The built-in table does not know the new rows: its own teleport is no set-up line,
    // so there it may follow play.
    EXPECT_TRUE(ParseScript("frames 1\nteleport 1 2 3", "n.script").ok());
}

TEST(ScriptParse, UsageComesFromTheTable) {
    // The help text is part of each row, so a new built-in command without one fails here.
    for (const app::CommandSpec& entry : app::BuiltinCommands()) EXPECT_FALSE(entry.help.empty()) << entry.name;
    // The usage text is put together from the argument labels, with square brackets around what
    // may be left out: dump [PATH] needs nothing, and until needs just its condition.
    const std::pair<std::string, std::string> usages[] = {
        {"until", "until COND [within S]"},
        {"dump", "dump [PATH]"},
        {"key", "key down|up|tap NAME"},
        {"prefs-plain", "prefs-plain KEY VALUE"},
    };
    for (const auto& [name, usage] : usages)
        for (const app::CommandSpec& entry : app::BuiltinCommands())
            if (entry.name == name) {
                EXPECT_EQ(app::CommandUsage(entry), usage);
            }
}

TEST(ScriptParse, FromFile) {
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qw-script-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "ok.script";
    {
        // The stream lives in a block of its own, so it is flushed and closed before the parser
        // opens the file.
        std::ofstream out(file);
        out << "frames 1\nwait x\n";
    }
    app::ScriptParseResult r = app::ParseScriptFile(file.string());
    ASSERT_EQ(r.errors.size(), 1u);
    // Errors carry the path exactly as it was passed in, followed by the line; here the first line
    // is good and the second is not.
    EXPECT_EQ(r.errors[0].rfind(file.string() + ":2: ", 0), 0u) << r.errors[0];

    app::ScriptParseResult missing = app::ParseScriptFile((dir / "none.script").string());
    ASSERT_EQ(missing.errors.size(), 1u);
    // The start of the message is compared and the rest is left open, so more detail may follow.
    EXPECT_EQ(missing.errors[0].rfind((dir / "none.script").string() + ": cannot open the script", 0), 0u)
        << missing.errors[0];

    app::ScriptParseResult folder = app::ParseScriptFile(dir.string());
    ASSERT_EQ(folder.errors.size(), 1u);
    // A folder gets its own message instead of being read as an empty or unreadable script.
    EXPECT_EQ(folder.errors[0], dir.string() + ": is a folder, not a script");
    std::filesystem::remove_all(dir);
}

// Endless or huge inputs (a device, a binary file, a line with no end) are refused with a
// message instead of being read until the memory runs out; an include of one too.
TEST(ScriptParse, EndlessAndOversizedInputsAreRefused) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qw-script-limits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when write returns.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    write("long-line.script", "frames 1\nwait 1" + std::string(5000, ' ') + "\nframes 1\n");
    write("include-zero.script", "frames 1\ninclude /dev/zero\n");
    // With 3000 spaces the line has 3006 characters and is below the limit, which shows that long
    // lines as such are accepted.
    write("fits.script", "frames 1\nwait 1" + std::string(3000, ' ') + "\n");
    struct Case {
        std::string file, message;
    };
    // /dev/zero never ends and has no line breaks, so the reader has to stop by the amount read;
    // waiting for an end of file or of a line would never finish. This needs a system that has
    // that device.
    const Case cases[] = {
        {"/dev/zero", "/dev/zero: larger than 64 MiB: not a script"},
        {(dir / "long-line.script").string(), "long-line.script:2: the line is longer than 4096 characters"},
        {(dir / "include-zero.script").string(), "larger than 64 MiB: not a script"},
    };
    for (const Case& c : cases) {
        app::ScriptParseResult r = app::ParseScriptFile(c.file);
        EXPECT_FALSE(r.ok()) << c.file;
        // One message, even where the fault lies in an included file: the including script must
        // not add a second one for the same cause.
        EXPECT_EQ(r.errors.size(), 1u) << r.ErrorText();
        EXPECT_NE(r.ErrorText().find(c.message), std::string::npos) << c.file << ": " << r.ErrorText();
    }
    EXPECT_TRUE(app::ParseScriptFile((dir / "fits.script").string()).ok());
    std::filesystem::remove_all(dir);
}

// One level's play is kept in a file of its own and included by the level's test and by
// the run of the whole episode: the commands come in place, with their own file and line.
TEST(ScriptParse, IncludeSplicesAnotherFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qw-script-include-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "parts");
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    write("parts/play.script", "# the play\nframes 2\nexpect state == Gameplay\n");
    write("main.script", "prefs selectedLevel 3\ninclude parts/play.script\nframes 1\n");
    write("parts/setup.script", "prefs selectedLevel 2\n");
    // The included file is valid by itself; it becomes wrong because play has already started in
    // the file that includes it.
    write("late.script", "frames 1\ninclude parts/setup.script\n");
    // Two separate faults, a file that does not exist and an include without a name. The table
    // below looks for both, so the first must not hide the second.
    write("broken.script", "include parts/missing.script\ninclude\n");
    // The file includes itself, which would go on for ever without the limit on nesting.
    write("loop.script", "frames 1\ninclude loop.script\n");

    app::ScriptParseResult r = app::ParseScriptFile((dir / "main.script").string());
    ASSERT_TRUE(r.ok()) << r.ErrorText();
    // One prefs line, two commands from the included file and the closing frames line make four;
    // the include line itself leaves no command.
    ASSERT_EQ(r.program.commands.size(), 4u);
    EXPECT_EQ(r.program.commands[1].name, "frames");
    // The included name is joined to the folder of the including file, not to the working
    // directory of the test.
    EXPECT_EQ(r.program.commands[1].file, (dir / "parts/play.script").string());
    EXPECT_EQ(r.program.commands[1].line, 2);
    // After the included commands the file name must switch back to the outer script.
    EXPECT_EQ(r.program.commands[3].file, (dir / "main.script").string());

    const std::pair<const char*, const char*> bad[] = {
        {"late.script", "late.script:2: the included"},          // set-up after play started
        {"broken.script", "broken.script:1: in "},                // the missing file, named by the line including it
        {"broken.script", "broken.script:2: usage: include FILE"},
        {"loop.script", "more than 8 deep"},
    };
    for (const auto& [file, message] : bad) {
        app::ScriptParseResult b = app::ParseScriptFile((dir / file).string());
        EXPECT_FALSE(b.ok()) << file;
        EXPECT_NE(b.ErrorText().find(message), std::string::npos) << file << ": " << b.ErrorText();
        // As with faults in a single file, no command is handed out, not even the good ones before
        // the include.
        EXPECT_TRUE(b.program.commands.empty()) << file;
    }
    std::filesystem::remove_all(dir);
}

// Turns a time into a number of frames, rounded up, so that a wait does not end too early.
TEST(ScriptRun, FramesForSeconds) {
    // At 60 frames a second 0.01 s is 0.6 of a frame and becomes 1, and even 1e-9 s costs one
    // frame. Exact multiples must not gain a frame: 0.05 s is 3 and 1/60 s is 1, but 1/60 s plus
    // 0.0001 s is about 1.006 frames and becomes 2. Zero, negative times and NaN give 0.
    const std::pair<double, int64_t> cases[] = {
        {0, 0}, {-1, 0}, {std::nan(""), 0}, {1, 60}, {0.5, 30}, {1.0 / 60.0, 1}, {0.01, 1}, {0.05, 3},
        {2.5, 150}, {1e-9, 1}, {86400, 5184000}, {1.0 / 60.0 + 1e-4, 2},
    };
    for (const auto& [seconds, frames] : cases) EXPECT_EQ(app::FramesForSeconds(seconds), frames) << seconds;
    // The second argument is the length of a frame in seconds: 1 s in steps of 0.5 s is 2 frames.
    // A length of 0 gives 0 frames instead of a division by zero.
    EXPECT_EQ(app::FramesForSeconds(1, 0.5), 2);
    EXPECT_EQ(app::FramesForSeconds(1, 0), 0);
}

// ---------------------------------------------------------------------------------------
// Comparison

ScriptValue Value(const std::string& token) { return One("expect x == " + token).Cond(0).expected; }

// One comparison: the value found, the operator, the value a script would expect, and the outcome.
struct CompareCase {
    json actual;
    CompareOp op;
    // Goes through the parser by way of Value, so quotes matter: 3 is a number here and "3" in
    // quotes is text.
    std::string expected;  // as written in a script
    bool holds;
    std::string why;  // part of the reason on failure; "" = no reason needed
};

TEST(ScriptCompare, ValueKindsAndOperators) {
    // A default-made json is null, and Compare takes null to mean that nothing was found.
    const json absent;
    // The state nlohmann::json uses for a failed parse; Compare treats it in the same way as null.
    const json discarded = json(json::value_t::discarded);
    using O = CompareOp;
    // Fractions compare with a tolerance: 3.00001 equals 3 but 3.01 does not, and 1.0e6 equals
    // 1000050 because the gap of 50 is small beside the value. Two whole numbers compare exactly,
    // even near 2^63, where 9223372036854775807 and 9223372036854775806 would be the same double.
    // Kinds that cannot be compared fail for != as well as ==, so a misspelt "true" cannot let a
    // check pass.
    const CompareCase cases[] = {
        // numbers
        {3, O::Equal, "3", true, ""},
        {3, O::Equal, "3.0", true, ""},
        {3.00001, O::Equal, "3", true, ""},
        {3.01, O::Equal, "3", false, ""},
        {0.00005, O::Equal, "0", true, ""},
        {0.001, O::Equal, "0", false, ""},
        {1.0e6, O::Equal, "1000050", true, ""},        // relative tolerance for large floats
        {1000000, O::Equal, "1000001", false, ""},     // whole numbers compare exactly
        {1000000, O::NotEqual, "1000001", true, ""},
        {-4, O::Equal, "-4", true, ""},
        {json(18446744073709551615ULL), O::Greater, "9223372036854775807", true, ""},
        {json(18446744073709551615ULL), O::Equal, "9223372036854775807", false, ""},
        {json(9223372036854775807LL), O::Equal, "9223372036854775807", true, ""},
        {json(9223372036854775807LL), O::Equal, "9223372036854775806", false, ""},
        {-5, O::Less, "0", true, ""},
        {2.9, O::Less, "3", true, ""},
        {2.99999, O::Less, "3", false, ""},  // within tolerance: equal, so not less
        {2.99999, O::LessEqual, "3", true, ""},
        {3, O::LessEqual, "3", true, ""},
        {4, O::LessEqual, "3", false, ""},
        {4, O::Greater, "3", true, ""},
        {3, O::Greater, "3", false, ""},
        {3, O::GreaterEqual, "3", true, ""},
        {3.00001, O::Greater, "3", false, ""},
        {2, O::GreaterEqual, "3", false, ""},
        {std::nan(""), O::Equal, "1", false, "NaN"},
        {std::nan(""), O::NotEqual, "1", false, "NaN"},
        {std::nan(""), O::Less, "1", false, "NaN"},
        {3, O::Equal, "\"3\"", true, ""},       // numeric text against a number
        {3, O::Equal, "abc", false, "cannot compare a number with word 'abc'"},
        {3, O::NotEqual, "abc", false, "cannot compare"},
        {3, O::Equal, "true", false, "cannot compare a number with true"},
        // booleans
        {true, O::Equal, "true", true, ""},
        {false, O::Equal, "true", false, ""},
        {true, O::NotEqual, "false", true, ""},
        {false, O::NotEqual, "false", false, ""},
        {true, O::Equal, "1", false, "cannot compare a boolean with number 1"},
        {true, O::NotEqual, "ture", false, "cannot compare a boolean with word 'ture'"},
        {true, O::Equal, "\"true\"", false, "cannot compare a boolean with text \"true\""},
        {true, O::Less, "1", false, "'<' compares numbers; the actual value is a boolean"},
        // strings
        {"Gameplay", O::Equal, "Gameplay", true, ""},
        {"Gameplay", O::Equal, "\"Gameplay\"", true, ""},
        {"Gameplay", O::Equal, "gameplay", false, ""},
        {"Gameplay", O::NotEqual, "LoadingMenu", true, ""},
        {"Level 3", O::Equal, "\"Level 3\"", true, ""},
        {"3", O::Equal, "3", true, ""},
        {"3.0", O::Equal, "3", true, ""},
        {"abc", O::Equal, "3", false, ""},
        {"abc", O::NotEqual, "3", true, ""},
        {"true", O::Equal, "true", false, "cannot compare a string with true"},
        {"5", O::Less, "9", false, "'<' compares numbers; the actual value is a string"},
        {"", O::Equal, "\"\"", true, ""},
        // contains
        {"Level 3 complete", O::Contains, "\"Level 3\"", true, ""},
        {"Level 3 complete", O::Contains, "complete", true, ""},
        {"Level 3 complete", O::Contains, "4", false, ""},
        {"Level 13", O::Contains, "3", true, ""},
        {"Level 3", O::Contains, "true", false, "looks for text"},
        {json::array({"a", "b"}), O::Contains, "a", true, ""},
        {json::array({"a", "b"}), O::Contains, "\"b\"", true, ""},
        {json::array({"ab"}), O::Contains, "a", false, ""},  // elements match whole, not by substring
        {json::array({1, 2, 3}), O::Contains, "2", true, ""},
        {json::array({1, 2, 3}), O::Contains, "2.00001", true, ""},
        {json::array({1, 2, 3}), O::Contains, "4", false, ""},
        {json::array({true}), O::Contains, "true", true, ""},
        {json::array(), O::Contains, "x", false, ""},
        {5, O::Contains, "5", false, "contains looks in a string or an array; the actual value is a number"},
        {json::object({{"a", 1}}), O::Contains, "a", false, "an object"},
        // containers against a single value
        {json::array({1}), O::Equal, "1", false, "use contains"},
        {json::array({1}), O::NotEqual, "1", false, "use contains"},
        {json::object({{"a", 1}}), O::Equal, "1", false, "cannot compare an object"},
        // absent: everything fails except !=
        {absent, O::Equal, "1", false, ""},
        {absent, O::NotEqual, "1", true, ""},
        {absent, O::Less, "1", false, ""},
        {absent, O::Contains, "x", false, ""},
        {absent, O::Equal, "false", false, ""},
        {discarded, O::Equal, "x", false, ""},
        {discarded, O::NotEqual, "x", true, ""},
    };
    for (const CompareCase& c : cases) {
        // The whole comparison is put into the trace, since rows of a table have no names of their
        // own.
        SCOPED_TRACE(c.actual.dump() + " " + std::string(app::OpText(c.op)) + " " + c.expected);
        // Starts with old text to show that Compare clears the reason when it has none to give;
        // left alone, "stale" would fail the emptiness check below.
        std::string why = "stale";
        EXPECT_EQ(app::Compare(c.actual, c.op, Value(c.expected), &why), c.holds);
        if (c.holds || c.why.empty())
            EXPECT_TRUE(why.empty()) << why;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // The reason is optional: with a null pointer the verdict must be the same and nothing may
        // be written.
        EXPECT_EQ(app::Compare(c.actual, c.op, Value(c.expected), nullptr), c.holds);
    }
}

TEST(ScriptCompare, OrderAgainstNonNumbersFailsWithAReason) {
    // The parser refuses these, but a driver may build values itself.
    ScriptValue word;
    // Built by hand, because "expect x < abc" would already fail in the parser and never reach
    // Compare.
    word.kind = ScriptValue::Kind::Word;
    word.text = "abc";
    std::string why;
    EXPECT_FALSE(app::Compare(json(3), CompareOp::Less, word, &why));
    EXPECT_NE(why.find("'<' compares numbers; expected word 'abc'"), std::string::npos) << why;
}

// Follows the segments of a path down through objects by key and through arrays by index.
TEST(ScriptCompare, LookupPath) {
    const json root = json::parse(R"({"a": {"b": [10, {"c": true}], "d": null}, "e": "s"})");
    struct Case {
        std::vector<std::string> segments;
        // Empty means that the path leads nowhere. A JSON null that is really there is a different
        // result: a.d must be found and hold null.
        std::optional<json> found;
    };
    // No segments give the root itself. An array index must be all digits and in range, so 2, -1,
    // x, 1x and a number too long for an integer find nothing in an array of two. Numbers and
    // strings have no parts, so a further segment below them fails as well.
    const Case cases[] = {
        {{}, root},
        {{"a", "b", "0"}, json(10)},
        {{"a", "b", "1", "c"}, json(true)},
        {{"a", "d"}, json(nullptr)},
        {{"a", "b", "2"}, std::nullopt},
        {{"a", "b", "-1"}, std::nullopt},
        {{"a", "b", "x"}, std::nullopt},
        {{"a", "b", "1x"}, std::nullopt},
        {{"a", "b", "99999999999999999999999"}, std::nullopt},
        {{"a", "x"}, std::nullopt},
        {{"a", "b", "0", "z"}, std::nullopt},
        {{"e", "0"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The result points into root and is no copy, so it is valid as long as root is.
        const json* at = app::LookupPath(root, c.segments);
        ASSERT_EQ(at != nullptr, c.found.has_value()) << c.segments.size();
        if (at) {
            EXPECT_EQ(*at, *c.found);
        }
    }
}

// Turns a found value into the short text shown in failure messages. Strings keep their quotes, so
// the text "2" and the number 2 look different.
TEST(ScriptCompare, RenderActual) {
    // Null and discarded both read as absent, in line with how Compare treats them.
    EXPECT_EQ(app::RenderActual(json()), "absent");
    EXPECT_EQ(app::RenderActual(json(json::value_t::discarded)), "absent");
    EXPECT_EQ(app::RenderActual(json(2)), "2");
    EXPECT_EQ(app::RenderActual(json("Gameplay")), "\"Gameplay\"");
    EXPECT_EQ(app::RenderActual(json::array({1, true, "x"})), "[1,true,\"x\"]");
    // Bytes that are not UTF-8 are shown, not thrown.
    EXPECT_NO_THROW(app::RenderActual(json(std::string("bad \xff byte"))));

    json big = json::array();
    // Written out in full the array takes 3891 characters: 2890 digits, 999 commas and two
    // brackets.
    for (int i = 0; i < 1000; ++i) big.push_back(i);
    const std::string shown = app::RenderActual(big);
    // The bound leaves room for the shortened text and for the note at its end that mentions the
    // number of characters.
    EXPECT_LT(shown.size(), 260u);
    EXPECT_NE(shown.find("characters)"), std::string::npos);
    // Shortening never splits a multi-byte character.
    std::string accents;
    // Each é takes two bytes in UTF-8, so the text is 600 bytes long and half of all possible cuts
    // would fall inside a character.
    for (int i = 0; i < 300; ++i) accents += "\xc3\xa9";
    const std::string cut = app::RenderActual(json(accents));
    const std::size_t end = cut.find("...");
    ASSERT_NE(end, std::string::npos);
    // Position 0 holds the opening quote, so end - 1 is the number of text bytes before the dots.
    // It must be even: dots at position 201, for instance, would leave 200 bytes, which are 100
    // whole characters.
    EXPECT_EQ((end - 1) % 2, 0u) << "cut inside a character";
}

TEST(ScriptCompare, FailureMessages) {
    app::ScriptParseResult r =
        ParseScript("frames 1\n\n\nexpect comp.X.y == 3\nuntil state == \"Level Complete\" within 5\nlog-contains Ready",
                    "m.script");
    ASSERT_TRUE(r.ok()) << r.ErrorText();
    const auto& cmds = r.program.commands;
    // The message is made of the place, the command in its written form, and the value found.
    EXPECT_EQ(app::FormatCheckFailure(cmds[1], json(2)), "m.script:4: expect comp.X.y == 3 failed: actual 2");
    EXPECT_EQ(app::FormatCheckFailure(cmds[1], json()), "m.script:4: expect comp.X.y == 3 failed: actual absent");
    // A reason, when given, follows the value in brackets, so the reader sees both what was found
    // and why it could not match.
    EXPECT_EQ(app::FormatCheckFailure(cmds[1], json(true), "cannot compare a boolean with number 3"),
              "m.script:4: expect comp.X.y == 3 failed: actual true (cannot compare a boolean with number 3)");
    // The expected text and the actual value both appear in quotes, the first from the written
    // form of the command and the second from the rendered JSON.
    EXPECT_EQ(app::FormatCheckFailure(cmds[2], json("Gameplay"), "not within 5 s"),
              "m.script:5: until state == \"Level Complete\" within 5 failed: actual \"Gameplay\" (not within 5 s)");
    // For a command without a value to show, the reason alone takes the place of the "actual"
    // part.
    EXPECT_EQ(app::FormatFailure(cmds[3], "no log line contains it"),
              "m.script:6: log-contains Ready failed: no log line contains it");
}

}  // namespace
