#pragma once
// The debug log: every line is kept in memory (tests and the script driver read it) and
// printed to stderr when echo is on (--verbose); errors also when error echo is on (the
// game turns it on, so a player or a content author sees what went wrong without asking).
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    static const std::vector<LogLine>& Lines();
    static bool Contains(std::string_view text);
    static std::size_t ErrorCount();
    static void Clear();
    static void SetEcho(bool echo);
    static void SetEchoErrors(bool echo);
};

}  // namespace engine
