#pragma once
// Conversions between user texts and register values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::protocol {

inline constexpr int kParseError = -32761;

// Fixed-point text with d decimals (0..3) to an integer; kParseError when malformed.
// A value beyond int saturates at +-INT_MAX (never wraps back into a register's range).
int ParseFixedPoint(std::string_view text, int decimals);
// The same reading for a number as the panels show it: blanks may follow the '-' ("- 12.5"), and
// no value is reserved (-32761 is a number like any other). None when the text is malformed.
std::optional<int> ParseShownFixedPoint(std::string_view text, int decimals);
// "0" characters for the tail of text from its first non-digit (after blanks and one '-').
std::string FractionZeroPad(std::string_view text);
// Left-pads with '0' to width; the first width characters must be uppercase hex, else "".
std::string PadHexField(std::string_view text, int width);
// Exactly width decimal digits of value (0 <= value < 10^width); "" for width <= 0.
std::string FormatDecimalDigits(int value, int width);
// " 123" for words up to 0x7FFF, "-n" for the negative ones.
std::string SignedWordText(std::uint16_t word);

}  // namespace korvan::protocol
