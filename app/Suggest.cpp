/*
 * Typo matching without regard to case: ClosestMatch scores each candidate with EditDistance and
 * keeps the lowest score under a cutoff set by the typed word's length.
 */
#include "app/Suggest.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment distance over three rolling rows.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
    for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
            // A swap adds one edit to the state before both letters, two rows up and two columns
            // back; hence the third row.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1]))
                cur[j] = std::min(cur[j], prev2[j - 2] + 1);
        }
        std::swap(prev2, prev);
        std::swap(prev, cur);
    }
    return prev[m];
}

std::string ClosestMatch(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string best;
    // One past the largest accepted distance: 3 letters allow 1 edit, 4 or more allow 2. The
    // strict comparison below keeps the earlier candidate on a tie.
    std::size_t bestDistance = std::min<std::size_t>(2, word.size() / 2) + 1;
    for (std::string_view candidate : candidates) {
        const std::size_t d = EditDistance(word, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = std::string(candidate);
        }
    }
    return best;
}

}  // namespace app
