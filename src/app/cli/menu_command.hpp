#pragma once
// korvan-cli menu: an RX7's front-panel menu settings (level and hidden flag of its 93 items) read
// into a "*.m$s" file, a file written into the controller, and a file shown.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& MenuCommand();

}  // namespace korvan::cli
