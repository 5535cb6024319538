#pragma once
// Records the game keeps of what it did (lines logged, sounds played, links opened, ads
// asked for) for tests, the script driver and bug reports. Hours of play must not grow them
// without end: only the latest entries are kept. When twice the kept count has gathered, the
// older ones go at once, so appending stays cheap.
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace engine {

// The number of entries each record keeps at least (and holds at most twice over).
inline constexpr std::size_t kHistoryKept = 1000;

template <class T>
void AppendToHistory(std::vector<T>& history, T entry, std::size_t kept = kHistoryKept) {
    if (kept > 0 && history.size() >= 2 * kept)
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(kept - 1));
    history.push_back(std::move(entry));
}

}  // namespace engine
