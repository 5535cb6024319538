#pragma once
// "Did you mean" for typed names: script commands, command-line options.
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Edit distance where swapping two neighbouring letters counts as one edit
// ("exepct" is one edit from "expect"), compared without regard to letter case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate closest to `word`, or "" when none is close enough to be a likely typo.
// Close enough: at most 2 edits, and at most half the length of `word`, so a short
// stray word is not "corrected" into something unrelated.
std::string ClosestMatch(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace app
