#pragma once
// How a register word or a scaled value is written with a decimals code, the same on the front
// panel, the parameter panels, the documents and the command line.
#include <cstdint>
#include <string>

namespace korvan::family {

// The decimals code of a value shown in tenths but rounded to an integer.
inline constexpr int kDecimalsRoundedTenths = 255;

// A register word as text with a decimals code: 0..3 decimal places, 255 tenths shown rounded to
// an integer (half up on the magnitude), any other code an empty text. Words from 0x8000 up are
// negative (two's complement), as are negative numbers; negatives get the prefix "- ".
std::string DisplayValueText(std::int64_t word, int decimals);
// The same for a value that is no register word (a word scaled to the units it is shown in):
// only negative numbers are negative.
std::string DisplayNumberText(std::int64_t value, int decimals);

}  // namespace korvan::family
