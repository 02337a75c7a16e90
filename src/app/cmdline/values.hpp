#pragma once
// The kinds of values the programs' options take, each with the words that name it when a text is
// refused: "--station '0' is not an address 1..247".
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/line_settings.hpp"

namespace korvan::cmdline {

template <typename T>
struct ValueKind {
    std::function<std::optional<T>(const std::string& text)> parse;
    std::string what;  // completes "--name 'TEXT' is not ..."
};

// A whole decimal number: digits only, so no sign, blank, base prefix or exponent slips through.
template <typename Int>
std::optional<Int> ParseWholeNumber(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    Int value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;  // too big for Int
    return value;
}

// A decimal number such as "30", "0.5" or "2e3"; no sign, no hexadecimal, nothing infinite.
std::optional<double> ParseDecimal(std::string_view text);

// A whole number low..high; `what` says what it counts ("an address" gives "an address 1..247").
template <typename Int>
ValueKind<Int> WholeNumber(Int low, Int high, const std::string& what) {
    return {[low, high](const std::string& text) -> std::optional<Int> {
                const std::optional<Int> value = ParseWholeNumber<Int>(text);
                if (!value || *value < low || *value > high) return std::nullopt;
                return value;
            },
            what + " " + std::to_string(low) + ".." + std::to_string(high)};
}

// A decimal number that `fits`; `what` names the range as well ("a positive number").
ValueKind<double> Decimal(std::function<bool(double)> fits, std::string what);

// Any text but an empty one.
ValueKind<std::string> NonEmptyText(std::string what);

// Any text at all, for a field that the command checks itself.
ValueKind<std::string> AnyText();

// "BAUD,DATA,PARITY,STOP,FRAMING", e.g. 9600,7,E,1,ASCII.
ValueKind<protocol::LineConfig> LineSettings();

}  // namespace korvan::cmdline
