#pragma once
// korvan-cli upload: whole parameter sets (see upload_command.cpp).
#include "cli/command.hpp"

namespace korvan::cli {

const Command& UploadCommand();

}  // namespace korvan::cli
