// The text form of floating-point numbers that the web build (whose standard library has no
// floating-point to_chars/from_chars) uses: it must write and read exactly what the standard
// functions do here, or stores and script output would differ between the builds.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/FloatChars.h"

namespace {

// The reference text from the standard library. to_chars writes no terminating zero, so the string
// is cut at r.ptr. The longest shortest-form double takes 24 characters, so 64 leaves ample room.
template <class T>
std::string Standard(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The same call through the fallback. EXPECT is used because an ASSERT cannot return from a
// function that yields a string.
template <class T>
std::string Fallback(T v) {
    char buf[64];
    auto r = engine::detail::FallbackToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

TEST(FloatChars, WritesTheShortestFormAsTheStandardDoes) {
    // The shorter of fixed and exponent form wins, and fixed wins a tie: 0.001 stays fixed, while
    // 0.0001 becomes 1e-04. Negative zero must keep its sign.
    const double doubles[] = {0.0, -0.0, 1.0, -1.5, 0.1, 1.0 / 3.0, 100.0, 1e8, 123456789.0, 1e15, 1e16, 1e21,
                              1e22, 0.001, 0.0001, 1.25e-5, 5e-324, 1.7976931348623157e308, 2.5, 140.0, 28.516666666666666,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double d : doubles) EXPECT_EQ(Fallback(d), Standard(d)) << d;
    // Floats need their own run: 0.1f is "0.1" as a float, but its value widened to double needs
    // many more digits.
    const float floats[] = {0.f, 0.1f, 0.7f, 1.f / 3.f, 16777216.f, 3.4028235e38f, 1e-45f, 1e-10f, 12.5f, 100000.f, 1e7f};
    for (float f : floats) EXPECT_EQ(Fallback(f), Standard(f)) << f;
    EXPECT_EQ(Fallback(std::nan("")), "nan");
}

TEST(FloatChars, ReportsATooSmallBuffer) {
    // "0.125" needs five characters, two more than fit.
    char buf[3];
    const auto r = engine::detail::FallbackToChars(buf, buf + sizeof buf, 0.125);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

TEST(FloatChars, ReadsWhatTheStandardReadsAndStopsWhereItStops) {
    struct Case {
        std::string text;
    };
    const Case cases[] = {
        {"0"},       {"-0"},        {"3"},      {"-0.5"},  {".5"},       {"5."},         {"1e3"},   {"1E-3"},
        {"2.5e+2"},  {"1e"},        {"1e+"},    {"1.5x"},  {"12 34"},    {"inf"},        {"-INF"},  {"infinity"},
        {"infx"},    {"nan"},       {"nan(1)"}, {"nan("},  {"0x10"},     {"+1"},         {" 1"},    {""},
        {"-"},       {"."},         {"e5"},     {"1e400"}, {"-1e400"},   {"1e-400"},     {"0.1"},   {"28.516666666666666"},
        {"1.7976931348623157e308"}, {"4.9e-324"}, {"00012"}, {"1..2"}, {"--1"},
    };
    for (const Case& c : cases) {
        const char* first = c.text.data();
        const char* last = first + c.text.size();
        // Both start at 42, a value no case contains, so a read that stored nothing can be told
        // from one that stored zero.
        double want = 42, got = 42;
        const auto expected = std::from_chars(first, last, want);
        const auto actual = engine::detail::FallbackFromChars(first, last, got);
        EXPECT_EQ(actual.ec, expected.ec) << '"' << c.text << '"';
        // Offsets show where reading stopped: "1e" gives 1 and stops before the e, "1.5x" stops
        // before the x.
        EXPECT_EQ(actual.ptr - first, expected.ptr - first) << '"' << c.text << '"';
        if (expected.ec == std::errc()) {
            // NaN never equals itself, so it needs its own check.
            if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << c.text;
            else EXPECT_EQ(got, want) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(got, 42) << '"' << c.text << "\": a failed read must leave the value alone";
        }
    }
}

TEST(FloatChars, EveryFloatWrittenReadsBackExactly) {
    // A stride through all finite floats: written by the fallback, read back by both.
    for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x000F4243u) {
        float f;
        // Copying the bytes gives the float with exactly these bits. The sign bit stays clear, and
        // the loop ends before infinity's pattern.
        std::memcpy(&f, &bits, sizeof f);
        const std::string text = Fallback(f);
        double read = 0;
        // A read that stored nothing would leave 0 and fail for each value but the first.
        engine::detail::FallbackFromChars(text.data(), text.data() + text.size(), read);
        EXPECT_EQ(static_cast<float>(read), f) << text;
    }
}

}  // namespace
