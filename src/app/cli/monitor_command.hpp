#pragma once
// korvan-cli monitor: the monitor window's engine without the window. Connects up to four
// stations, polls them and prints every decoded reading, error report and dropped station as
// one JSON object per line.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& MonitorCommand();

}  // namespace korvan::cli
