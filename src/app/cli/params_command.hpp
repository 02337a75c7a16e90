#pragma once
#include "cli/command.hpp"

namespace korvan::cli {

// korvan-cli params: reads one station's parameters as the monitor window's panel shows them.
const Command& ParamsCommand();

}  // namespace korvan::cli
