#pragma once
// korvan-cli firmware: the firmware update window's download without its window.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& FirmwareCommand();

}  // namespace korvan::cli
