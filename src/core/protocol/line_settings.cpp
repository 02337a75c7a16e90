/*
 * Converts between the comma-separated line text and LineConfig, and derives a character's time on
 * the wire from LineSettings. parseLineConfig splits and normalizes the text with splitFields,
 * converts numbers with parseInt and range-checks every field; formatLineConfig writes the same
 * five fields back.
 */
#include "protocol/line_settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace korvan::protocol {
namespace {

std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : text) {
        // Every comma closes a field and the last is pushed after the loop, so "9600,7,E,1," gives
        // five fields with an empty framing, which is then refused.
        if (c == ',') {
            fields.push_back(current);
            current.clear();
        } else if (c != ' ') {
            current.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    fields.push_back(current);
    return fields;
}

std::optional<int> parseInt(const std::string& s) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars rejects empty text, a leading '+', leftover characters and values that overflow
    // int.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<LineConfig> parseLineConfig(std::string_view text) {
    const auto f = splitFields(text);
    if (f.size() != 5) return std::nullopt;
    LineConfig config;
    const auto baud = parseInt(f[0]);
    const auto data = parseInt(f[1]);
    const auto stop = parseInt(f[3]);
    if (!baud || *baud < 50 || *baud > 4000000) return std::nullopt;
    if (!data || (*data != 7 && *data != 8)) return std::nullopt;
    if (!stop || (*stop != 1 && *stop != 2)) return std::nullopt;
    config.line.baudRate = *baud;
    config.line.dataBits = *data;
    config.line.stopBits = *stop;
    if (f[2] == "N") config.line.parity = Parity::None;
    else if (f[2] == "E") config.line.parity = Parity::Even;
    else if (f[2] == "O") config.line.parity = Parity::Odd;
    else return std::nullopt;
    if (f[4] == "ASCII") config.framing = Framing::Ascii;
    else if (f[4] == "RTU") config.framing = Framing::Rtu;
    else return std::nullopt;
    return config;
}

std::string formatLineConfig(const LineConfig& config) {
    const char parity = config.line.parity == Parity::None ? 'N' : config.line.parity == Parity::Even ? 'E' : 'O';
    return std::to_string(config.line.baudRate) + "," + std::to_string(config.line.dataBits) + "," + parity + "," +
           std::to_string(config.line.stopBits) + "," + (config.framing == Framing::Rtu ? "RTU" : "ASCII");
}

int bitsPerCharacter(const LineSettings& line) {
    // Example: 9600,7,E,1 gives 1 + 7 + 1 + 1 = 10 bits.
    return 1 + line.dataBits + (line.parity == Parity::None ? 0 : 1) + line.stopBits;
}

double characterTimeMs(const LineSettings& line) {
    // 10 bits at 9600 baud take about 1.04 ms; max with 1 keeps a zero or negative baudRate from
    // being the divisor.
    return 1000.0 * bitsPerCharacter(line) / std::max(1, line.baudRate);
}

}  // namespace korvan::protocol
