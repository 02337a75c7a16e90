/*
 * Formats signed register words and scaled values as decimal text with a fixed number of places.
 */
#include "family/number_text.hpp"

#include "protocol/text_conv.hpp"

namespace korvan::family {

std::string DisplayValueText(std::int64_t word, int decimals) {
    // Words from 0x8000 up are taken as two's complement: 0xFFF6 becomes -10, which one decimal
    // shows as "- 1.0".
    return DisplayNumberText(word >= 0x8000 ? word - 0x10000 : word, decimals);
}

std::string DisplayNumberText(std::int64_t value, int decimals) {
    const bool negative = value < 0;
    const std::int64_t m = negative ? -value : value;
    std::string text;
    switch (decimals) {
        case 0: text = std::to_string(m); break;
        case 1: text = std::to_string(m / 10) + "." + std::to_string(m % 10); break;
        case 2: text = std::to_string(m / 100) + "." + protocol::FormatDecimalDigits(static_cast<int>(m % 100), 2); break;
        case 3: text = std::to_string(m / 1000) + "." + protocol::FormatDecimalDigits(static_cast<int>(m % 1000), 3); break;
        // Rounds half up on the magnitude: 1235 gives "124", and -1235 gives "- 124".
        case kDecimalsRoundedTenths: text = std::to_string(m / 10 + (m % 10 >= 5 ? 1 : 0)); break;
        default: return {};
    }
    return negative ? "- " + text : text;
}

}  // namespace korvan::family
