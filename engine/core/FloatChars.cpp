/*
 * Converts float and double to the shortest text that reads back to the same value, and parses
 * decimal text into a double. Writing finds the fewest digits by printing and reading back, lays
 * them out in plain and exponent form, and copies the shorter into the caller's range. Reading
 * first scans how far the number extends, then hands just that piece to strtod. The public
 * functions at the end pick the standard library's overloads when the feature macro announces
 * them, and otherwise this fallback.
 */
#include "engine/core/FloatChars.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace detail {
namespace {

// `word` must be in lower case, since only the text is folded. Folding is done by hand for ASCII,
// so the locale has no say. Text that ends before the word does is no match.
bool StartsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p) {
        if (p == last) return false;
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

// All or nothing: when the text does not fit, the range is left untouched and `last` comes back
// with the error. No terminating zero is written.
std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// The shortest decimal digits (and the power of ten of the first) that read back as exactly
// `value`, a finite non-zero number; `ReadBack` is strtof or strtod.
template <class T, class ReadBack>
void ShortestDigits(T value, int maxDigits, ReadBack readBack, std::string& digits, int& exponent) {
    char text[64];
    for (int precision = 1; precision <= maxDigits; ++precision) {
        // %e prints one digit before the point, so `precision` significant digits need precision -
        // 1 after it. Widening a float to double is exact and does not change the digits.
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        if (readBack(text) == value || precision == maxDigits) break;
    }
    // text: "d.ddde[+-]xx"
    const char* e = std::strchr(text, 'e');
    digits.clear();
    // Keeps digits only, which drops the decimal separator whatever character the locale uses:
    // "1.25e-03" gives "125" with exponent -3.
    for (const char* p = text; p != e; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    exponent = std::atoi(e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T, class ReadBack>
std::to_chars_result Shortest(char* first, char* last, T value, int maxDigits, ReadBack readBack) {
    // signbit rather than a comparison with zero, so that -0.0 becomes "-0" and a negative NaN
    // keeps its sign.
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return Put(first, last, sign + "nan");
    if (std::isinf(value)) return Put(first, last, sign + "inf");
    if (value == 0) return Put(first, last, sign + "0");
    std::string digits;
    int exponent = 0;
    ShortestDigits(std::fabs(value), maxDigits, readBack, digits, exponent);
    const int n = static_cast<int>(digits.size());

    std::string fixed;
    if (exponent >= n - 1) {
        // Whole number, padded with zeros: 1500 has digits "15" and exponent 3, so two zeros
        // follow.
        fixed = digits + std::string(static_cast<std::size_t>(exponent - (n - 1)), '0');
    } else if (exponent >= 0) {
        // The point falls inside the digits: "125" with exponent 1 splits after two digits into
        // "12.5".
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // Below one: "125" with exponent -3 takes two zeros after the point, giving "0.00125".
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    char power[16];
    // At least two exponent digits, as in "1e+05". That is 5 characters against 6 for "100000", so
    // the exponent form wins there.
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += power;
    // The shorter of the two forms; a tie goes to the plain one.
    return Put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

}  // namespace

std::to_chars_result FallbackToChars(char* first, char* last, float value) {
    // 9 significant digits are enough to tell any two floats apart, 17 any two doubles, so the
    // search ends with an exact form. Reading back with strtof matters: strtod would compare at
    // double precision and ask for more digits.
    return Shortest(first, last, value, 9, [](const char* t) { return std::strtof(t, nullptr); });
}

std::to_chars_result FallbackToChars(char* first, char* last, double value) {
    return Shortest(first, last, value, 17, [](const char* t) { return std::strtod(t, nullptr); });
}

// On failure `value` keeps its old content. A malformed number returns `first`, one out of range
// returns the end of its text.
std::from_chars_result FallbackFromChars(const char* first, const char* last, double& value) {
    // Find the extent of the number first, so the C library never sees what from_chars
    // refuses (leading spaces, '+', hexadecimal) or reads past the range.
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* end = nullptr;
    // The longer word is tried first; "inf" would also match "infinity" and leave "inity" unread.
    if (StartsWithNoCase(p, last, "infinity")) {
        end = p + 8;
    } else if (StartsWithNoCase(p, last, "inf")) {
        end = p + 3;
    } else if (StartsWithNoCase(p, last, "nan")) {
        end = p + 3;
        const char* q = end;
        if (q != last && *q == '(') {
            ++q;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            // The parenthesised part counts only when closed; otherwise the number ends right
            // after "nan".
            if (q != last && *q == ')') end = q + 1;
        }
    } else {
        const char* q = p;
        int digits = 0;
        while (q != last && *q >= '0' && *q <= '9') ++q, ++digits;
        if (q != last && *q == '.') {
            ++q;
            while (q != last && *q >= '0' && *q <= '9') ++q, ++digits;
        }
        // One digit on either side of the point suffices: "5." and ".5" pass, "." and "-" do not.
        if (digits == 0) return {first, std::errc::invalid_argument};
        end = q;
        if (q != last && (*q == 'e' || *q == 'E')) {
            const char* r = q + 1;
            if (r != last && (*r == '+' || *r == '-')) ++r;
            const char* exponentDigits = r;
            while (r != last && *r >= '0' && *r <= '9') ++r;
            // An exponent without digits is not part of the number: "2e+" reads as 2 and ends at
            // the 'e'.
            if (r != exponentDigits) end = r;
        }
    }
    const std::string text(first, end);
    // strtod sets errno on a range error but never clears it, so an older value must be wiped
    // first.
    errno = 0;
    char* stop = nullptr;
    const double read = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
    // ERANGE may also be reported for subnormal results, which are usable; only overflow to
    // infinity or underflow to zero is refused. A literal "inf" does not set it.
    if (errno == ERANGE && (std::isinf(read) || read == 0)) return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc()};
}

}  // namespace detail

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::to_chars_result FloatToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::to_chars_result FloatToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#else
std::to_chars_result FloatToChars(char* first, char* last, float value) { return detail::FallbackToChars(first, last, value); }
std::to_chars_result FloatToChars(char* first, char* last, double value) { return detail::FallbackToChars(first, last, value); }
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return detail::FallbackFromChars(first, last, value);
}
#endif

}  // namespace engine
