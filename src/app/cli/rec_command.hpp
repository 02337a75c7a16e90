#pragma once
// korvan-cli rec show FILE.rec [--csv]: a record file's header and samples.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& RecCommand();

}  // namespace korvan::cli
