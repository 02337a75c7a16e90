#pragma once
// Line settings of a serial port and the framing used on it.
#include <optional>
#include <string>
#include <string_view>

namespace korvan::protocol {

enum class Parity { None, Even, Odd };

struct LineSettings {
    int baudRate = 9600;
    int dataBits = 7;
    Parity parity = Parity::Even;
    int stopBits = 1;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

enum class Framing { Ascii, Rtu };

// A line as users write it on command lines: "9600,7,E,1,ASCII".
struct LineConfig {
    LineSettings line;
    Framing framing = Framing::Ascii;

    friend bool operator==(const LineConfig&, const LineConfig&) = default;
};

// Parses "BAUD,DATA,PARITY,STOP,FRAMING" (parity N/E/O, framing ASCII/RTU, case-insensitive).
// Returns nothing when the text is malformed or a value is out of range.
std::optional<LineConfig> parseLineConfig(std::string_view text);
std::string formatLineConfig(const LineConfig& config);

// Time a character takes on the wire: start bit, data, parity, stop bits.
int bitsPerCharacter(const LineSettings& line);
double characterTimeMs(const LineSettings& line);

}  // namespace korvan::protocol
