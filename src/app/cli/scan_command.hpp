#pragma once
// korvan-cli scan: the settings dialog's detection scan without its window.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& ScanCommand();

}  // namespace korvan::cli
