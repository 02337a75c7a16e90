#pragma once
// korvan-cli download: whole parameter sets (see download_command.cpp).
#include "cli/command.hpp"

namespace korvan::cli {

const Command& DownloadCommand();

}  // namespace korvan::cli
