#pragma once
// Line settings to and from termios.
#include <termios.h>

#include <optional>

#include "protocol/line_settings.hpp"

namespace korvan::platform {

// The termios speed of a baud rate; none when termios has no constant for it.
std::optional<speed_t> SpeedOfBaud(int baudRate);
// The baud rate of a termios speed; 0 when unknown.
int BaudOfSpeed(speed_t speed);

// Raw mode (no echo, no line editing, no translation, byte-wise reads) with the
// given line settings. False when the baud rate has no termios speed.
bool MakeRawTermios(termios& t, const protocol::LineSettings& line);
// What a termios says about the line.
protocol::LineSettings LineSettingsOf(const termios& t);

// Whether fd is a pseudo-terminal (either side).
bool IsPseudoTerminal(int fd);

}  // namespace korvan::platform
