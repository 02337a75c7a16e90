#pragma once
// korvan-cli program: a controller's ramp/soak program set read into a "*.r$s" file, a file
// written into a controller, and a file shown as a table.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& ProgramCommand();

}  // namespace korvan::cli
