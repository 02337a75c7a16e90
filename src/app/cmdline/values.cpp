/*
 * Builds the value kinds the options use: each pairs a parse function, which gives nothing for a
 * refused text, with the words that name what was wanted. Decimal numbers pass a character check
 * before strtod, then the caller's range test.
 */
#include "cmdline/values.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace korvan::cmdline {

std::optional<double> ParseDecimal(std::string_view text) {
    // strtod alone would also take a sign, blanks, "inf", "nan" and hexadecimal.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    // The first character must be a digit or a point, so "-1", "+5" or "e3" fail although their
    // characters passed the check above.
    if (!(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) return std::nullopt;
    // strtod needs a NUL-terminated string, which a string_view need not be.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // "1.2.3" stops strtod at the second point and is refused; "1e999" overflows to infinity and
    // is refused too.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

ValueKind<double> Decimal(std::function<bool(double)> fits, std::string what) {
    return {[fits = std::move(fits)](const std::string& text) -> std::optional<double> {
                const std::optional<double> value = ParseDecimal(text);
                if (!value || !fits(*value)) return std::nullopt;
                return value;
            },
            std::move(what)};
}

ValueKind<std::string> NonEmptyText(std::string what) {
    return {[](const std::string& text) -> std::optional<std::string> {
                if (text.empty()) return std::nullopt;
                return text;
            },
            std::move(what)};
}

ValueKind<std::string> AnyText() {
    // The empty words are never shown, since this parse always gives a value.
    return {[](const std::string& text) -> std::optional<std::string> { return text; }, ""};
}

ValueKind<protocol::LineConfig> LineSettings() {
    return {[](const std::string& text) { return protocol::parseLineConfig(text); },
            "BAUD,DATA,PARITY,STOP,FRAMING (parity N, E or O; framing ASCII or RTU)"};
}

}  // namespace korvan::cmdline
