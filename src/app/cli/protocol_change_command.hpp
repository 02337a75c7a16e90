#pragma once
// korvan-cli protocol-change: the controller protocol window's change without its window.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& ProtocolChangeCommand();

}  // namespace korvan::cli
