/*
 * Table tests for the conversions between entered or shown text and numbers. ParseFixedPoint
 * scales decimal text by ten per requested decimal, drops further digits, refuses stray characters
 * with kParseError and clamps very large entries to plus or minus INT_MAX. The padding and
 * formatting helpers get a table each, run in a loop that labels every failure with its input.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "protocol/text_conv.hpp"

namespace korvan::protocol {
namespace {

using namespace std::string_view_literals;

// Worked: "12.5" gives 125 at one decimal and 1250 at two; "1.23" at one decimal gives 12 and
// "-1.239" at two gives -123, so extra digits are cut, not rounded. Leading blanks pass, "" and
// "-" read as 0, and text after the last requested decimal is not looked at ("1.5x" at one
// decimal).
TEST(ParseFixedPoint, Values) {
    const struct {
        std::string_view text;
        int decimals;
        int value;
    } cases[] = {
        {"12.5", 1, 125},   {"12.5", 2, 1250}, {"12.", 1, 120},  {"1.23", 1, 12},   {"1.5", 0, 1},
        {"-0.5", 1, -5},    {" 7", 0, 7},      {"-12", 2, -1200}, {"", 2, 0},       {"-", 1, 0},
        {"12", 0, 12},      {"12", 3, 12000},  {"1.2", 3, 1200}, {"0.001", 3, 1},   {"   -3.25", 2, -325},
        {".5", 1, 5},       {"-.5", 1, -5},    {".", 1, 0},      {"1.x", 0, 1},     {"1.5x", 1, 15},
        {"1.234", 2, 123},  {"-1.239", 2, -123}, {"007", 1, 70},  {"32767", 0, 32767}, {"-32768", 0, -32768},
        {"6553.5", 1, 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFixedPoint(c.text, c.decimals), c.value) << '"' << c.text << "\" d=" << c.decimals;
}

// Any stray character before or within the requested decimals is refused: "1.x" at 0 decimals
// passes above, but "1.a" at one fails, as do a trailing blank, a plus sign, a comma, an exponent
// and an embedded NUL.
TEST(ParseFixedPoint, Errors) {
    const struct {
        std::string_view text;
        int decimals;
    } cases[] = {
        {"12a", 1},  {"1.a", 1},  {"1.2x", 2}, {"1.23x", 3}, {"- 5", 0},   {"+5", 0},  {"1,5", 1},
        {"12 ", 0},  {"--1", 0},  {"a", 0},    {"1.2.", 2},  {"1\0"sv, 0}, {"1e3", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFixedPoint(c.text, c.decimals), kParseError) << '"' << c.text << "\" d=" << c.decimals;
}

TEST(ParseFixedPoint, HugeEntriesSaturateInsteadOfWrapping) {
    // 2^32 + 100 wrapped in 32 bits would read as 100 and pass any range check.
    EXPECT_EQ(ParseFixedPoint("4294967396", 0), INT_MAX);
    // The negative side clamps to -INT_MAX, not INT_MIN.
    EXPECT_EQ(ParseFixedPoint("-4294967396", 0), -INT_MAX);
    EXPECT_EQ(ParseFixedPoint("429496729.7", 1), INT_MAX);
    EXPECT_EQ(ParseFixedPoint(std::string(500, '9'), 3), INT_MAX);
    EXPECT_EQ(ParseFixedPoint("-" + std::string(500, '9') + ".999", 3), -INT_MAX);
    // These two are exactly INT_MAX, not clamped: 214748364.7 at one decimal is 2147483647.
    EXPECT_EQ(ParseFixedPoint("2147483647", 0), INT_MAX);
    EXPECT_EQ(ParseFixedPoint("214748364.7", 1), INT_MAX);
}

// Empty text and a lone "-" ask for no zeros.
TEST(FractionZeroPad, Table) {
    const struct {
        std::string_view text;
        const char* zeros;
    } cases[] = {
        {"12.5", "00"}, {"12", ""}, {" -3.25", "000"}, {"", ""}, {"-", ""},
        {"12.", "0"},   {"abc", "000"}, {"1.2.3", "0000"}, {"- 1", "00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FractionZeroPad(c.text), c.zeros) << '"' << c.text << '"';
}

// Left-pads with '0' to the width; a non-hex or lowercase character among the first width
// characters gives "", and longer text comes back unchanged.
TEST(PadHexField, Table) {
    const struct {
        std::string_view text;
        int width;
        const char* result;
    } cases[] = {
        {"1", 2, "01"},        {"7F", 4, "007F"},    {"G1", 2, ""},      {"", 4, "0000"},
        {"12345", 4, "12345"}, {"1a", 2, ""},        {"FFFF", 4, "FFFF"}, {"ABCDEF", 6, "ABCDEF"},
        // Only the first `width` characters are checked.
        {"1234G", 4, "1234G"}, {"123G", 4, ""},      {" 1", 2, ""},      {"AB", 0, "AB"},
    };
    for (const auto& c : cases) EXPECT_EQ(PadHexField(c.text, c.width), c.result) << '"' << c.text << "\" w=" << c.width;
}

// Zero-padded to the width; a width of 0 or below gives "".
TEST(FormatDecimalDigits, Table) {
    const struct {
        int value;
        int width;
        const char* digits;
    } cases[] = {
        {3, 2, "03"}, {0, 3, "000"}, {1234, 4, "1234"}, {7, 1, "7"}, {99, 2, "99"},
        {59, 2, "59"}, {5, 0, ""},   {5, -1, ""},       {0, 1, "0"}, {1000, 4, "1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDecimalDigits(c.value, c.width), c.digits) << c.value << " w=" << c.width;
}

// The word reads as 16-bit two's complement, with a blank in the sign's place when not negative:
// 0xFF38 is 65336 − 65536 = −200.
TEST(SignedWordText, Table) {
    const struct {
        std::uint16_t word;
        const char* text;
    } cases[] = {
        {0, " 0"}, {1, " 1"}, {0x7FFF, " 32767"}, {0x8000, "-32768"}, {0xFFFF, "-1"}, {0xFF38, "-200"},
    };
    for (const auto& c : cases) EXPECT_EQ(SignedWordText(c.word), c.text) << c.word;
}

}  // namespace
}  // namespace korvan::protocol
