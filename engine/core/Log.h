#pragma once
// The debug log: the latest lines are kept in memory (tests and the script driver read
// them; a bounded tail, so hours of play do not grow it without end) and printed to stderr
// when echo is on (--verbose); errors also when error echo is on (the game turns it on, so a
// player or a content author sees what went wrong without asking).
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

    // At most this many lines are kept; when twice as many have gathered, the older half
    // goes (so a write stays cheap).
    static constexpr std::size_t kKeptLines = 10000;

    // The kept tail, oldest first.
    static const std::vector<LogLine>& Lines();
    static bool Contains(std::string_view text);  // in the kept tail
    // Every error since the last Clear, also those no longer in the tail.
    static std::size_t ErrorCount();
    static void Clear();
    static void SetEcho(bool echo);
    static void SetEchoErrors(bool echo);
};

}  // namespace engine
