#pragma once
// korvan-cli broadcast: whole parameter sets (see broadcast_command.cpp).
#include "cli/command.hpp"

namespace korvan::cli {

const Command& BroadcastCommand();

}  // namespace korvan::cli
