#pragma once
// korvan-cli par: whole parameter sets (see par_command.cpp).
#include "cli/command.hpp"

namespace korvan::cli {

const Command& ParCommand();

}  // namespace korvan::cli
