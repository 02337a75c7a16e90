#include "protocol/text_conv.hpp"

#include <cstdint>
#include <limits>

namespace korvan::protocol {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// Past this the value cannot fit any int any more; holding it there keeps a long run of digits
// from overflowing while the result still reads as "far too large" to the range checks of callers.
constexpr std::int64_t kMagnitudeCap = std::int64_t{1} << 40;

std::int64_t AppendDigit(std::int64_t value, int digit) {
    return value >= kMagnitudeCap ? kMagnitudeCap : value * 10 + digit;
}

// Position after leading blanks, one '-' and the run of digits (shared by the parse and the pad).
struct Scan {
    std::size_t pos = 0;
    bool negative = false;
    std::int64_t value = 0;
};

Scan ScanInteger(std::string_view text, bool blanksAfterSign = false) {
    Scan s;
    while (s.pos < text.size() && text[s.pos] == ' ') ++s.pos;
    if (s.pos < text.size() && text[s.pos] == '-') {
        s.negative = true;
        ++s.pos;
        while (blanksAfterSign && s.pos < text.size() && text[s.pos] == ' ') ++s.pos;
    }
    while (s.pos < text.size() && IsDigit(text[s.pos])) s.value = AppendDigit(s.value, text[s.pos++] - '0');
    return s;
}

std::optional<int> ReadFixedPoint(std::string_view text, int decimals, bool blanksAfterSign) {
    Scan s = ScanInteger(text, blanksAfterSign);
    std::size_t pos = s.pos;
    const bool point = pos < text.size();
    if (point && text[pos] != '.') return std::nullopt;
    ++pos;  // past the '.', when there is one
    for (int i = 0; i < decimals; ++i) {
        int digit = 0;
        if (point && pos < text.size()) {
            if (!IsDigit(text[pos])) return std::nullopt;
            digit = text[pos++] - '0';
        }
        s.value = AppendDigit(s.value, digit);
    }
    std::int64_t result = s.negative ? -s.value : s.value;
    // Saturate rather than wrap: a wrapped huge entry could land inside a register's range.
    if (result > std::numeric_limits<int>::max()) result = std::numeric_limits<int>::max();
    if (result < -std::numeric_limits<int>::max()) result = -std::numeric_limits<int>::max();
    return static_cast<int>(result);
}

}  // namespace

int ParseFixedPoint(std::string_view text, int decimals) {
    return ReadFixedPoint(text, decimals, false).value_or(kParseError);
}

std::optional<int> ParseShownFixedPoint(std::string_view text, int decimals) {
    return ReadFixedPoint(text, decimals, true);
}

std::string FractionZeroPad(std::string_view text) {
    const Scan s = ScanInteger(text);
    return std::string(text.size() - s.pos, '0');
}

std::string PadHexField(std::string_view text, int width) {
    std::string out;
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        out.assign(static_cast<std::size_t>(width) - text.size(), '0');
    out.append(text);
    for (int i = 0; i < width; ++i)
        if (!IsUpperHex(out[static_cast<std::size_t>(i)])) return {};
    return out;
}

std::string FormatDecimalDigits(int value, int width) {
    if (width <= 0) return {};
    // From the right, so that a value outside the callers' range still gives width digits
    // (its low ones) instead of characters past '9'.
    std::string out(static_cast<std::size_t>(width), '0');
    auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = out.size(); i-- > 0 && v != 0; v /= 10) out[i] = static_cast<char>('0' + v % 10);
    return out;
}

std::string SignedWordText(std::uint16_t word) {
    if (word <= 0x7FFF) return " " + std::to_string(word);
    return "-" + std::to_string(0x10000 - word);
}

}  // namespace korvan::protocol
