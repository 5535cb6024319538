/*
 * Keeps the latest log lines in one shared state and prints them to stderr when an echo switch
 * asks for it. Info, Warning and Error all go through Write, and the readers look at that same
 * state.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/History.h"

namespace engine {
namespace {
struct LogState {
    std::vector<LogLine> lines;
    // Counted apart from the lines, because trimming the tail removes error lines too.
    std::size_t errors = 0;
    bool echo = false;
    bool echoErrors = false;
};
LogState& State() {
    static LogState state;
    return state;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    // With 10000 kept, a write that finds 20000 lines first erases down to 9999, so 10000 remain
    // after it.
    AppendToHistory(s.lines, LogLine{level, std::string(text)}, kKeptLines);
    s.errors += level == LogLevel::Error;
    // A string_view need not end in a zero, hence the explicit length. The prefix is printed but
    // not stored.
    if (s.echo || (s.echoErrors && level == LogLevel::Error)) std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(text.size()), text.data());
}

const std::vector<LogLine>& Log::Lines() { return State().lines; }

bool Log::Contains(std::string_view text) {
    for (const auto& line : State().lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

std::size_t Log::ErrorCount() { return State().errors; }

// The echo switches stay as they were.
void Log::Clear() {
    State().lines.clear();
    State().errors = 0;
}
void Log::SetEcho(bool echo) { State().echo = echo; }
void Log::SetEchoErrors(bool echo) { State().echoErrors = echo; }

}  // namespace engine
