#pragma once
// Floating-point numbers to and from text, locale-free and round-tripping, with the
// semantics of std::to_chars / std::from_chars (shortest form; no leading '+' or
// whitespace; "inf", "nan" and exponents read; hexadecimal is not). Standard libraries that
// lack the floating-point overloads (the web build's) get an equivalent built on the C
// library's conversions; the others forward to the standard ones.
#include <charconv>
#include <system_error>

namespace engine {

std::to_chars_result FloatToChars(char* first, char* last, float value);
std::to_chars_result FloatToChars(char* first, char* last, double value);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);

namespace detail {
// The fallback itself, built everywhere so that it can be checked against the standard one.
std::to_chars_result FallbackToChars(char* first, char* last, float value);
std::to_chars_result FallbackToChars(char* first, char* last, double value);
std::from_chars_result FallbackFromChars(const char* first, const char* last, double& value);
}  // namespace detail

}  // namespace engine
